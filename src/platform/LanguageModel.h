#pragma once

#include "platform/GenerationOptions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;
class QTimer;
class LanguageModelReply;

// The language model: a model server on this computer speaking the Ollama HTTP API.
//
// Which models the server has is asked in the background; the answer is kept as the
// availability, which readers may consult as often as they like. Requests never leave
// the machine: an address that is not a loopback address is refused outright, no proxy
// is used and redirects are not followed.
class LanguageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Availability availability READ availability NOTIFY availabilityChanged)

public:
    enum class Availability {
        Available, // the server answers and has the model
        ServerMissing, // nothing answers at the address
        ModelMissing, // the server lists no model, or not the one asked for
        Unavailable, // refused address, or any other failure
    };
    Q_ENUM(Availability)

    struct Settings {
        QUrl baseUrl = defaultUrl();
        QString model; // empty: the first model the server lists
        qint64 maxResponseBytes = 1024 * 1024;
        std::chrono::milliseconds probeTimeout { 10000 };

        // CUBBYHOLD_MODEL_URL and CUBBYHOLD_MODEL, with the defaults above.
        static Settings fromEnvironment();
        static QUrl defaultUrl();
    };

    // Starts the first availability check at once.
    explicit LanguageModel(const Settings& settings = Settings::fromEnvironment(), QObject* parent = nullptr);
    ~LanguageModel() override;

    // Whether a URL names this computer: "localhost" or a loopback address.
    static bool isLoopback(const QUrl& url);

    Availability availability() const { return m_availability; }
    const Settings& settings() const { return m_settings; }
    bool isAddressRefused() const { return m_refused; }
    // The model requests go to: the configured one as listed, else the first listed.
    QString modelName() const { return m_modelName; }

    // Asks the server again in the background. A check already running is replaced;
    // availabilityChecked() tells when the answer is in.
    void refreshAvailability();
    bool isRefreshing() const { return !m_probe.isNull(); }

    // One chat request: the instructions as the system message, the prompt as the user's,
    // the answer constrained to `schema` (a JSON schema) and not streamed. The reply
    // finishes exactly once; its owner deletes it.
    LanguageModelReply* chat(const QString& instructions, const QString& prompt, const QJsonObject& schema,
        const GenerationOptions& options, std::chrono::milliseconds timeout);

    // Asks the server to load the model and keep it loaded for a while; the answer is
    // of no interest.
    void prewarm();

    // A schema as compact JSON, with the properties of each object in the order its
    // "required" list names them (the rest after them, sorted): servers turn the schema
    // into a grammar in the order of its properties, so that order is the order in which
    // the model answers.
    static QByteArray schemaText(const QJsonObject& schema);

    // The context, in tokens, asked of the server for a request of this many bytes: room
    // for the request (about three bytes a token at worst) and for the answer, in powers
    // of two so that the server rarely reloads the model, within a ceiling.
    static int contextLength(qsizetype requestBytes);

    // A text from outside (a server's error message, a word of the model's answer) as a
    // log line may carry it: one line, at most kExcerptLength characters.
    static QString excerpt(const QString& text);
    // Whether a character of such a text breaks a line or hides text: controls, format
    // characters (direction overrides among them), line and paragraph separators.
    static bool breaksOrHidesText(char32_t c);
    static constexpr qsizetype kExcerptLength = 200;

signals:
    void availabilityChanged();
    // A check of the availability ended, whether or not it changed.
    void availabilityChecked();

private:
    friend class LanguageModelReply;

    // Whether a request found nothing listening at the address.
    static bool isConnectionFailure(QNetworkReply::NetworkError error);

    QUrl endpoint(const QString& path) const;
    QNetworkReply* post(const QString& path, const QJsonObject& body);
    QNetworkReply* post(const QString& path, const QByteArray& body);
    void setAvailability(Availability availability);
    void endCheck(Availability availability);
    Availability applyModelList(const QByteArray& body);
    void replyFailedToConnect();
    void replyFoundNoModel();

    Settings m_settings;
    bool m_refused = false;
    Availability m_availability = Availability::Unavailable;
    QString m_modelName;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_probe;
    QTimer* m_probeTimer = nullptr;
};
