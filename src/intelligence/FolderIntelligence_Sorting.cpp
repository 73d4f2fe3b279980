// Sorting folders into themes: the model's filing and design requests, and the keyword
// rules that answer whenever the model cannot.

#include "intelligence/FolderIntelligence.h"

#include "intelligence/GeneratedSymbol.h"
#include "intelligence/GeneratedTint.h"
#include "intelligence/HeuristicClassifier.h"
#include "intelligence/IntelligenceTexts.h"
#include "intelligence/NewThemeIdeas.h"
#include "intelligence/PendingRequest.h"
#include "intelligence/ThemeIdeas.h"
#include "platform/Files.h"
#include "platform/Logging.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// A small model on a processor without a graphics card takes a while for twenty folders.
constexpr std::chrono::milliseconds kSortRequestTimeout = 120s;

// Filing is a pick from a fixed list, so the lowest temperature is used to make the answers vary
// as little as the server allows.
constexpr double kFilingTemperature = 0.0;
// Inventing themes gets a little more freedom than filing does.
constexpr double kDesignTemperature = 0.2;

// Gives the paths as the folders hold them. They are standardized later, when `contentsByPath`
// looks the samples up.
QStringList pathsOf(const QList<FolderItem>& folders)
{
    QStringList paths;
    paths.reserve(folders.size());
    for (const FolderItem& folder : folders)
        paths.append(folder.path);
    return paths;
}

// The keyword rules look samples up by the folder's own path.
QHash<QString, QStringList> contentsByPath(
    const QList<FolderItem>& folders, const FolderIntelligence::SampleContents& samples)
{
    // Bridges two kinds of key: samples come in under standardized paths and go out under the
    // folder's own path. A folder without a sample still gets an entry, with an empty list.
    QHash<QString, QStringList> contents;
    for (const FolderItem& folder : folders)
        contents.insert(folder.path, samples.value(Files::standardizedPath(folder.path)));
    return contents;
}

bool isWhitespaceOrNewline(char32_t c)
{
    // The line breaks U+000A to U+000D and U+0085 count as control characters in Unicode, not as
    // separators, so the category test misses them and the default branch names them.
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return (c >= 0x0A && c <= 0x0D) || c == 0x85;
    }
}

bool isPunctuation(char32_t c)
{
    // Covers the seven Unicode punctuation categories. Symbols such as "+" or "$" belong to other
    // categories and so stay in a theme name.
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other: return true;
    default: return false;
    }
}

// The text without the leading and trailing characters that `drop` accepts, read by
// code point so that characters outside the basic plane count as one.
template <typename Predicate> QString trimmed(const QString& text, Predicate drop)
{
    // Joins a surrogate pair into one code point. A surrogate without its partner is returned as
    // it is, so broken text still moves the scan on by one unit.
    auto pointAt = [&](qsizetype i) -> char32_t {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        return text.at(i).unicode();
    };
    // The mirror of `pointAt` for the scan from the back: `end` is exclusive, so the pair to join
    // sits at `end - 2` and `end - 1`.
    auto pointBefore = [&](qsizetype end) -> char32_t {
        if (text.at(end - 1).isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate())
            return QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
        return text.at(end - 1).unicode();
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        const char32_t c = pointAt(start);
        if (!drop(c))
            break;
        start += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    // Stops at `start`, so text made up entirely of dropped characters gives an empty string.
    // `designThemes` relies on that to skip a name such as "...".
    while (end > start) {
        const char32_t c = pointBefore(end);
        if (!drop(c))
            break;
        end -= QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return text.mid(start, end - start);
}

// Reported through `done` like a failed request, so a cancelled sort still reaches `finishSort` by
// way of the rules and the count of active requests goes down again.
LanguageModelError cancelled()
{
    return LanguageModelError(QStringLiteral("The request was cancelled."));
}

} // namespace

// Lives for one sort; every table is made afresh, so nothing of an earlier sort reaches
// the model. Theme names are keyed lower-cased.
struct FolderIntelligence::SortRun {
    struct Entry {
        QString name; // as offered
        QString symbol;
        ThemeTint tint = ThemeTint::Blue;
    };

    // The caller's input, kept whole for the length of the sort: `plan` compares against it to
    // find the folders the model left.
    QList<FolderItem> folders;
    QList<Theme> themes;
    QHash<QUuid, QStringList> holdings;
    QList<FilingExample> examples;
    // Holds the caller's promise and the reply now in flight. Each new request must store its
    // reply here, or cancelling the future could not abort it.
    std::shared_ptr<PendingRequest<ThemePlanResult>> pending;

    SampleContents samples;
    QHash<QUuid, QString> themeNames;
    QString examplesBlock;
    // Names in the order they are shown to the model, which is also the order of the finished
    // plan. Every name added here needs an entry under its lower-cased form in `entries`, or
    // `plan` skips it.
    QStringList offered;
    QHash<QString, Entry> entries;
    QHash<QString, QStringList> holdingsByName;
    QHash<QString, QString> purposesByName;
    // Folders by lower-cased theme name, collected over both filing passes.
    QHash<QString, QList<QUuid>> assignments;
    // The folders new themes are designed for: the whole input when there are no themes yet,
    // otherwise what the first filing pass left over.
    QList<FolderItem> designScope;

    QString currentThemeLines() const
    {
        return FolderIntelligence::themeLines(offered, holdingsByName, purposesByName);
    }

    // Files the answered folders of `folders` under their theme; returns the others.
    QList<FolderItem> assign(const QList<FolderItem>& folders, const QHash<QUuid, QString>& choices)
    {
        // The answer is matched without regard to case: the choice "Travel" becomes the key
        // "travel" and the folder joins that list. A folder with no answer, or with a name not in
        // `entries`, is returned to the caller.
        QList<FolderItem> unfiled;
        for (const FolderItem& folder : folders) {
            const auto choice = choices.constFind(folder.id);
            const QString key = choice != choices.constEnd() ? choice->toLower() : QString();
            if (choice != choices.constEnd() && entries.contains(key))
                assignments[key].append(folder.id);
            else
                unfiled.append(folder);
        }
        return unfiled;
    }

    // The model's themes in offered order, then the keyword rules for what it left.
    ThemePlanResult plan() const
    {
        ThemePlanResult result;
        QSet<QUuid> used;
        // Offered themes that received no folder are left out, so an existing theme appears in the
        // plan just when this sort put something in it.
        for (const QString& name : offered) {
            const QString key = name.toLower();
            const auto entry = entries.constFind(key);
            const QList<QUuid> folderIDs = assignments.value(key);
            if (entry == entries.constEnd() || folderIDs.isEmpty())
                continue;
            result.themes.append({ entry->name, entry->symbol, entry->tint, folderIDs });
            for (const QUuid& id : folderIDs)
                used.insert(id);
        }
        // The rules see just the remaining folders, so they cannot file one a second time. They
        // are given the person's own themes, not the ones the model designed in this sort.
        QList<FolderItem> rest;
        for (const FolderItem& folder : folders) {
            if (!used.contains(folder.id))
                rest.append(folder);
        }
        if (!rest.isEmpty())
            result.themes.append(HeuristicClassifier::classify(rest, themes, contentsByPath(rest, samples)).themes);
        return result;
    }
};

// One filing call, carried from batch to batch.
struct FolderIntelligence::FilingCall {
    QList<FolderItem> folders;
    // The schema of a single answer, copied for each folder with a description of its own added.
    QJsonObject choiceSchema;
    // The exact strings an answer may be, including "None of these" when the pass allows it. The
    // schema's enum is built from the same list.
    QStringList choices;
    QString instructions;
    QString promptHead;
    QHash<QUuid, QString> themeNames;
    SampleContents samples;
    std::shared_ptr<SortRun> run;
    std::function<void(const Filing&)> done;
    // Grows with each batch and is handed to `done` after the last one. When a batch fails, `done`
    // gets an empty filing instead.
    Filing result;
};

QFuture<ThemePlanResult> FolderIntelligence::classify(const QList<FolderItem>& folders, const QList<Theme>& themes,
    const QHash<QUuid, QStringList>& holdings, const QList<FilingExample>& examples)
{
    // Leaves before `beginWork`, since nothing on this path would call `endWork`.
    if (folders.isEmpty())
        return readyFuture(ThemePlanResult {});

    // Balanced by the `endWork` in `finishSort`. Every path below must therefore end there,
    // exactly once.
    beginWork();
    auto run = std::make_shared<SortRun>();
    run->folders = folders;
    run->themes = themes;
    run->holdings = holdings;
    run->examples = examples;
    // Must be set before `checkStatus`, which may call its callback at once.
    run->pending = makePendingRequest<ThemePlanResult>(this);

    // A model last seen unavailable is asked again first: it may be back by now.
    checkStatus(this, [this, run](Status status) {
        // Covers a switched-off model as well as a missing or unready one.
        if (status != Status::Ready) {
            // The rules answer at once; the pause lets the person see that a sort took place.
            m_scheduler->after(kRulesDelay, this, [this, run] { sortWithRules(run); });
            return;
        }
        // The plan is used just when the whole model sort succeeded. An error in any batch or in
        // the design sends every folder to the rules, so results of the two are not mixed after a
        // failure.
        sortWithModel(run, [this, run](const ModelSort& sort) {
            if (!sort.error) {
                finishSort(run, sort.plan);
                return;
            }
            // Whatever the model answered before the failure is dropped with it.
            qCCritical(
                lcIntelligence, "Classification failed, using rules: %s", qUtf8Printable(sort.error->description()));
            sortWithRules(run);
        });
    });
    return run->pending->promise.future();
}

void FolderIntelligence::finishSort(const std::shared_ptr<SortRun>& run, const ThemePlanResult& plan)
{
    // Counted down before the plan is delivered, so code that reacts to the result no longer finds
    // this sort among the active requests.
    endWork();
    run->pending->deliver(plan);
}

void FolderIntelligence::sortWithRules(const std::shared_ptr<SortRun>& run)
{
    // The rules run on the worker with the sampling: for a whole tree of folders they take
    // longer than the GUI thread may stay away.
    auto* sorting = new QFutureWatcher<ThemePlanResult>(this);
    // Connected before `setFuture`, so a worker that finishes quickly is not missed. Capturing
    // `run` keeps the promise alive until then.
    connect(sorting, &QFutureWatcherBase::finished, this, [this, sorting, run] {
        sorting->deleteLater();
        finishSort(run, sorting->result());
    });
    // The worker gets its own copies of the folders and themes and does not touch `run`, which
    // belongs to the GUI thread. Holdings and examples are not passed, as the rules take neither.
    sorting->setFuture(QtConcurrent::run([folders = run->folders, themes = run->themes] {
        return HeuristicClassifier::classify(folders, themes, contentsByPath(folders, readSampleContents(pathsOf(folders))));
    }));
}

void FolderIntelligence::sortWithModel(const std::shared_ptr<SortRun>& run, std::function<void(const ModelSort&)> done)
{
    // Reading entry names touches the disk, so it happens off the GUI thread. The tables and the
    // first prompt are built after it, back on this object's thread.
    auto* sampling = new QFutureWatcher<SampleContents>(this);
    connect(sampling, &QFutureWatcherBase::finished, this, [this, sampling, run, done] {
        sampling->deleteLater();
        SortRun& r = *run;
        // One sampling feeds every prompt of the sort and the rules at its end.
        r.samples = sampling->result();

        // If two themes share an id, the name of the first is kept.
        for (const Theme& theme : std::as_const(r.themes)) {
            if (!r.themeNames.contains(theme.id))
                r.themeNames.insert(theme.id, theme.name);
        }
        if (!r.examples.isEmpty()) {
            r.examplesBlock = QStringLiteral("The person filed these folders themselves; follow their logic:\n");
            for (const auto& [folderName, themeName] : r.examples.mid(0, kExampleLimit))
                r.examplesBlock
                    += QStringLiteral("- ") + folderName + QStringLiteral(" \u2192 ") + themeName + QLatin1Char('\n');
        }
        // A theme whose name differs only in case from an earlier one is not offered.
        for (const Theme& theme : std::as_const(r.themes)) {
            // With "Work" and "work" in the library, the second is skipped along with its
            // holdings, and folders filed under either spelling go to the first. Otherwise both
            // would share one key in the tables.
            const QString key = theme.name.toLower();
            if (r.entries.contains(key))
                continue;
            r.entries.insert(key, { theme.name, theme.symbol, theme.tint });
            r.offered.append(theme.name);
            r.holdingsByName.insert(key, r.holdings.value(theme.id));
        }

        // With no themes there is nothing to file into, so the sort starts with a design for all
        // the folders.
        if (r.offered.isEmpty()) {
            r.designScope = r.folders;
            designAndRefile(run, done);
            return;
        }
        // "None of these" is allowed in this pass, because the folders that fit nowhere are the
        // ones the design step needs.
        fileFolders(r.folders, r.offered, r.currentThemeLines(), true, r.examplesBlock, r.themeNames, r.samples, run,
            [this, run, done](const Filing& filing) {
                if (filing.error) {
                    done({ {}, filing.error });
                    return;
                }
                // `assign` records the folders that got a theme and returns the rest. When none
                // are left, the sort is complete after one pass and no design is requested.
                run->designScope = run->assign(run->folders, filing.choices);
                if (run->designScope.isEmpty()) {
                    done({ run->plan(), std::nullopt });
                    return;
                }
                designAndRefile(run, done);
            });
    });
    sampling->setFuture(sampleContents(pathsOf(run->folders)));
}

void FolderIntelligence::designAndRefile(
    const std::shared_ptr<SortRun>& run, std::function<void(const ModelSort&)> done)
{
    SortRun& r = *run;
    // The count passed is that of the whole sort, not of the scope. It matters just when no themes
    // are offered, and then the two are equal.
    designThemes(r.designScope, int(r.folders.size()), r.offered, r.currentThemeLines(), r.examplesBlock, r.themeNames,
        r.samples, run, [this, run, done](const Design& design) {
            if (design.error) {
                done({ {}, design.error });
                return;
            }
            SortRun& r = *run;
            // Replaces no existing entry, because `designThemes` has already dropped names that
            // are taken. A new theme has no holdings yet, so its purpose is what the theme lines
            // can tell the model about it.
            for (const DesignedTheme& theme : design.themes) {
                const QString key = theme.name.toLower();
                r.entries.insert(key, { theme.name, theme.symbol, theme.tint });
                r.offered.append(theme.name);
                r.purposesByName.insert(key, theme.purpose);
            }
            // Reached when there were no themes before and none of the proposals was accepted. The
            // rules then sort everything, reusing the samples already read.
            if (r.offered.isEmpty()) {
                done({ HeuristicClassifier::classify(r.folders, r.themes, contentsByPath(r.folders, r.samples)),
                    std::nullopt });
                return;
            }
            // Only the folders left over are filed again, now against old and new themes together
            // and without "None of these". If the design brought nothing new, they must choose
            // among the existing themes.
            fileFolders(r.designScope, r.offered, r.currentThemeLines(), false, r.examplesBlock, r.themeNames,
                r.samples, run, [run, done](const Filing& filing) {
                    if (filing.error) {
                        done({ {}, filing.error });
                        return;
                    }
                    // What stays unfiled goes to the rules with the plan.
                    run->assign(run->designScope, filing.choices);
                    done({ run->plan(), std::nullopt });
                });
        });
}

// --- Theme design ---

void FolderIntelligence::designThemes(const QList<FolderItem>& scope, int folderCount, const QStringList& offered,
    const QString& themeLines, const QString& examples, const QHash<QUuid, QString>& themeNames,
    const SampleContents& samples, const std::shared_ptr<SortRun>& run, std::function<void(const Design&)> done)
{
    // Decides the prompt, the schema and the reader of the answer. The last two must match, so
    // both depend on this one flag.
    const bool firstForm = offered.isEmpty();
    QString prompt = examples;
    if (firstForm) {
        // About one theme for three folders, held between 2 and 6: 4 folders round to 1 and give
        // 2, 10 give 3, and 30 give 6 instead of 10.
        const long count = std::clamp(std::lround(folderCount / 3.0), 2L, 6L);
        prompt += QStringLiteral("Propose about ") + QString::number(count)
            + QStringLiteral(" themes for these folders:\n");
    } else {
        prompt += QStringLiteral("The person already has these themes:\n") + themeLines + QLatin1Char('\n')
            + QStringLiteral("These folders fit none of them. Propose new themes for them, different from those:\n");
    }
    // Folders beyond the limit are not shown here, but the filing pass that follows still covers
    // the whole scope.
    for (const FolderItem& folder : scope.mid(0, kDesignFolderLimit))
        prompt += QStringLiteral("- ") + folderLine(folder, themeNames, samples) + QLatin1Char('\n');

    // Cancelling aborts a reply in flight, but between requests, for instance during the sampling,
    // there is none to abort. This check keeps a new one from being sent.
    if (run->pending->isCancelled()) {
        done({ {}, cancelled() });
        return;
    }
    GenerationOptions options;
    options.temperature = kDesignTemperature;
    const QJsonObject schema = firstForm ? ThemeIdeas::generationSchema() : NewThemeIdeas::generationSchema();
    run->pending->reply = respond(IntelligenceTexts::designInstructions(requestedLanguage()), prompt, schema, options,
        kSortRequestTimeout, [offered, firstForm, done](const ModelAnswer& answer) {
            if (answer.error) {
                done({ {}, answer.error });
                return;
            }
            QList<ThemeIdea> ideas;
            // The exception must not leave this callback: `done` would not be called and the sort
            // would never finish.
            try {
                ideas = firstForm ? ThemeIdeas::fromContent(answer.value).themes
                                  : NewThemeIdeas::fromContent(answer.value).themes;
            } catch (const LanguageModelError& error) {
                done({ {}, error });
                return;
            }

            // Starts with the offered names and grows with each accepted idea, so a repeat within
            // the answer is dropped just like a copy of an existing theme.
            QSet<QString> taken;
            for (const QString& name : offered)
                taken.insert(name.toLower());
            Design design;
            for (const ThemeIdea& idea : std::as_const(ideas)) {
                // Trimmed before it is compared, so that "“Travel”." becomes "Travel" and is
                // recognized as a theme already offered.
                const QString name
                    = trimmed(idea.name, [](char32_t c) { return isWhitespaceOrNewline(c) || isPunctuation(c); });
                const QString key = name.toLower();
                // A name that breaks a line or hides text would reach the cards as it is.
                if (name.isEmpty() || !isPlainName(name) || taken.contains(key))
                    continue;
                taken.insert(key);
                design.themes.append({ name, GeneratedSymbols::systemImageName(idea.symbol),
                    GeneratedTints::themeTint(idea.tint), trimmed(idea.purpose, isWhitespaceOrNewline) });
            }
            // May hand over an empty list when every idea was dropped. That is not an error, and
            // `designAndRefile` deals with it.
            done(design);
        });
}

// --- Filing ---

void FolderIntelligence::fileFolders(const QList<FolderItem>& folders, const QStringList& into,
    const QString& themeLines, bool allowingNone, const QString& examples, const QHash<QUuid, QString>& themeNames,
    const SampleContents& samples, const std::shared_ptr<SortRun>& run, std::function<void(const Filing&)> done)
{
    if (folders.isEmpty()) {
        done({});
        return;
    }
    // Shared by the callbacks of all batches, since the requests outlive this function. It copies
    // what it needs, so the caller's references may end.
    auto call = std::make_shared<FilingCall>();
    call->folders = folders;
    call->choices = into;
    if (allowingNone)
        call->choices.append(IntelligenceTexts::noneOfThese());
    call->choiceSchema = QJsonObject {
        { QStringLiteral("title"), QStringLiteral("Theme") },
        { QStringLiteral("type"), QStringLiteral("string") },
        { QStringLiteral("enum"), QJsonArray::fromStringList(call->choices) },
    };
    call->instructions = IntelligenceTexts::filingInstructions(allowingNone);
    // The same for every batch. `fileBatch` adds the batch's folder lines after it.
    call->promptHead
        = examples + QStringLiteral("Themes:\n") + themeLines + QLatin1Char('\n') + QStringLiteral("Folders:\n");
    call->themeNames = themeNames;
    call->samples = samples;
    call->run = run;
    call->done = std::move(done);
    fileBatch(call, 0);
}

void FolderIntelligence::fileBatch(const std::shared_ptr<FilingCall>& call, qsizetype start)
{
    // The end of the chain. With 45 folders the calls start at 0, 20 and 40, filing 20, 20 and 5
    // folders, and the call at 45 reports the result.
    if (start >= call->folders.size()) {
        call->done(call->result);
        return;
    }
    const QList<FolderItem> batch = call->folders.mid(start, kFilingBatchSize);

    // The folders are named by their place in the batch; the property's description
    // repeats the folder's line.
    QString prompt = call->promptHead;
    QJsonObject properties;
    // Keeps the batch's order, which `properties` does not: QJsonObject sorts its keys, so
    // "folder10" comes before "folder2" there.
    QJsonArray required;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        // Numbered from 1 in each batch. The reader of the answer builds the same names, so both
        // places must change together.
        const QString property = QStringLiteral("folder") + QString::number(i + 1);
        const QString line = folderLine(batch.at(i), call->themeNames, call->samples);
        prompt += property + QStringLiteral(": ") + line + QLatin1Char('\n');
        QJsonObject choice = call->choiceSchema;
        choice.insert(QStringLiteral("description"),
            QStringLiteral("Theme for the folder \u201C") + line + QStringLiteral("\u201D"));
        properties.insert(property, choice);
        required.append(property);
    }
    const QJsonObject schema {
        { QStringLiteral("title"), QStringLiteral("Filing") },
        { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"), properties },
        { QStringLiteral("required"), required },
        { QStringLiteral("additionalProperties"), false },
    };

    if (call->run->pending->isCancelled()) {
        call->done({ {}, cancelled() });
        return;
    }
    GenerationOptions options;
    options.temperature = kFilingTemperature;
    // Every batch starts a conversation of its own.
    auto session = makeSession(call->instructions);
    // Read as it comes, so one missing or unlisted choice costs a single folder and not the whole
    // sort. `session` is captured because `respond` takes a plain reference, and the conversation
    // has to last until the answer arrives.
    call->run->pending->reply = respond(*session, prompt, schema, options, Reading::AsIs, kSortRequestTimeout,
        [this, call, session, batch, start](const ModelAnswer& answer) {
            if (answer.error) {
                call->done({ {}, answer.error });
                return;
            }
            // An answer that is no object at all says nothing about any folder, so it fails the
            // filing. Undefined means that it could not be parsed as JSON.
            if (!answer.value.isObject()) {
                call->done({ {},
                    LanguageModelError(answer.value.isUndefined() ? QStringLiteral("The model's answer is not JSON.")
                                                                  : QStringLiteral("Expected an object for Filing")) });
                return;
            }
            // The server may not hold to the schema: an answer that is not one of the
            // choices leaves its folder unfiled, as does "None of these".
            const QJsonObject object = answer.value.toObject();
            for (qsizetype i = 0; i < batch.size(); ++i) {
                // A missing property reads as undefined, fails the string test and leaves that
                // folder unfiled.
                const QJsonValue value = object.value(QStringLiteral("folder") + QString::number(i + 1));
                if (!value.isString())
                    continue;
                const QString text = value.toString();
                if (text == IntelligenceTexts::noneOfThese() || !call->choices.contains(text))
                    continue;
                // Stored by folder id, because the numbers start again with the next batch.
                call->result.choices.insert(batch.at(i).id, text);
            }
            // Sent after this batch has been read, so there is one request at a time and
            // `pending->reply` is the one to abort.
            fileBatch(call, start + batch.size());
        });
}
