#include "model/AppModel.h"

#include <QFuture>

// Adding folders, sorting and undo; themes, covers, names, suggestions and onboarding.

void AppModel::addFolders(const QList<QUrl>& urls, const std::optional<QUuid>& toTheme)
{
    Q_UNUSED(urls);
    Q_UNUSED(toTheme);
}

QFuture<void> AppModel::sortAll()
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> AppModel::sortAllFolders(const QList<FolderItem>& folders, bool includeLockedThemes, bool recordsUndo)
{
    Q_UNUSED(folders);
    Q_UNUSED(includeLockedThemes);
    Q_UNUSED(recordsUndo);
    return QtFuture::makeReadyFuture();
}

void AppModel::applySort(const ThemePlanResult& plan, bool includeLockedThemes, bool recordsUndo,
    bool changedMeanwhile, const FolderStore::Arrangement& before)
{
    Q_UNUSED(plan);
    Q_UNUSED(includeLockedThemes);
    Q_UNUSED(recordsUndo);
    Q_UNUSED(changedMeanwhile);
    Q_UNUSED(before);
}

SortReport AppModel::makeSortReport(const FolderStore::Arrangement& before, const FolderStore& after)
{
    SortReport report;
    report.before = before;
    report.version = after.arrangementVersion();
    return report;
}

std::optional<SortReport> AppModel::undoableSort() const
{
    if (m_lastSort && m_lastSort->version == m_store->arrangementVersion())
        return m_lastSort;
    return std::nullopt;
}

void AppModel::undoSort()
{
}

void AppModel::dismissSortReport()
{
    setLastSort(std::nullopt);
}

std::optional<QString> AppModel::contentsSummary(const FolderItem& folder) const
{
    Q_UNUSED(folder);
    return std::nullopt;
}

void AppModel::chooseCover(const QUuid& folderID)
{
    Q_UNUSED(folderID);
}

void AppModel::setCoverChoice(const std::optional<CoverChoice>& choice, const QUuid& folderID)
{
    Q_UNUSED(choice);
    Q_UNUSED(folderID);
}

void AppModel::createTheme(const std::optional<qint64>& column, const std::optional<QUuid>& moving)
{
    Q_UNUSED(column);
    Q_UNUSED(moving);
}

void AppModel::dropFoldersOnNewTheme(const QList<QUrl>& urls, qint64 column)
{
    Q_UNUSED(urls);
    Q_UNUSED(column);
}

void AppModel::chooseFoldersToAdd(const std::optional<QUuid>& toTheme)
{
    Q_UNUSED(toTheme);
}

void AppModel::renameTheme(const QUuid& themeID, const QString& name)
{
    Q_UNUSED(themeID);
    Q_UNUSED(name);
}

QFuture<void> AppModel::suggestAlias(const QUuid& folderID)
{
    Q_UNUSED(folderID);
    return QtFuture::makeReadyFuture();
}

void AppModel::acceptAliasSuggestion()
{
}

void AppModel::removeSuggestion(const FolderDiscovery::Candidate& candidate)
{
    Q_UNUSED(candidate);
}

QFuture<void> AppModel::finishOnboarding()
{
    return QtFuture::makeReadyFuture();
}

void AppModel::completeOnboarding()
{
}
