#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/WhenFinished.h"

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "model/AnimationContext.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "platform/Files.h"
#include "platform/OutsideText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

// Adding folders, sorting and undo; themes, covers, names, suggestions and onboarding;
// and the library edits the views make through the model.

namespace {

// Up to this many new folders are checked on disk at once, on the GUI thread.
constexpr qsizetype kFoldersCheckedAtOnce = 64;

QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (const std::optional<QString> path = Files::localPath(url))
            paths.append(*path);
    }
    return paths;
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
    // However many there are, they move in one change of the library.
    if (target) {
        QHash<QString, const FolderItem*> keptByPath;
        keptByPath.reserve(m_store->folders().size());
        // The first folder kept under a path, as the store's own lookup finds it.
        for (const FolderItem& folder : m_store->folders()) {
            if (!keptByPath.contains(folder.path))
                keptByPath.insert(folder.path, &folder);
        }
        QList<QUuid> moving;
        QSet<QUuid> seen;
        for (const QString& path : paths) {
            const FolderItem* kept = keptByPath.value(Files::standardizedPath(path));
            // No theme differs from every identifier, the inbox's included.
            if (kept && kept->themeID != target && !seen.contains(kept->id)) {
                seen.insert(kept->id);
                moving.append(kept->id);
            }
        }
        if (!moving.isEmpty()) {
            {
                AnimationContext animation(Springs::folderIntoTheme);
                m_store->moveFoldersToTheme(moving, target);
            }
            m_environment.feedback->haptic(Feedback::HapticPattern::generic);
        }
    }

    // The rest is new to the library. A few are checked on disk at once; a whole tree dropped
    // at once is checked off the GUI thread (a record of a folder reads the mount table) and
    // joins the library in one change when its checks are done.
    const QStringList unknown = m_store->unknownPaths(paths);
    if (unknown.isEmpty())
        return;
    const QPointer<AppModel> model(this);
    const auto keep = [model, target](const QList<FolderItem>& checked) {
        if (!model)
            return;
        QList<FolderItem> added;
        {
            AnimationContext animation(Springs::foldersAdded);
            added = model->m_store->keepFolders(checked);
        }
        model->foldersAdded(added, target);
    };
    if (unknown.size() <= kFoldersCheckedAtOnce) {
        keep(FolderStore::checkFolders(unknown, target));
        return;
    }
    auto* watcher = new QFutureWatcher<QList<FolderItem>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, model, target] {
        watcher->deleteLater();
        if (!model || watcher->future().resultCount() == 0)
            return;
        QList<FolderItem> added;
        {
            AnimationContext animation(Springs::foldersAdded);
            added = model->m_store->keepFolders(watcher->result());
        }
        // The sort and the rest take a turn of the event loop of their own: after a whole tree
        // joined, both together would keep the GUI thread away too long.
        QMetaObject::invokeMethod(
            model, [model, added, target] { model->foldersAdded(added, target); }, Qt::QueuedConnection);
    });
    watcher->setFuture(QtConcurrent::run([unknown, target] { return FolderStore::checkFolders(unknown, target); }));
}

void AppModel::foldersAdded(const QList<FolderItem>& added, const std::optional<QUuid>& target)
{
    if (added.isEmpty())
        return;

    m_environment.feedback->haptic(Feedback::HapticPattern::alignment);

    QSet<QUuid> ids;
    QHash<QString, QUuid> addedPaths;
    for (const FolderItem& folder : std::as_const(added)) {
        ids.insert(folder.id);
        addedPaths.insert(folder.path, folder.id);
    }
    m_sortController->addFreshFolders(ids);

    // A folder just kept leaves the results found on disk and shows among the kept ones. A
    // selected result stays selected as the kept folder: Return then opens what the person
    // just added, where the result's identifier would open nothing.
    if (isSearching()) {
        AnimationContext animation(Springs::contentSettle);
        setSelection(m_searchController->takeKeptFolders(addedPaths, m_selection));
    }

    // Folders that came without a theme are sorted at once; nobody waits for it.
    if (!target)
        m_sortController->run(added, { .offersLockedThemes = true, .recordsUndo = false }, {});

    m_sortController->scheduleFreshRemoval(ids);
    refreshInsights();
}

// ---- Sorting ----

std::optional<SortReport> AppModel::undoableSort() const
{
    return m_sortController->undoableSort();
}

void AppModel::startOver()
{
    // The library only: settings, insights, the hot key and login stay as they are.
    m_store->resetLibrary();
    m_sortController->forget();
}

bool AppModel::findMyFolders()
{
    if (!m_store->folders().isEmpty() || !m_store->themes().isEmpty())
        return false;
    m_store->resetLibrary();
    m_onboardingController->discoverFolders();
    return true;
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
        tr("Choose a picture for the folder \u201C%1\u201D.").arg(OutsideText::inSentence(folder->displayName())),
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
    m_searchController->requestFocus();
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

QFuture<void> AppModel::finishOnboarding()
{
    QList<FolderItem> added;
    {
        AnimationContext animation(Springs::onboardingFinished);
        added = m_store->addFolders(localPaths(m_onboardingController->chosenFolders()));
        m_onboardingController->recordCompleted();
    }
    QSet<QUuid> ids;
    for (const FolderItem& folder : std::as_const(added))
        ids.insert(folder.id);
    m_sortController->addFreshFolders(ids);
    // Suggestions found while onboarding ran knew none of these folders.
    m_onboardingController->refreshSuggestions();

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The highlight lasts through the sort and its own time beyond.
    m_sortController->run(added, { .offersLockedThemes = true, .recordsUndo = false }, [this, ids, promise] {
        m_sortController->scheduleFreshRemoval(ids);
        m_searchController->requestFocus();
        promise->finish();
    });
    return promise->future();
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
    m_store->setThemeLocked(themeID, locked);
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
