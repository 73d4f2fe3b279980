#pragma once

#include <QString>
#include <QStringList>

// What a kill could leave behind: the hidden partial copies of a drop and the temporaries of
// a save. Each is noted in a small journal in the state folder before it is made and struck
// once it is gone (published, renamed into place or removed). The next start removes exactly
// what the journal still names, and our own save temporaries beside our files; never anything
// else. Safe to use from any thread.
namespace LeftoverJournal {

// ~/.local/state/Cubbyhold/leftovers (follows XDG_STATE_HOME): records each ended by a NUL,
// "+" and an absolute path when the item is about to be made, "-" and the path once it is gone.
QString journalFile();

// Notes `path` (absolute) before it is made; false when the journal could not be written
// (a full disk): the work goes on, only a kill would then leave the item behind.
bool record(const QString& path);
// Strikes `path` from the journal.
void forget(const QString& path);

// Notes a path while it lives and strikes it when it ends, unless the item is still there
// (a partial copy that could not be removed): the next start removes it then.
class Entry {
public:
    explicit Entry(const QString& path);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // The item is gone (published under its real name): struck now, without a look.
    void gone();

private:
    QString m_path;
    bool m_struck = false;
};

// Holds the journal open while it lives (one drop of many items): each record is then one
// write, and a journal left naming nothing is removed once, when the last batch ends, not
// after every item.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

// Removes what the journal names, if it is still there and its name is one of ours (a
// partial copy, a save temporary), and every save temporary directly inside `folders`.
// Entries whose folder cannot be reached now (a disk not connected) stay for a later start.
// Returns the paths removed. Call it once at start, before anything of this run writes.
QStringList cleanUp(const QStringList& folders);

// cleanUp() with the folders the program writes to: its data, covers, thumbnails, state and
// autostart folders.
QStringList cleanUpAtStart();

} // namespace LeftoverJournal
