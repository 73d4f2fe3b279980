#include "model/AppModel.h"
#include "model/DragSupport.h"

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "intelligence/HeuristicClassifier.h"
#include "model/AnimationContext.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>

// Adding folders, sorting and undo; themes, covers, names, suggestions and onboarding;
// and the library edits the views make through the model.

namespace {

QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (const std::optional<QString> path = DragSupport::localPath(url))
            paths.append(*path);
    }
    return paths;
}

// One name per theme identifier; a damaged library holding an identifier twice keeps the first.
QHash<QUuid, QString> themeNameMap(const QList<Theme>& themes)
{
    QHash<QUuid, QString> names;
    for (const Theme& theme : themes) {
        if (!names.contains(theme.id))
            names.insert(theme.id, theme.name);
    }
    return names;
}

// Calls `done` once the future is over, with its result, or with none when it was
// cancelled or gave nothing, so that every waiting step ends.
template <typename T, typename Done> void whenFinished(const QFuture<T>& future, QObject* context, Done done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        std::optional<T> value;
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0)
            value = watcher->result();
        done(value);
    });
    watcher->setFuture(future);
}

} // namespace

// ---- Adding folders ----

void AppModel::addFolders(const QList<QUrl>& urls, const std::optional<QUuid>& toTheme)
{
    std::optional<QUuid> target;
    if (toTheme) {
        if (const std::optional<Theme> theme = m_store->theme(toTheme))
            target = theme->id;
    }
    const QStringList paths = localPaths(urls);

    // Folders already kept go into the target theme; without one they stay where they are.
    if (target) {
        QList<QUuid> moving;
        for (const QString& path : paths) {
            const std::optional<FolderItem> kept = m_store->folder(path);
            // No theme differs from every identifier, the inbox's included.
            if (kept && kept->themeID != target && !moving.contains(kept->id))
                moving.append(kept->id);
        }
        if (!moving.isEmpty()) {
            {
                AnimationContext animation(Springs::folderIntoTheme);
                for (const QUuid& id : std::as_const(moving))
                    m_store->moveFolderToTheme(id, target);
            }
            m_environment.feedback->haptic(Feedback::HapticPattern::generic);
        }
    }

    QList<FolderItem> added;
    {
        AnimationContext animation(Springs::foldersAdded);
        added = m_store->addFolders(paths, target);
    }
    if (added.isEmpty())
        return;

    m_environment.feedback->haptic(Feedback::HapticPattern::alignment);

    QSet<QUuid> ids;
    QHash<QString, QUuid> addedPaths;
    for (const FolderItem& folder : std::as_const(added)) {
        ids.insert(folder.id);
        addedPaths.insert(folder.path, folder.id);
    }
    m_sorting->setFreshFolderIDs(m_sorting->freshFolderIDs() + ids);

    // A folder just kept leaves the results found on disk and shows among the kept ones. A
    // selected result stays selected as the kept folder: Return then opens what the person
    // just added, where the result's identifier would open nothing.
    if (isSearching()) {
        AnimationContext animation(Springs::contentSettle);
        setSelection(m_searchController->takeKeptFolders(addedPaths, m_selection));
    }

    // Folders that came without a theme are sorted at once; nobody waits for it.
    if (!target)
        runSort(added, true, false, {});

    scheduleFreshRemoval(ids);
    refreshInsights();
}

void AppModel::scheduleFreshRemoval(const QSet<QUuid>& ids)
{
    // Not kept and never cancelled: each addition takes out only its own folders.
    m_environment.scheduler->after(freshDuration, this, [this, ids] {
        AnimationContext animation(Springs::contentSettle);
        m_sorting->setFreshFolderIDs(m_sorting->freshFolderIDs() - ids);
    });
}

// ---- Sorting ----

QFuture<void> AppModel::sortAll()
{
    QList<FolderItem> candidates;
    for (const FolderItem& folder : m_store->folders()) {
        if (folder.isThemeLockedByUser)
            continue;
        const std::optional<Theme> theme = m_store->theme(folder.themeID);
        if (theme && theme->isLocked)
            continue;
        candidates.append(folder);
    }
    if (candidates.isEmpty()) {
        m_environment.feedback->beep();
        return QtFuture::makeReadyFuture();
    }
    return sortAllFolders(candidates, false, true);
}

QFuture<void> AppModel::sortAllFolders(const QList<FolderItem>& folders, bool includeLockedThemes, bool recordsUndo)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    runSort(folders, includeLockedThemes, recordsUndo, [promise] { promise->finish(); });
    return promise->future();
}

void AppModel::runSort(
    const QList<FolderItem>& folders, bool includeLockedThemes, bool recordsUndo, std::function<void()> done)
{
    if (folders.isEmpty()) {
        if (done)
            done();
        return;
    }

    const FolderStore::Arrangement before(m_store->folders(), m_store->themes());
    const qint64 versionBefore = m_store->arrangementVersion();

    // Sorts may overlap (a background sort of added folders and a "Sort All"): the panel
    // stays held until the last of them is applied.
    ++m_sorting->m_pendingSorts;
    {
        AnimationContext animation(Springs::contentSettle);
        setIsSorting(true);
    }
    if (m_settings->soundsEnabled())
        m_environment.sounds->play(SoundEffects::Effect::shimmer);

    QList<FolderItem> wellKnown;
    QList<FolderItem> rest;
    for (const FolderItem& folder : folders)
        (HeuristicClassifier::isWellKnownLocation(folder.path) ? wellKnown : rest).append(folder);

    QList<Theme> offered;
    for (const Theme& theme : m_store->themes()) {
        if (theme.isLocked && !includeLockedThemes)
            continue;
        if (theme.isPlaceholder && m_store->folders(theme.id).isEmpty())
            continue;
        offered.append(theme);
    }

    QList<FolderIntelligence::FilingExample> filings;
    QHash<QUuid, QStringList> members;
    for (const FolderItem& folder : m_store->folders()) {
        if (folder.isThemeLockedByUser) {
            if (const std::optional<Theme> theme = m_store->theme(folder.themeID))
                filings.append({ folder.displayName(), theme->name });
        }
        if (folder.themeID)
            members[*folder.themeID].append(folder.displayName());
    }

    const auto apply
        = [this, wellKnown, before, versionBefore, includeLockedThemes, recordsUndo, done](ThemePlanResult plan) {
              if (!wellKnown.isEmpty())
                  plan.themes.prepend(HeuristicClassifier::essentials(wellKnown));
              const bool changedMeanwhile = m_store->arrangementVersion() != versionBefore;
              {
                  AnimationContext animation(Springs::sortApplied);
                  applySort(plan, includeLockedThemes, recordsUndo, changedMeanwhile, before);
              }
              if (m_settings->soundsEnabled())
                  m_environment.sounds->play(SoundEffects::Effect::chime);
              m_environment.feedback->haptic(Feedback::HapticPattern::levelChange);
              if (done)
                  done();
          };

    if (!rest.isEmpty()) {
        // The classifier never fails; should its answer be lost all the same, the sort
        // still ends, with the well-known folders alone.
        whenFinished(m_intelligence->classify(rest, offered, members, filings), this,
            [apply](const std::optional<ThemePlanResult>& plan) { apply(plan.value_or(ThemePlanResult {})); });
    } else {
        // Nothing to ask: a short pause lets the person see that a sort took place.
        m_environment.scheduler->after(wellKnownSortPause, this, [apply] { apply(ThemePlanResult {}); });
    }
}

void AppModel::applySort(const ThemePlanResult& plan, bool includeLockedThemes, bool recordsUndo, bool changedMeanwhile,
    const FolderStore::Arrangement& before)
{
    m_store->applyThemePlan(plan, includeLockedThemes);
    if (m_sorting->m_pendingSorts > 0)
        --m_sorting->m_pendingSorts;
    setIsSorting(m_sorting->m_pendingSorts > 0);
    if (recordsUndo && !changedMeanwhile)
        m_sorting->setLastSort(makeSortReport(before, *m_store));
    else
        m_sorting->setLastSort(std::nullopt);
}

SortReport AppModel::makeSortReport(const FolderStore::Arrangement& before, const FolderStore& after)
{
    SortReport report;
    report.before = before;
    report.version = after.arrangementVersion();

    QHash<QUuid, std::optional<QUuid>> previousTheme;
    for (const FolderItem& folder : before.folders()) {
        if (!previousTheme.contains(folder.id))
            previousTheme.insert(folder.id, folder.themeID);
    }
    const QHash<QUuid, QString> previousNames = themeNameMap(before.themes());
    const QString inboxName = Theme::inbox().name;

    for (const FolderItem& folder : after.folders()) {
        const auto previous = previousTheme.constFind(folder.id);
        if (previous == previousTheme.cend() || *previous == folder.themeID)
            continue;
        const std::optional<QUuid>& old = *previous;
        report.movedFrom.insert(folder.id, old && previousNames.contains(*old) ? previousNames.value(*old) : inboxName);
    }

    QSet<QUuid> themesBefore;
    for (const Theme& theme : before.themes())
        themesBefore.insert(theme.id);
    QSet<QUuid> themesAfter;
    for (const Theme& theme : after.themes()) {
        themesAfter.insert(theme.id);
        if (!themesBefore.contains(theme.id))
            report.newThemeIDs.insert(theme.id);
    }
    for (const Theme& theme : before.themes()) {
        if (!themesAfter.contains(theme.id))
            report.removedThemeNames.append(theme.name);
    }
    return report;
}

QString AppModel::sortReportText(const SortReport& report) const
{
    QStringList parts;
    if (!report.movedFrom.isEmpty())
        // The singular is a text of its own, so that English never reads "1 folders".
        parts.append(report.movedFrom.size() == 1 ? tr("1 folder moved")
                                                  : tr("%n folders moved", nullptr, int(report.movedFrom.size())));
    if (!report.newThemeIDs.isEmpty()) {
        // In the order the themes are shown.
        QStringList names;
        for (const Theme& theme : m_store->sortedThemes()) {
            if (report.newThemeIDs.contains(theme.id) && !names.contains(theme.name))
                names.append(theme.name);
        }
        if (!names.isEmpty())
            parts.append(tr("new: ") + names.join(QStringLiteral(", ")));
    }
    if (!report.removedThemeNames.isEmpty())
        parts.append(tr("removed: ") + report.removedThemeNames.join(QStringLiteral(", ")));
    if (parts.isEmpty())
        return tr("Everything was already in its place.");
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<SortReport> AppModel::undoableSort() const
{
    if (m_sorting->lastSort() && m_sorting->lastSort()->version == m_store->arrangementVersion())
        return m_sorting->lastSort();
    return std::nullopt;
}

void AppModel::undoSort()
{
    const std::optional<SortReport> report = undoableSort();
    if (!report)
        return;
    {
        AnimationContext animation(Springs::sortUndone);
        m_store->restore(report->before);
        m_sorting->setLastSort(std::nullopt);
    }
    m_environment.feedback->haptic(Feedback::HapticPattern::levelChange);
}

void AppModel::startOver()
{
    // The library only: settings, insights, the hot key and login stay as they are.
    m_store->resetLibrary();
    m_sorting->setLastSort(std::nullopt);
    m_sorting->setFreshFolderIDs({});
}

bool AppModel::findMyFolders()
{
    if (!m_store->folders().isEmpty() || !m_store->themes().isEmpty())
        return false;
    m_store->resetLibrary();
    discoverFolders();
    return true;
}

void AppModel::dismissSortReport()
{
    m_sorting->setLastSort(std::nullopt);
}

// ---- Covers and the contents summary ----

std::optional<QString> AppModel::contentsSummary(const FolderItem& folder) const
{
    if (!m_settings->showsFolderContents())
        return std::nullopt;
    const std::optional<FolderInsight> insight = m_insights->insight(folder);
    if (!insight)
        return std::nullopt;

    QStringList parts { insight->itemCount == 1 ? tr("1 item") : tr("%n items", nullptr, int(insight->itemCount)) };
    QStringList kinds;
    for (const GlyphContents::StripPart& part : insight->stripParts()) {
        if (part.kind == ContentKind::Other)
            continue;
        kinds.append(ContentKinds::label(part.kind));
        if (kinds.size() == 2)
            break;
    }
    if (!kinds.isEmpty())
        parts.append(kinds.join(tr(" and ")));
    if (const qint64 fresh = m_insights->newItemCount(folder); fresh > 0)
        parts.append(tr("%n new", nullptr, int(fresh)));
    return parts.join(QStringLiteral(", "));
}

void AppModel::chooseCover(const QUuid& folderID)
{
    const std::optional<FolderItem> folder = m_store->folder(folderID);
    if (!folder)
        return;
    // The chooser comes to the front by itself; the panel makes way for it.
    hidePanel();
    QPointer<AppModel> model(this);
    m_environment.choosers->choosePicture(folder->path, tr("Use as Cover"),
        tr("Choose a picture for the folder \u201C%1\u201D.").arg(folder->displayName()),
        [model, folderID](const std::optional<QString>& picture) {
            if (!model)
                return;
            model->showPanel();
            if (!picture)
                return;
            whenFinished(model->m_insights->setCover(folderID, *picture), model.data(),
                [model, folderID](const std::optional<bool>& made) {
                    if (!model)
                        return;
                    if (!made.value_or(false)) {
                        model->m_environment.feedback->beep();
                        return;
                    }
                    AnimationContext animation(Springs::contentSettle);
                    model->m_store->updateFolder(folderID, [](FolderItem& item) { item.cover = CoverChoice::Custom; });
                });
        });
}

void AppModel::setCoverChoice(const std::optional<CoverChoice>& choice, const QUuid& folderID)
{
    if (const std::optional<FolderItem> folder = m_store->folder(folderID);
        folder && folder->cover == CoverChoice::Custom)
        m_insights->removeCover(folderID);
    {
        AnimationContext animation(Springs::contentSettle);
        m_store->updateFolder(folderID, [&choice](FolderItem& item) { item.cover = choice; });
    }
    // The glyph shows the picture of the new choice once it is loaded.
    if (const std::optional<FolderItem> updated = m_store->folder(folderID))
        m_insights->loadPictures(*updated);
}

// ---- Themes ----

void AppModel::createTheme(const std::optional<qint64>& column, const std::optional<QUuid>& moving)
{
    {
        AnimationContext animation(Springs::newTheme);
        const Theme theme = m_store->addNewTheme(column);
        if (moving)
            m_store->moveFolderToTheme(*moving, theme.id);
        // The editor opens on it so that it gets a name.
        setEditingThemeID(theme.id);
    }
    m_environment.feedback->haptic(Feedback::HapticPattern::generic);
}

void AppModel::dropFoldersOnNewTheme(const QList<QUrl>& urls, qint64 column)
{
    if (urls.isEmpty())
        return;
    Theme theme;
    {
        AnimationContext animation(Springs::newTheme);
        theme = m_store->addNewTheme(column);
    }
    addFolders(urls, theme.id);
    setEditingThemeID(theme.id);
}

void AppModel::chooseFoldersToAdd(const std::optional<QUuid>& toTheme)
{
    hidePanel();
    QPointer<AppModel> model(this);
    m_environment.choosers->chooseFolders(
        tr("Add"), tr("Choose the folders you want at hand."), [model, toTheme](const QStringList& chosen) {
            if (!model)
                return;
            model->showPanel();
            if (chosen.isEmpty())
                return;
            QList<QUrl> urls;
            for (const QString& path : chosen)
                urls.append(QUrl::fromLocalFile(path));
            // The panel comes back first; the folders arrive into it a moment later.
            model->m_environment.scheduler->after(
                chosenFoldersDelay, model.data(), [model, urls, toTheme] { model->addFolders(urls, toTheme); });
        });
}

void AppModel::renameTheme(const QUuid& themeID, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    if (const std::optional<Theme> theme = m_store->theme(themeID); theme && theme->name == trimmed)
        return;
    AnimationContext animation(Springs::contentSettle);
    m_store->renameTheme(themeID, trimmed);
}

void AppModel::finishEditingTheme(const QUuid& themeID, const std::optional<QString>& name)
{
    if (name)
        renameTheme(themeID, *name);
    setEditingThemeID(std::nullopt);
    requestSearchFocus();
}

// ---- Names ----

QFuture<void> AppModel::suggestAlias(const QUuid& folderID)
{
    const std::optional<FolderItem> folder = m_store->folder(folderID);
    if (!folder)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(m_intelligence->suggestAlias(*folder), this,
        [this, folderID, promise](const std::optional<std::optional<QString>>& answer) {
            const std::optional<QString> name = answer.value_or(std::nullopt);
            if (name) {
                AnimationContext animation(Springs::aliasShown);
                setAliasSuggestion(AliasSuggestion { folderID, *name });
            } else {
                m_environment.feedback->beep();
            }
            promise->finish();
        });
    return promise->future();
}

void AppModel::acceptAliasSuggestion()
{
    if (!m_aliasSuggestion)
        return;
    const AliasSuggestion suggestion = *m_aliasSuggestion;
    AnimationContext animation(Springs::contentSettle);
    m_store->updateFolder(suggestion.folderID, [&suggestion](FolderItem& item) { item.alias = suggestion.name; });
    setAliasSuggestion(std::nullopt);
}

// ---- Suggestions and onboarding ----

void AppModel::removeSuggestion(const FolderDiscovery::Candidate& candidate)
{
    QList<FolderDiscovery::Candidate> remaining;
    for (const FolderDiscovery::Candidate& suggestion : std::as_const(m_onboarding->suggestions())) {
        if (!(suggestion.url == candidate.url && suggestion.score == candidate.score))
            remaining.append(suggestion);
    }
    m_onboarding->setSuggestions(remaining);
}

void AppModel::dismissSuggestion(const FolderDiscovery::Candidate& candidate)
{
    m_store->dismissSuggestion(candidate.url.toLocalFile());
    removeSuggestion(candidate);
}

QFuture<void> AppModel::finishOnboarding()
{
    QList<QUrl> urls;
    for (const FolderDiscovery::Candidate& candidate : std::as_const(m_onboarding->onboardingCandidates())) {
        if (m_onboarding->onboardingSelection().contains(candidate.url.toLocalFile()))
            urls.append(candidate.url);
    }

    QList<FolderItem> added;
    {
        AnimationContext animation(Springs::onboardingFinished);
        added = m_store->addFolders(localPaths(urls));
        m_store->setHasCompletedOnboarding(true);
        m_store->scheduleSave();
    }
    QSet<QUuid> ids;
    for (const FolderItem& folder : std::as_const(added))
        ids.insert(folder.id);
    m_sorting->setFreshFolderIDs(m_sorting->freshFolderIDs() + ids);
    // Suggestions found while onboarding ran knew none of these folders.
    refreshSuggestions();

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The highlight lasts through the sort and its own time beyond.
    runSort(added, true, false, [this, ids, promise] {
        scheduleFreshRemoval(ids);
        requestSearchFocus();
        promise->finish();
    });
    return promise->future();
}

void AppModel::completeOnboarding()
{
    m_store->setHasCompletedOnboarding(true);
    m_store->scheduleSave();
    refreshSuggestions();
}

// ---- Library edits the views make ----

void AppModel::setAlias(const QUuid& folderID, const std::optional<QString>& alias)
{
    m_store->updateFolder(folderID, [&alias](FolderItem& item) { item.alias = alias; });
}

std::optional<QString> AppModel::aliasFor(const QString& draft, const QString& folderPath)
{
    const QString text = draft.trimmed();
    if (text.isEmpty() || text == QFileInfo(QDir::cleanPath(folderPath)).fileName())
        return std::nullopt;
    return text;
}

void AppModel::renameFolder(const QUuid& folderID, const QString& draft)
{
    if (const std::optional<FolderItem> folder = m_store->folder(folderID))
        setAlias(folderID, aliasFor(draft, folder->path));
    setRenamingFolderID(std::nullopt);
}

void AppModel::setEmoji(const QUuid& folderID, const std::optional<QString>& emoji)
{
    m_store->updateFolder(folderID, [&emoji](FolderItem& item) { item.emoji = emoji; });
}

void AppModel::removeFolder(const QUuid& folderID)
{
    m_store->removeFolder(folderID);
}

void AppModel::moveFolderBefore(const QUuid& folderID, const QUuid& targetID)
{
    m_store->moveFolderBefore(folderID, targetID);
}

void AppModel::moveFolderToTheme(const QUuid& folderID, const std::optional<QUuid>& themeID)
{
    m_store->moveFolderToTheme(folderID, themeID);
}

void AppModel::moveThemeBefore(const QUuid& themeID, const QUuid& targetID)
{
    m_store->moveTheme(themeID, targetID);
}

void AppModel::moveThemeToColumn(const QUuid& themeID, qint64 column)
{
    m_store->moveTheme(themeID, column);
}

void AppModel::setColumnCount(qint64 count)
{
    m_store->setColumnCount(count);
    m_store->placeThemesInColumns();
}

void AppModel::setThemeLocked(const QUuid& themeID, bool locked)
{
    m_store->setTheme(themeID, locked);
}

void AppModel::setThemeTint(const QUuid& themeID, ThemeTint tint)
{
    m_store->updateTheme(themeID, [tint](Theme& theme) { theme.tint = tint; });
}

void AppModel::setThemeSymbol(const QUuid& themeID, const QString& symbol)
{
    m_store->updateTheme(themeID, [&symbol](Theme& theme) { theme.symbol = symbol; });
}

void AppModel::deleteTheme(const QUuid& themeID)
{
    m_store->deleteTheme(themeID);
}
