#pragma once

#include "library/FolderStore.h"
#include "model/ModelState.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// What the last sort changed, for its banner and for undoing it.
struct SortReport {
    // The folders and themes as they stood before the sort.
    FolderStore::Arrangement before { {}, {} };
    // The store's arrangement version right after the sort; the sort can be undone while
    // the store is still at it.
    qint64 version = 0;
    // For every folder that changed theme, the name of the theme it left ("To sort" for none).
    QHash<QUuid, QString> movedFrom;
    QSet<QUuid> newThemeIDs;
    // Names of the themes the sort removed, in their old order.
    QStringList removedThemeNames;

    bool operator==(const SortReport& other) const;
};

// Sorting as the views see it: whether a sort runs, what the last one changed, and the
// folders that have just arrived. SortController alone writes it (its sorts, undo, and the
// highlights of folders added).
class SortState : public ModelState {
    Q_OBJECT
    Q_PROPERTY(bool isSorting READ isSorting NOTIFY isSortingChanged)
    Q_PROPERTY(std::optional<SortReport> lastSort READ lastSort NOTIFY lastSortChanged)
    Q_PROPERTY(QSet<QUuid> freshFolderIDs READ freshFolderIDs NOTIFY freshFolderIDsChanged)

public:
    using ModelState::ModelState;

    bool isSorting() const { return m_isSorting; }
    const std::optional<SortReport>& lastSort() const { return m_lastSort; }
    // Folders just added, highlighted for a moment.
    const QSet<QUuid>& freshFolderIDs() const { return m_freshFolderIDs; }
    // Sorts started and not yet applied; isSorting is true while there is one.
    int pendingSorts() const { return m_pendingSorts; }

signals:
    void isSortingChanged();
    void lastSortChanged();
    void freshFolderIDsChanged();

private:
    friend class SortController;
    // Tests stage states only the model writes through it (tests/support/ModelStaging.h).
    friend struct ModelStaging;
    bool setIsSorting(bool sorting) { return assign(m_isSorting, sorting, &SortState::isSortingChanged); }
    void setLastSort(const std::optional<SortReport>& report)
    {
        assign(m_lastSort, report, &SortState::lastSortChanged);
    }
    void setFreshFolderIDs(const QSet<QUuid>& ids) { assign(m_freshFolderIDs, ids, &SortState::freshFolderIDsChanged); }

    bool m_isSorting = false;
    std::optional<SortReport> m_lastSort;
    QSet<QUuid> m_freshFolderIDs;
    int m_pendingSorts = 0;
};

Q_DECLARE_METATYPE(SortReport)
