#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
#include <QNetworkReply>

// The update feed: an appcast, that is an RSS 2.0 channel whose items each announce one
// release with its version (sparkle:version, compared; sparkle:shortVersionString,
// shown), a release-notes link, inline notes (description), a page (link) and a download
// (enclosure).
//
// The feed is signed. Its Ed25519 signature travels in a detached file next to it: the
// feed's address with ".sig" appended to the path, holding the 64-byte signature of the
// feed's exact bytes in Base64. Sign a feed with OpenSSL 3:
//     openssl pkeyutl -sign -rawin -inkey key.pem -in appcast.xml | base64 -w0 > appcast.xml.sig
// and take the public key the program is built with (32 raw bytes in Base64) from:
//     openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64
// Nothing in a feed is believed before its signature is checked, and nothing it points
// to is ever downloaded or run by the program: a download only opens in the browser.
namespace UpdateFeed {

struct Item {
    QString version; // compared with the program's build number
    QString displayVersion; // shown to the person; the version when the feed gives none
    QString title;
    QString notes; // plain text
    QUrl releaseNotesURL;
    QUrl pageURL;
    QUrl downloadURL; // the enclosure

    // Where "Download" leads: the release's page, else the download itself.
    QUrl downloadPageURL() const { return pageURL.isValid() ? pageURL : downloadURL; }

    bool operator==(const Item&) const = default;
};

// The items of a feed. Items without a version or without an address to go to, or with
// an address that is neither https nor on this machine, are left out. Nullopt (with the
// reason) when the feed is not a well-formed RSS document; documents with a DTD are refused.
std::optional<QList<Item>> parse(const QByteArray& xml, QString* error = nullptr);

// The text of release notes given as HTML (or as text): tags, scripts, styles and
// comments dropped, block tags ending lines, entities read, spaces folded. Nothing in the
// notes can load or run, and the work grows with their length only.
QString plainNotes(const QString& html);

// < 0 when a is older than b, 0 when the same, > 0 when newer. Numbers compare by value
// ("1.10" > "1.9"), a letter part marks a pre-release ("1.0b1" < "1.0"), and missing
// trailing zeros do not count ("1.0" == "1.0.0"); a leading "v" is ignored ("v1.10" > "1.9").
int compareVersions(const QString& a, const QString& b);

// Whether the Ed25519 signature (64 bytes) of data verifies with the public key (32 raw bytes).
bool verifySignature(
    const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey, QString* error = nullptr);

// https anywhere; plain http only to this machine (127.0.0.0/8, ::1, localhost).
bool isAllowedURL(const QUrl& url);
// A redirect must lead to an allowed address and never from https down to http.
bool isAllowedRedirect(const QUrl& from, const QUrl& to);

// The detached signature's address.
QUrl signatureURL(const QUrl& feedURL);

} // namespace UpdateFeed

// Fetches a feed and its signature, checks the signature and reads the items. One fetch
// at a time; a new fetch cancels the one running.
class UpdateFeedReader : public QObject {
    Q_OBJECT

public:
    struct Options {
        QUrl feedURL;
        QByteArray publicKey; // 32 raw bytes
        qint64 maxFeedSize = 1024 * 1024;
        std::chrono::milliseconds transferTimeout { 30000 };
    };

    struct Result {
        bool ok = false;
        QString error;
        QList<UpdateFeed::Item> items;
    };

    explicit UpdateFeedReader(QObject* parent = nullptr);
    ~UpdateFeedReader() override;

    void fetch(const Options& options);
    void cancel();
    bool isFetching() const { return m_reply != nullptr; }

signals:
    void finished(const UpdateFeedReader::Result& result);

private:
    enum class Stage { feed, signature };
    void request(const QUrl& url, Stage stage);
    void onFinished();
    void fail(const QString& error);
    qint64 limit() const;

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    Options m_options;
    Stage m_stage = Stage::feed;
    QUrl m_currentURL;
    QByteArray m_body;
    QByteArray m_feed;
    QString m_refusal;
};
