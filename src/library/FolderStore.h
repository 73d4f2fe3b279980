#pragma once

#include "library/FolderItem.h"
#include "library/Theme.h"
#include "library/ThemePlanResult.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QFuture>
#include <QThreadPool>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one owner of the library: the kept folders, the themes, the dismissed suggestions
// and the onboarding flag, kept in memory and in the library file. Lives on the GUI
// thread. Every change schedules one debounced save; only quitting saves at once.
class FolderStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<FolderItem> folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(QList<Theme> themes READ themes NOTIFY themesChanged)
    Q_PROPERTY(QSet<QString> dismissedSuggestionPaths READ dismissedSuggestionPaths NOTIFY
                   dismissedSuggestionPathsChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY
                   hasCompletedOnboardingChanged)
    Q_PROPERTY(qint64 arrangementVersion READ arrangementVersion NOTIFY arrangementVersionChanged)
    Q_PROPERTY(QSet<QString> disconnectedDisks READ disconnectedDisks NOTIFY disconnectedDisksChanged)
    Q_PROPERTY(QSet<QUuid> missingFolderIDs READ missingFolderIDs NOTIFY missingFolderIDsChanged)
    Q_PROPERTY(qint64 columnCount READ columnCount WRITE setColumnCount NOTIFY columnCountChanged)

public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{400};

    // ~/.local/share/Cubbyhold/library.json
    static QString defaultFileURL();

    // Reads the library file at once. The debounced save waits on `scheduler` (the real clock
    // when none is given).
    explicit FolderStore(const QString& fileURL, QObject* parent = nullptr,
                         std::chrono::milliseconds saveDelay = defaultSaveDelay,
                         std::shared_ptr<Scheduler> scheduler = nullptr);
    ~FolderStore() override;

    QString fileURL() const { return m_fileURL; }

    const QList<FolderItem>& folders() const { return m_folders; }
    const QList<Theme>& themes() const { return m_themes; }
    const QSet<QString>& dismissedSuggestionPaths() const { return m_dismissedSuggestionPaths; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    qint64 arrangementVersion() const { return m_arrangementVersion; }
    const QSet<QString>& disconnectedDisks() const { return m_disconnectedDisks; }
    const QSet<QUuid>& missingFolderIDs() const { return m_missingFolderIDs; }
    qint64 columnCount() const { return m_columnCount; }

    void setFolders(const QList<FolderItem>& folders);
    void setThemes(const QList<Theme>& themes);
    void setDismissedSuggestionPaths(const QSet<QString>& paths);
    void setHasCompletedOnboarding(bool done);
    void setDisconnectedDisks(const QSet<QString>& disks);
    void setMissingFolderIDs(const QSet<QUuid>& ids);
    // Never below 1; a real change re-places the themes in the columns.
    void setColumnCount(qint64 count);

    // Whether the library file was read cleanly at start (or did not exist). When it
    // was not, the file is kept as it is for this run and nothing may prune data that
    // refers to the library (custom covers).
    bool loadedCleanly() const { return m_loadedCleanly; }

    // Writes the library file now (after any write still under way on the worker).
    void save();
    // Asks for a save after the debounce delay, replacing any save already asked for. A
    // library of more than `foldersWrittenAtOnce` folders is then written on a worker
    // (10,000 folders take a fifth of a second to write): `saved` comes once it is written.
    void scheduleSave();
    static constexpr qsizetype foldersWrittenAtOnce = 1000;
    bool hasPendingSave() const { return m_saveTask.isPending(); }

    // The first kept folder with this identifier.
    std::optional<FolderItem> folder(const QUuid& id) const;

    // ---- Folder, theme and plan operations ----
    // (see FolderStore_Folders.cpp, FolderStore_Themes.cpp, FolderStore_Plan.cpp)
    //
    // Arrangement changes add 1 to arrangementVersion once per call; a folder's own fields,
    // removing a folder and dismissing a suggestion do not. Every change schedules the
    // debounced save. An identifier that names nothing makes a change do nothing, except
    // removeFolder (still saves) and deleteTheme (still counts and saves). Where the library
    // holds an identifier twice (a hand-edited file), lookups and changes take the first entry;
    // removing takes every one, and restore() keeps every one.

    // A snapshot of the arrangement, kept to undo a sort.
    class Arrangement {
    public:
        Arrangement(const QList<FolderItem>& folders, const QList<Theme>& themes)
            : m_folders(folders)
            , m_themes(themes)
        {
        }
        const QList<FolderItem>& folders() const { return m_folders; }
        const QList<Theme>& themes() const { return m_themes; }

    private:
        QList<FolderItem> m_folders;
        QList<Theme> m_themes;
    };

    // Lookups. The inbox identifier stands for every folder without an existing theme.
    QList<FolderItem> unsortedFolders() const;
    QList<FolderItem> folders(const QUuid& inTheme) const;
    std::optional<Theme> theme(const std::optional<QUuid>& id) const;
    // The first theme in array order whose name matches ignoring case and diacritics.
    std::optional<Theme> theme(const QString& named) const;
    // The first folder stored under the standardized form of `path`.
    std::optional<FolderItem> folder(const QString& atPath) const;
    // Ascending order; themes with equal order keep their array order.
    QList<Theme> sortedThemes() const;
    // The themes shown in column `column`, in display order.
    QList<Theme> themes(qint64 inColumn) const;
    // The column whose cards are estimated to be the shortest (lowest index on a tie).
    qint64 emptiestColumn(bool countingInbox) const;

    // Folders. Only existing directories that are not packages and not kept yet are added,
    // however many, in one change.
    QList<FolderItem> addFolders(const QStringList& paths, const std::optional<QUuid>& toTheme = std::nullopt);
    // The paths (standardized) that no folder kept has, in their order: those the disk is to be
    // asked about.
    QStringList unknownPaths(const QStringList& paths) const;
    // The two halves of addFolders, for a batch too large to check on the GUI thread: the
    // records of the paths that are directories and not packages (the disk is read, the store
    // is not: any thread), then those not kept by the time they come, kept in one change.
    static QList<FolderItem> checkFolders(const QStringList& paths, const std::optional<QUuid>& toTheme);
    QList<FolderItem> keepFolders(const QList<FolderItem>& checked);
    // No theme, or the inbox identifier, sends the folder to the inbox and clears its lock.
    void moveFolderToTheme(const QUuid& id, const std::optional<QUuid>& themeID);
    // The same for several folders at once, in the order given: one change and one save.
    void moveFoldersToTheme(const QList<QUuid>& ids, const std::optional<QUuid>& themeID);
    void moveFolderBefore(const QUuid& id, const QUuid& targetID);
    void updateFolder(const QUuid& id, const std::function<void(FolderItem&)>& change);
    void recordVisit(const QUuid& id, const QDateTime& now = QDateTime::currentDateTimeUtc());
    void removeFolder(const QUuid& id);
    void dismissSuggestion(const QString& path);
    void resetLibrary();

    // Themes.
    Theme addTheme(const QString& name, const QString& symbol, ThemeTint tint, bool isLocked,
                   const std::optional<qint64>& column = std::nullopt);
    Theme addNewTheme(const std::optional<qint64>& column = std::nullopt);
    void renameTheme(const QUuid& id, const QString& to);
    void updateTheme(const QUuid& id, const std::function<void(Theme&)>& change);
    void setThemeLocked(const QUuid& id, bool locked);
    void deleteTheme(const QUuid& id);
    void moveTheme(const QUuid& id, const QUuid& before);
    void moveTheme(const QUuid& id, qint64 toColumn);
    void renumberThemes(const QList<Theme>& themes);
    // Gives every theme without a column one; themes with a column keep it.
    void placeThemesInColumns();

    // Sorting and its undo.
    void applyThemePlan(const ThemePlanResult& plan, bool includingLockedThemes);
    void restore(const Arrangement& arrangement);

    // ---- Reachability ----
    // (see FolderStore_Reachability.cpp)

    // What one check found out about one folder.
    struct DiskResult {
        QUuid id;
        std::optional<QString> newPath;       // where the bookmark now leads, when that is elsewhere
        std::optional<QByteArray> newBookmark; // made again because the old one was stale
        bool isMissing = false;
        std::optional<QString> disconnectedDisk; // the absent volume the missing folder lives on
    };

    // Checks every kept folder off the GUI thread and applies what it found on it: moved
    // folders get their new path, stale bookmarks are made again, and `missingFolderIDs`
    // and `disconnectedDisks` are rebuilt. The future finishes once the results are
    // applied (or dropped, when a newer check has already applied its own).
    QFuture<void> refreshDiskStatus();
    // Checks the folders one after another; touches only the records and the disk.
    static QList<DiskResult> resolveDisks(const QList<FolderItem>& folders);
    static DiskResult resolveDisk(const FolderItem& folder);

    // Called on the worker thread when a check has examined the disk, before its results
    // go back to the GUI thread; tests use it to hold a check back.
    void setDiskCheckHook(std::function<void(quint64 check)> hook);

signals:
    void foldersChanged();
    void themesChanged();
    void dismissedSuggestionPathsChanged();
    void hasCompletedOnboardingChanged();
    void arrangementVersionChanged();
    void disconnectedDisksChanged();
    void missingFolderIDsChanged();
    void columnCountChanged();
    // Every request for a debounced save, and every write of the file.
    void saveScheduled();
    void saved();

private:
    // What a save writes, taken on the GUI thread (the lists are shared, not copied).
    struct Contents {
        QList<FolderItem> folders;
        QList<Theme> themes;
        QSet<QString> dismissedSuggestionPaths;
        bool hasCompletedOnboarding = false;
    };
    void load();
    // The debounced save: now, or on the worker for a large library.
    void saveWhenDue();
    // Writes `contents` to `file`, on any thread; false (and logged) when it could not.
    static bool write(const Contents& contents, const QString& file, std::atomic<std::size_t>& lastSize);
    void bumpArrangementVersion();
    // Index of the first folder or theme with this identifier, or -1.
    qsizetype folderIndex(const QUuid& id) const;
    qsizetype themeIndex(const QUuid& id) const;
    // Indexes into m_themes in display order (stable by order).
    QList<qsizetype> sortedThemeIndexes() const;
    // The themes in display order, leaving out the one at `skipped`.
    QList<Theme> sortedThemesExcept(qsizetype skipped) const;
    // A column read from a theme or asked for, brought into the columns that exist.
    qint64 clampedColumn(qint64 column) const;
    qint64 nextThemeOrder() const;
    void applyDiskResults(quint64 check, const QList<DiskResult>& results);

    QList<FolderItem> m_folders;
    QList<Theme> m_themes;
    QSet<QString> m_dismissedSuggestionPaths;
    bool m_hasCompletedOnboarding = false;
    qint64 m_arrangementVersion = 0;
    QSet<QString> m_disconnectedDisks;
    QSet<QUuid> m_missingFolderIDs;
    qint64 m_columnCount = 3;

    QString m_fileURL;
    std::chrono::milliseconds m_saveDelay;
    std::shared_ptr<Scheduler> m_scheduler;
    ScheduledTask m_saveTask;
    bool m_loadedCleanly = true;
    // Set when the file exists but could not be read or set aside: it must not be
    // replaced during this run.
    bool m_saveBlocked = false;
    QString m_saveBlockedReason;
    // In bytes, to make room for the next save at once; written by the worker too.
    std::atomic<std::size_t> m_lastSaveSize = 0;

    // Checks are numbered as they start; results older than those applied last are dropped.
    quint64 m_lastStartedDiskCheck = 0;
    quint64 m_lastAppliedDiskCheck = 0;
    std::shared_ptr<std::function<void(quint64)>> m_diskCheckHook;

    // One thread, so that writes land in the order they were asked for; made at the first
    // save that needs it. Last member: it is finished before anything else goes.
    std::unique_ptr<QThreadPool> m_writer;
};
