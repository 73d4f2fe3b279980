// Applying a sorting plan, and putting an earlier arrangement back to undo it.

#include "library/FolderStore.h"

#include <QHash>

void FolderStore::applyThemePlan(const ThemePlanResult& plan, bool includingLockedThemes)
{
    // Folders change in place as the plan goes, so that each step (and the column chosen
    // for a theme the plan creates) sees the moves made before it.
    bool foldersChangedHere = false;
    // Where each folder is (the first of an identifier held twice); the plan changes fields, not
    // places, and a sort of thousands must not search the library for each of them.
    QHash<QUuid, qsizetype> places;
    places.reserve(m_folders.size());
    for (qsizetype i = 0; i < m_folders.size(); ++i) {
        if (!places.contains(m_folders.at(i).id))
            places.insert(m_folders.at(i).id, i);
    }
    for (const ThemePlanResult::Proposal& proposal : plan.themes) {
        const std::optional<Theme> existing = theme(proposal.name);
        if (existing && existing->isLocked && !includingLockedThemes)
            continue; // the person's theme: left alone

        const Theme target = addTheme(proposal.name, proposal.symbol, proposal.tint, false);
        for (const QUuid& folderID : proposal.folderIDs) {
            const qsizetype index = places.value(folderID, -1);
            if (index < 0)
                continue;
            FolderItem& item = m_folders[index];
            // Hand placements stay: a folder placed by the person, or one in a locked theme.
            if (item.isThemeLockedByUser)
                continue;
            const std::optional<Theme> current = theme(item.themeID);
            if (current && current->isLocked)
                continue;
            if (item.themeID != target.id) {
                item.themeID = target.id;
                foldersChangedHere = true;
            }
        }
    }
    if (foldersChangedHere)
        emit foldersChanged();

    // Unlocked themes left without folders go, whether the plan named them or not.
    QSet<QUuid> used;
    for (const FolderItem& item : m_folders) {
        if (item.themeID)
            used.insert(*item.themeID);
    }
    QList<Theme> themes = m_themes;
    themes.removeIf([&used](const Theme& theme) { return !theme.isLocked && !used.contains(theme.id); });
    setThemes(themes);

    bumpArrangementVersion();
    scheduleSave();
}

void FolderStore::restore(const Arrangement& arrangement)
{
    setThemes(arrangement.themes());

    // A hand-edited library may hold one identifier several times. The n-th snapshot entry
    // with an identifier takes the n-th current folder with it (the first takes the first),
    // so every current folder comes back exactly once.
    QHash<QUuid, QList<qsizetype>> current;
    for (qsizetype i = 0; i < m_folders.size(); ++i)
        current[m_folders.at(i).id].append(i);
    QHash<QUuid, qsizetype> taken;
    QList<bool> used(m_folders.size(), false);

    QList<FolderItem> folders;
    folders.reserve(m_folders.size());
    for (const FolderItem& old : arrangement.folders()) {
        const auto found = current.constFind(old.id);
        if (found == current.cend())
            continue; // removed since the snapshot
        qsizetype& next = taken[old.id];
        if (next >= found->size())
            continue;
        const qsizetype index = found->at(next++);
        used[index] = true;
        FolderItem item = m_folders.at(index);
        item.themeID = old.themeID;
        item.isThemeLockedByUser = old.isThemeLockedByUser;
        folders.append(item);
    }
    // Folders added since the snapshot keep their place and theme, after the others.
    for (qsizetype i = 0; i < m_folders.size(); ++i) {
        if (!used.at(i))
            folders.append(m_folders.at(i));
    }
    setFolders(folders);
    bumpArrangementVersion();
    scheduleSave();
}
