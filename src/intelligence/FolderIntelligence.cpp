/*
 * Asks a language model for a clearer name for a folder and for the folders that fit a
 * description, and reports whether the model can be used. Both requests start only when the status
 * is Ready, count themselves as work, build a prompt, send it through respond() and deliver
 * through a pending request whose future the caller already holds. Failures are logged and arrive
 * as an empty result. The status combines the on/off switch with the model's availability, and
 * checks of the latter are spaced out in time. Searches use up a session prepared in advance,
 * which is replaced after the answer.
 */
#include "intelligence/FolderIntelligence.h"

#include "intelligence/AnswerSchema.h"
#include "intelligence/GeneratedAlias.h"
#include "intelligence/IntelligenceTexts.h"
#include "intelligence/PendingRequest.h"
#include "library/FolderLocation.h"
#include "platform/Files.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPromise>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Answers on a processor without a graphics card take a while.
constexpr std::chrono::milliseconds kSearchTimeout = 60s;
constexpr std::chrono::milliseconds kAliasTimeout = 60s;

// How many names are read from a folder; the prompts then take the first 6 or 8 of them.
constexpr int kSampleLimit = 20;
constexpr int kAncestorsInLine = 5;
constexpr int kSamplesInFolderLine = 6;
constexpr int kHoldingsInThemeLine = 6;
constexpr int kSamplesInAliasPrompt = 8;
// Used twice: as the element limit in the schema sent to the model and to cut the list that comes
// back.
constexpr int kSearchAnswerLimit = 4;

const QString kArrow = QStringLiteral(" \u203A ");

QStringList lastAncestors(const QStringList& ancestors)
{
    // Keeps the end of the path, nearest the folder: of 7 ancestors the first 2 are dropped, while
    // 3 ancestors give a start of 0 and all stay.
    return ancestors.mid(std::max<qsizetype>(0, ancestors.size() - kAncestorsInLine));
}

// The length of a name as the person sees it, in characters.
int visibleLength(const QString& name)
{
    // Counts graphemes, so a letter followed by a combining accent is one character, although it
    // takes two QChars. At the end toNextBoundary() gives -1, which also makes an empty name 0
    // long.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int length = 0;
    while (graphemes.toNextBoundary() > 0)
        ++length;
    return length;
}

} // namespace

bool FolderIntelligence::isPlainName(const QString& name)
{
    // Tests whole code points, since a character outside the basic plane is two QChars that mean
    // nothing alone. An empty name passes, so callers test for that themselves.
    const QList<uint> codePoints = name.toUcs4();
    return std::none_of(codePoints.begin(), codePoints.end(),
        [](uint codePoint) { return LanguageModel::breaksOrHidesText(char32_t(codePoint)); });
}

FolderIntelligence::FolderIntelligence(LanguageModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model ? model : new LanguageModel(LanguageModel::Settings::fromEnvironment(), this))
{
    // Sets the starting point for updateStatus(), which signals only a difference from this value.
    m_lastStatus = status();
    connect(m_model, &LanguageModel::availabilityChanged, this, &FolderIntelligence::updateStatus);
}

FolderIntelligence::~FolderIntelligence() = default;

// --- Switch and status ---

void FolderIntelligence::setIsEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    // The flag has to change before updateStatus() runs, because status() reads it first.
    // Switching on asks the model at once, without regard to the interval kept by
    // startStatusCheck().
    m_isEnabled = enabled;
    emit isEnabledChanged();
    if (enabled)
        m_model->refreshAvailability();
    updateStatus();
}

FolderIntelligence::Status FolderIntelligence::status() const
{
    // The switch outranks the model: while it is off, the availability is not looked at.
    if (!m_isEnabled)
        return Status::TurnedOff;
    // The server tells nothing about languages or hardware: a model that is there is
    // taken to handle the person's language.
    switch (m_model->availability()) {
    case LanguageModel::Availability::Available: return Status::Ready;
    case LanguageModel::Availability::ServerMissing: return Status::ServerMissing;
    case LanguageModel::Availability::ModelMissing: return Status::ModelNotReady;
    case LanguageModel::Availability::Unavailable: break;
    }
    return Status::Unavailable;
}

// A text for every status, in its order.
static_assert(std::size(IntelligenceTexts::kStatusTexts) == std::size_t(FolderIntelligence::Status::Unavailable) + 1);

QString FolderIntelligence::statusMessage(Status status)
{
    // The status is the index into the texts. The assertion above compares only the counts, so a
    // reordered Status needs its texts reordered by hand.
    return QCoreApplication::translate(
        IntelligenceTexts::kStatusContext, IntelligenceTexts::kStatusTexts[static_cast<int>(status)]);
}

void FolderIntelligence::setScheduler(std::shared_ptr<Scheduler> scheduler)
{
    // A time read on another clock says nothing on this one.
    if (scheduler != m_scheduler)
        m_lastStatusCheck.reset();
    m_scheduler = std::move(scheduler);
}

// Returns whether a check was asked for. Within kStatusCheckInterval of the last one nothing
// happens; the first call, or the first after a change of scheduler, goes through because no
// earlier time is stored.
bool FolderIntelligence::startStatusCheck()
{
    const Scheduler::TimePoint now = m_scheduler ? m_scheduler->now() : std::chrono::steady_clock::now();
    if (m_lastStatusCheck && now - *m_lastStatusCheck < kStatusCheckInterval)
        return false;
    m_lastStatusCheck = now;
    m_model->refreshAvailability();
    return true;
}

void FolderIntelligence::refreshStatus()
{
    // A check already under way will report by itself, so a second one is not started and the
    // interval is not restarted.
    if (!m_isEnabled || m_model->isRefreshing())
        return;
    startStatusCheck();
}

// `done` may run before this returns, when the present status is the answer, or later, when a
// check has ended. It does not run if `context` or this object is destroyed while waiting.
void FolderIntelligence::checkStatus(QObject* context, std::function<void(Status)> done)
{
    const Status current = status();
    if (current == Status::Ready || current == Status::TurnedOff || m_model->isAddressRefused()) {
        done(current);
        return;
    }
    // If a check is running, its end is simply awaited. Otherwise one is started, and the present
    // status is given when it is too soon for that. The second isRefreshing() covers a check that
    // is not running after the start: waiting for its signal then could leave `done` uncalled.
    if (!m_model->isRefreshing() && (!startStatusCheck() || !m_model->isRefreshing())) {
        done(current);
        return;
    }
    // Single shot, because availabilityChecked may be sent again for later checks and `done` is
    // meant for one answer. The QPointer is needed as the connection hangs on the model and
    // `context`, either of which may outlive this object.
    connect(
        m_model, &LanguageModel::availabilityChecked, context,
        [self = QPointer<FolderIntelligence>(this), done = std::move(done)] {
            if (self)
                done(self->status());
        },
        Qt::SingleShotConnection);
}

void FolderIntelligence::updateStatus()
{
    // Several availabilities can lead to the same status: with the switch off a change of the
    // server leaves it at TurnedOff, and no signal is sent.
    const Status current = status();
    if (current == m_lastStatus)
        return;
    m_lastStatus = current;
    emit statusChanged();
}

void FolderIntelligence::beginWork()
{
    // Signals only the step from 0 to 1, as endWork() does from 1 to 0. Two overlapping requests
    // count 1, 2, 1, 0 and so give two signals, not four.
    if (++m_activeRequests == 1)
        emit isWorkingChanged();
}

void FolderIntelligence::endWork()
{
    // The first test keeps an unmatched call from taking the count below 0, after which the next
    // beginWork() would not signal.
    if (m_activeRequests > 0 && --m_activeRequests == 0)
        emit isWorkingChanged();
}

// --- Sessions ---

std::shared_ptr<LanguageModelSession> FolderIntelligence::makeSession(const QString& instructions)
{
    return std::make_shared<LanguageModelSession>(m_model, instructions);
}

void FolderIntelligence::setSearchSession(std::shared_ptr<LanguageModelSession> session)
{
    // Lets go of this object's reference only; a search under way holds its session through its
    // own callback.
    m_searchSession = std::move(session);
    emit searchSessionChanged();
}

void FolderIntelligence::prewarmSearch()
{
    if (status() != Status::Ready)
        return;
    // A session already waiting is kept, so repeated calls do not build new ones.
    if (!m_searchSession)
        setSearchSession(makeSession(IntelligenceTexts::searchInstructions()));
    m_searchSession->prewarm();
}

// Sends one prompt and hands the outcome to `done`. With Reading::Strict the answer must be JSON
// and fit the schema, or `error` is set. Otherwise the parsed value is passed on unchecked,
// possibly undefined, and the caller has to look at its form.
QPointer<LanguageModelReply> FolderIntelligence::respond(LanguageModelSession& session, const QString& prompt,
    const QJsonObject& schema, const GenerationOptions& options, Reading reading, std::chrono::milliseconds timeout,
    std::function<void(const ModelAnswer&)> done)
{
    LanguageModelReply* reply = session.respond(prompt, schema, true, options, timeout);
    if (!reply) {
        // Puts the failure off to the event loop, so that the caller has stored the returned reply
        // and handed out its future before `done` runs.
        QTimer::singleShot(0, this, [done = std::move(done)] {
            done({ QJsonValue(), LanguageModelError(QStringLiteral("The language model is gone.")) });
        });
        return nullptr;
    }
    connect(reply, &LanguageModelReply::finished, this, [reply, schema, reading, done = std::move(done)] {
        // The reply is still sending its signal here, so it is deleted later and stays readable
        // for the lines below.
        reply->deleteLater();
        ModelAnswer answer;
        if (reply->error() != LanguageModelReply::Error::None) {
            answer.error = LanguageModelError(reply->errorString());
        } else {
            answer.value = AnswerSchema::parse(reply->content());
            if (reading == Reading::Strict) {
                // The exception is turned into a value here, because Qt does not support
                // exceptions leaving a slot.
                try {
                    if (answer.value.isUndefined())
                        throw LanguageModelError(QStringLiteral("The model's answer is not JSON."));
                    AnswerSchema::check(answer.value, schema);
                } catch (const LanguageModelError& error) {
                    answer.error = error;
                }
            }
        }
        done(answer);
    });
    return reply;
}

QPointer<LanguageModelReply> FolderIntelligence::respond(const QString& instructions, const QString& prompt,
    const QJsonObject& schema, const GenerationOptions& options, std::chrono::milliseconds timeout,
    std::function<void(const ModelAnswer&)> done)
{
    // The session is local and the other overload takes it by reference, so the callback captures
    // it to keep it alive until the answer is in.
    auto session = makeSession(instructions);
    return respond(*session, prompt, schema, options, Reading::Strict, timeout,
        [session, done = std::move(done)](const ModelAnswer& answer) { done(answer); });
}

// --- Prompt material ---

QString FolderIntelligence::folderLine(
    const FolderItem& folder, const QHash<QUuid, QString>& themes, const SampleContents& samples) const
{
    // Gives a line such as "Trips (in Home › Photos; currently in theme “Travel”; contains: a.jpg,
    // b.jpg)". The theme is left out when its id is not in `themes`, the contents when no samples
    // are known.
    QStringList parts;
    parts.append(QStringLiteral("in ") + lastAncestors(FolderLocation::cached(folder.path).ancestors).join(kArrow));
    if (folder.themeID) {
        const auto theme = themes.constFind(*folder.themeID);
        if (theme != themes.constEnd())
            parts.append(QStringLiteral("currently in theme \u201C") + *theme + QStringLiteral("\u201D"));
    }
    // The samples are stored under standardized paths by readSampleContents(), so the lookup has
    // to use the same form.
    const QString contents
        = samples.value(Files::standardizedPath(folder.path)).mid(0, kSamplesInFolderLine).join(QStringLiteral(", "));
    if (!contents.isEmpty())
        parts.append(QStringLiteral("contains: ") + contents);
    return folder.displayName() + QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
}

QString FolderIntelligence::themeLines(
    const QStringList& names, const QHash<QString, QStringList>& holdings, const QHash<QString, QString>& purposes)
{
    QStringList lines;
    for (const QString& name : names) {
        // Both tables are looked up in lower case and have to be filled with lower-case keys; the
        // line itself shows the name as given.
        const QString key = name.toLower();
        const QStringList held = holdings.value(key);
        const QString purpose = purposes.value(key);
        // What a theme holds comes before its purpose, which is used only for a theme without
        // holdings.
        if (!held.isEmpty())
            lines.append(QStringLiteral("- ") + name + QStringLiteral(" (holds: ")
                + held.mid(0, kHoldingsInThemeLine).join(QStringLiteral(", ")) + QLatin1Char(')'));
        else if (!purpose.isEmpty())
            lines.append(QStringLiteral("- ") + name + QStringLiteral(": ") + purpose);
        else
            lines.append(QStringLiteral("- ") + name);
    }
    return lines.join(QLatin1Char('\n'));
}

// Runs on a worker thread through sampleContents() and so works on its arguments alone, without
// touching the object.
FolderIntelligence::SampleContents FolderIntelligence::readSampleContents(const QStringList& paths)
{
    SampleContents result;
    for (const QString& path : paths) {
        QStringList names;
        // Listing order, no sorting; hidden entries are left out by the filter.
        QDirIterator entries(path, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // The size is tested first, so a huge folder is not read past the 20th name. A folder that
        // cannot be listed still gets an entry, with no names.
        while (names.size() < kSampleLimit && entries.hasNext()) {
            entries.next();
            names.append(entries.fileName());
        }
        result.insert(Files::standardizedPath(path), names);
    }
    return result;
}

QFuture<FolderIntelligence::SampleContents> FolderIntelligence::sampleContents(const QStringList& paths)
{
    return QtConcurrent::run(&FolderIntelligence::readSampleContents, paths);
}

QString FolderIntelligence::requestedLanguage()
{
    const QLocale::Language language = QLocale().language();
    // The C locale stands for no language that could be named in the instructions, so English
    // takes its place.
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("English");
    const QString name = QLocale::languageToString(language);
    return name.isEmpty() ? QStringLiteral("English") : name;
}

// --- Clearer names ---

QFuture<std::optional<QString>> FolderIntelligence::suggestAlias(const FolderItem& folder)
{
    using Result = std::optional<QString>;
    if (status() != Status::Ready)
        return readyFuture<Result>(std::nullopt);

    // Has to be matched by one endWork() on each way out: the cancelled one after sampling and the
    // one in the answer's callback.
    beginWork();
    auto pending = makePendingRequest<Result>(this);
    const QString path = Files::standardizedPath(folder.path);
    const QString diskName = Files::lastPathComponent(path);

    auto* sampling = new QFutureWatcher<SampleContents>(this);
    connect(sampling, &QFutureWatcherBase::finished, this, [this, sampling, pending, path, diskName] {
        sampling->deleteLater();
        // A cancel during sampling shows up here, before a reply exists. The promise is finished
        // without a result and the model is not asked.
        if (pending->isCancelled()) {
            endWork();
            pending->promise.finish();
            return;
        }
        const QStringList samples = sampling->result().value(path);

        const QString prompt = QStringLiteral("Folder name: ") + diskName + QStringLiteral("\nInside: ")
            + lastAncestors(FolderLocation::cached(path).ancestors).join(kArrow)
            + QStringLiteral("\nSome files it contains: ")
            + samples.mid(0, kSamplesInAliasPrompt).join(QStringLiteral(", "));

        pending->reply = respond(IntelligenceTexts::aliasInstructions(requestedLanguage()), prompt,
            GeneratedAlias::generationSchema(), GenerationOptions {}, kAliasTimeout,
            [this, pending, diskName](const ModelAnswer& answer) {
                Result result;
                std::optional<GeneratedAlias> alias;
                // Errors of the request and of reading the alias meet in this variable, so both
                // are logged in one place and leave the result empty.
                std::optional<LanguageModelError> error = answer.error;
                if (!error) {
                    try {
                        alias = GeneratedAlias::fromContent(answer.value);
                    } catch (const LanguageModelError& readError) {
                        error = readError;
                    }
                }
                if (error) {
                    qCCritical(lcIntelligence, "Alias failed: %s", qUtf8Printable(error->description()));
                } else {
                    // Trimmed before the tests, so a name of spaces counts as empty and outer
                    // spaces do not add to its length.
                    const QString name = alias->name.trimmed();
                    // Not empty, plain, not too long for a tile, and not the name it has: a
                    // change of letter case is a different name; composed and decomposed forms
                    // of the same letters are not.
                    if (!name.isEmpty() && isPlainName(name) && visibleLength(name) <= kMaximumAliasLength
                        && name.normalized(QString::NormalizationForm_C)
                            != diskName.normalized(QString::NormalizationForm_C))
                        result = name;
                }
                // The work is counted down before the delivery, so whoever receives the result
                // finds the working state already up to date.
                endWork();
                pending->deliver(result);
            });
    });
    // Set after the connection above, so that a quick listing cannot finish unheard.
    sampling->setFuture(sampleContents({ path }));
    return pending->promise.future();
}

// --- Search by description ---

QFuture<QList<QUuid>> FolderIntelligence::findFolders(
    const QString& description, const QList<FolderItem>& folders, const QHash<QUuid, QString>& themeNames)
{
    using Result = QList<QUuid>;
    if (status() != Status::Ready || folders.isEmpty())
        return readyFuture<Result>({});

    beginWork();

    // The most visited folders, library order among equals.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Points into the caller's list, which is good for this call only; the callback below gets
    // copies of the ids through `labels` instead.
    QList<std::pair<double, const FolderItem*>> ranked;
    ranked.reserve(folders.size());
    for (const FolderItem& folder : folders)
        ranked.append({ folder.visitScore(now), &folder });
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ranked.size() > kSearchFolderLimit)
        ranked.resize(kSearchFolderLimit);

    // The model answers with labels, and this table leads from them back to the folders, so a
    // label must stand for one folder.
    QHash<QString, QUuid> labels;
    QStringList labelOrder;
    QString list;
    for (const auto& [score, folder] : std::as_const(ranked)) {
        const FolderLocation where = FolderLocation::cached(folder->path);
        QString label = folder->displayName();
        // Of two folders named "Invoices" the first keeps the bare name and the second gets its
        // path label in brackets. If that is taken too, the folder is left out of the search.
        if (labels.contains(label))
            label += QStringLiteral(" (") + where.pathLabel() + QLatin1Char(')');
        if (labels.contains(label))
            continue;
        labels.insert(label, folder->id);
        labelOrder.append(label);

        list += QStringLiteral("- ") + label;
        if (folder->themeID) {
            const auto theme = themeNames.constFind(*folder->themeID);
            if (theme != themeNames.constEnd())
                list += QStringLiteral(" [theme: ") + *theme + QLatin1Char(']');
        }
        list += QStringLiteral(" \u2014 in ") + lastAncestors(where.ancestors).join(kArrow) + QLatin1Char('\n');
    }

    const QJsonObject schema {
        { QStringLiteral("type"), QStringLiteral("array") },
        { QStringLiteral("items"),
            QJsonObject { { QStringLiteral("title"), QStringLiteral("Folder") },
                { QStringLiteral("type"), QStringLiteral("string") },
                { QStringLiteral("enum"), QJsonArray::fromStringList(labelOrder) } } },
        { QStringLiteral("minItems"), 0 },
        { QStringLiteral("maxItems"), kSearchAnswerLimit },
    };

    // A session answers one request only.
    std::shared_ptr<LanguageModelSession> session
        = m_searchSession ? m_searchSession : makeSession(IntelligenceTexts::searchInstructions());
    // The session is taken out at once, so a second search begun before this answer makes its own.
    setSearchSession(nullptr);

    const QString prompt = QStringLiteral("Request: ") + description + QStringLiteral("\nFolders:\n") + list;

    auto pending = makePendingRequest<Result>(this);
    GenerationOptions options;
    // At zero temperature the model keeps to its likeliest choices, which makes answers to the
    // same request steadier.
    options.temperature = 0.0;
    // Read as is, since a strict check would discard the whole answer for one unknown label or a
    // fifth element. The callback instead drops what does not fit and keeps the rest.
    pending->reply = respond(*session, prompt, schema, options, Reading::AsIs, kSearchTimeout,
        [this, session, pending, labels](const ModelAnswer& answer) {
            Result result;
            if (answer.error) {
                qCCritical(lcIntelligence, "Search failed: %s", qUtf8Printable(answer.error->description()));
            } else if (answer.value.isArray()) {
                const QJsonArray texts = answer.value.toArray();
                const bool allTexts
                    = std::all_of(texts.begin(), texts.end(), [](const QJsonValue& text) { return text.isString(); });
                // An answer that is not a list of texts counts as an empty one.
                if (allTexts) {
                    // Keeps the model's order while skipping unknown labels and repeats. The cut
                    // comes afterwards, so skipped texts do not use up the four places.
                    for (const QJsonValue& text : texts) {
                        const auto id = labels.constFind(text.toString());
                        if (id != labels.constEnd() && !result.contains(*id))
                            result.append(*id);
                    }
                }
                // The server may not hold to the schema's element count.
                if (result.size() > kSearchAnswerLimit)
                    result.resize(kSearchAnswerLimit);
            }
            // Prepares the session for the next search, after a failure as well, and takes the
            // place of one that prewarmSearch() may have made in the meantime.
            setSearchSession(makeSession(IntelligenceTexts::searchInstructions()));
            endWork();
            pending->deliver(result);
        });
    return pending->promise.future();
}
