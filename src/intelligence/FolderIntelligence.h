#pragma once

#include "library/FolderItem.h"
#include "library/Theme.h"
#include "library/ThemePlanResult.h"
#include "platform/LanguageModel.h"
#include "platform/LanguageModelError.h"
#include "platform/LanguageModelReply.h"
#include "platform/LanguageModelSession.h"
#include "platform/Scheduler.h"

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
#include <utility>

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
        ServerMissing, // no model server answers at the address
        ModelNotReady, // the server has no usable model
        Unavailable,
    };
    Q_ENUM(Status)

    // Sample entry names by standardized folder path.
    using SampleContents = QHash<QString, QStringList>;

    // Without a model, one is made from the environment (CUBBYHOLD_MODEL_URL, CUBBYHOLD_MODEL).
    explicit FolderIntelligence(LanguageModel* model = nullptr, QObject* parent = nullptr);
    ~FolderIntelligence() override;

    // The model server asked, and the model it gave.
    const LanguageModel& languageModel() const { return *m_model; }

    bool isWorking() const { return m_activeRequests > 0; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);

    // The availability for this program, from the switch and the last answer of the
    // model server (which is asked again in the background).
    Status status() const;
    static QString statusMessage(Status status);
    // Asks the model server again in the background, as when the panel opens; at most
    // once per kStatusCheckInterval, and not while a check is still running.
    void refreshStatus();
    // For a request about to fall back because the model was last seen unavailable: asks
    // the server again first (within the same limit, or joins the check under way) and
    // calls `done` with the status then, so that a server that came back or started after
    // the program serves this very request. Calls `done` at once when there is nothing to
    // ask: the model is ready or switched off, or the last check is too recent. Nothing is
    // called once `context` is gone.
    void checkStatus(QObject* context, std::function<void(Status)> done);
    // The clock of that limit; the steady clock until one is set.
    void setScheduler(std::shared_ptr<Scheduler> scheduler);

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

    // A folder the person filed by hand: its display name and its theme's name.
    using FilingExample = std::pair<QString, QString>;

    // Sorts folders into themes. With a ready model the folders are filed into `themes`,
    // new themes are designed for those that fit none, and what the model leaves unfiled
    // goes by the keyword rules; when the model is not ready, or any request fails, the
    // keyword rules sort every folder. Never fails. `holdings` lists, per theme, the
    // display names of the library folders it holds; `examples` are the hand-filed folders.
    QFuture<ThemePlanResult> classify(const QList<FolderItem>& folders, const QList<Theme>& themes,
        const QHash<QUuid, QStringList>& holdings = {}, const QList<FilingExample>& examples = {});

    // Longest a suggested name may be, in characters.
    static constexpr int kMaximumAliasLength = 60;
    // Most folders offered to a search.
    static constexpr int kSearchFolderLimit = 80;
    // Most folders in one filing request.
    static constexpr int kFilingBatchSize = 20;
    // Most folders listed in a theme design prompt.
    static constexpr int kDesignFolderLimit = 60;
    // Most hand-filed examples shown ahead of a sorting prompt.
    static constexpr int kExampleLimit = 10;
    // The shortest time between two checks asked for with refreshStatus().
    static constexpr std::chrono::milliseconds kStatusCheckInterval { 3000 };
    // How long a sort waits before the keyword rules answer when the model is not ready.
    static constexpr std::chrono::milliseconds kRulesDelay { 700 };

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

    // One sort's inputs and working tables.
    struct SortRun;
    // A new theme the model designed and the sort accepted.
    struct DesignedTheme {
        QString name;
        QString symbol;
        ThemeTint tint = ThemeTint::Blue;
        QString purpose;
    };
    struct Filing {
        QHash<QUuid, QString> choices; // folder → the chosen theme name
        std::optional<LanguageModelError> error;
    };
    struct Design {
        QList<DesignedTheme> themes;
        std::optional<LanguageModelError> error;
    };
    struct ModelSort {
        ThemePlanResult plan;
        std::optional<LanguageModelError> error;
    };

    // The sort's steps; each ends by calling `done` once, on the GUI thread. `run` carries
    // the caller's future: cancelling it aborts the request in flight.
    void sortWithModel(const std::shared_ptr<SortRun>& run, std::function<void(const ModelSort&)> done);
    void designAndRefile(const std::shared_ptr<SortRun>& run, std::function<void(const ModelSort&)> done);
    void sortWithRules(const std::shared_ptr<SortRun>& run);
    void finishSort(const std::shared_ptr<SortRun>& run, const ThemePlanResult& plan);

    // Asks for new themes for `scope`; the first form (no offered names) for all folders.
    void designThemes(const QList<FolderItem>& scope, int folderCount, const QStringList& offered,
        const QString& themeLines, const QString& examples, const QHash<QUuid, QString>& themeNames,
        const SampleContents& samples, const std::shared_ptr<SortRun>& run, std::function<void(const Design&)> done);
    // Asks which of `into` each folder belongs in, kFilingBatchSize folders a request.
    void fileFolders(const QList<FolderItem>& folders, const QStringList& into, const QString& themeLines,
        bool allowingNone, const QString& examples, const QHash<QUuid, QString>& themeNames,
        const SampleContents& samples, const std::shared_ptr<SortRun>& run, std::function<void(const Filing&)> done);
    struct FilingCall;
    void fileBatch(const std::shared_ptr<FilingCall>& call, qsizetype start);

    std::shared_ptr<LanguageModelSession> makeSession(const QString& instructions);
    void setSearchSession(std::shared_ptr<LanguageModelSession> session);

    // Requests in flight; isWorking is true while there is one.
    void beginWork();
    void endWork();

    void updateStatus();
    // Starts a check of the server unless the last one is younger than kStatusCheckInterval.
    bool startStatusCheck();
    // Whether a name the model proposed can be shown as it is: nothing in it breaks a line
    // or hides text (controls, format characters such as direction overrides, line and
    // paragraph separators).
    static bool isPlainName(const QString& name);

    LanguageModel* m_model = nullptr;
    std::shared_ptr<Scheduler> m_scheduler = std::make_shared<TimerScheduler>();
    bool m_isEnabled = true;
    int m_activeRequests = 0;
    Status m_lastStatus = Status::Unavailable;
    std::optional<Scheduler::TimePoint> m_lastStatusCheck;
    std::shared_ptr<LanguageModelSession> m_searchSession;
};
