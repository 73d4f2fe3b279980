#pragma once

#include "library/FolderItem.h"
#include "platform/LanguageModel.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one object through which the program uses the language model: its switch, its
// availability, whether a request is running, and the requests themselves. Lives on
// the GUI thread; requests answer through futures, and cancelling a future stops the
// request it belongs to.
class FolderIntelligence : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum class Status {
        Ready,
        TurnedOff,
        AppleIntelligenceNotEnabled, // no model server answers
        DeviceNotEligible,
        ModelNotReady, // the server has no usable model
        LanguageNotSupported,
        Unavailable,
    };
    Q_ENUM(Status)

    // Sample entry names by standardized folder path.
    using SampleContents = QHash<QString, QStringList>;

    // Without a model, one is made from the environment (CUBBYHOLD_MODEL_URL, CUBBYHOLD_MODEL).
    explicit FolderIntelligence(LanguageModel* model = nullptr, QObject* parent = nullptr);
    ~FolderIntelligence() override;

    bool isWorking() const { return m_activeRequests > 0; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);

    // The availability for this program, from the switch and the last answer of the
    // model server (which is asked again in the background).
    Status status() const;
    static QString statusMessage(Status status);
    // Asks the model server again, as when the panel opens.
    void refreshStatus();

    LanguageModel* languageModel() const { return m_model; }
    std::shared_ptr<LanguageModelSession> searchSession() const { return m_searchSession; }

    // Makes sure the search session exists and asks the model to get ready.
    void prewarmSearch();

    // Prompt material shared by the requests.
    QString folderLine(
        const FolderItem& folder, const QHash<QUuid, QString>& themes, const SampleContents& samples) const;
    static QString themeLines(
        const QStringList& names, const QHash<QString, QStringList>& holdings, const QHash<QString, QString>& purposes);
    // The first entry names of each folder, read off the GUI thread.
    static QFuture<SampleContents> sampleContents(const QStringList& paths);
    static SampleContents readSampleContents(const QStringList& paths);
    // The English name of the person's language ("French").
    static QString requestedLanguage();

    // A clearer name for a folder, or none.
    QFuture<std::optional<QString>> suggestAlias(const FolderItem& folder);

    // Library folders that fit a description, best first, at most four.
    QFuture<QList<QUuid>> findFolders(
        const QString& description, const QList<FolderItem>& folders, const QHash<QUuid, QString>& themeNames);

    // Sorting into themes (classify and its requests) builds on the request plumbing
    // below: respond() for each request, beginWork()/endWork() around the whole sort.

    // Longest a suggested name may be, in characters.
    static constexpr int kMaximumAliasLength = 60;
    // Most folders offered to a search.
    static constexpr int kSearchFolderLimit = 80;

signals:
    void isWorkingChanged();
    void isEnabledChanged();
    void statusChanged();
    void searchSessionChanged();

private:
    // What a request to the model gave: the answer's JSON, or why there is none.
    struct ModelAnswer {
        QJsonValue value;
        std::optional<LanguageModelError> error;
    };
    // Strict: the answer must parse and match its schema, else it is an error.
    // AsIs: the answer is passed on as parsed (undefined when it is no JSON at all).
    enum class Reading { Strict, AsIs };

    // Sends one prompt on a session and calls `done` once, on the GUI thread. The
    // returned reply can be aborted; it is deleted after it finished.
    QPointer<LanguageModelReply> respond(LanguageModelSession& session, const QString& prompt,
        const QJsonObject& schema, const GenerationOptions& options, Reading reading, std::chrono::milliseconds timeout,
        std::function<void(const ModelAnswer&)> done);
    // The same on a fresh session of its own that serves this one request, strictly read.
    QPointer<LanguageModelReply> respond(const QString& instructions, const QString& prompt, const QJsonObject& schema,
        const GenerationOptions& options, std::chrono::milliseconds timeout,
        std::function<void(const ModelAnswer&)> done);

    std::shared_ptr<LanguageModelSession> makeSession(const QString& instructions);
    void setSearchSession(std::shared_ptr<LanguageModelSession> session);

    // Requests in flight; isWorking is true while there is one.
    void beginWork();
    void endWork();

    void updateStatus();

    LanguageModel* m_model = nullptr;
    bool m_isEnabled = true;
    int m_activeRequests = 0;
    Status m_lastStatus = Status::Unavailable;
    std::shared_ptr<LanguageModelSession> m_searchSession;
};
