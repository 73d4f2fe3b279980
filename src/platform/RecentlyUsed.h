#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The desktop's record of recently used files (~/.local/share/recently-used.xbel, the XDG
// recent files list), read as plain data: only local file: entries are taken, and nothing
// in the file (its application command lines above all) is ever run.
namespace RecentlyUsed {

// One bookmark of the file.
struct Entry {
    QString path; // absolute, standardized; always valid UTF-8
    bool isDirectory = false; // recorded with the MIME type inode/directory
    QList<QDateTime> stamps; // when it was added, modified, visited and last used by each application
    int count = 0; // how often the applications opened it, summed

    QDateTime latest() const; // the newest stamp, or an invalid date when there is none
};

// What the record says about the use of one folder: the folder's own entries and those of
// the files directly inside it.
struct FolderUse {
    QString path;
    QList<QDateTime> days; // the latest use on each day it was used, newest first
    int useCount = 0; // the applications' counts, summed
    std::optional<QDateTime> lastUsed; // the newest use
};

// $XDG_DATA_HOME/recently-used.xbel.
QString defaultFile();

// The entries of the file, in file order; nothing when it is missing or is not well-formed.
QList<Entry> read(const QString& file = defaultFile());
QList<Entry> parse(const QByteArray& xml);

// The folders recorded as folders, newest first, each once, at most `max`.
QStringList recentFolders(const QList<Entry>& entries, int max = 20);

// The folders used within the last `windowDays` days (counted from the start of today),
// newest first, at most `max`. Uses older than the window are left out.
QList<FolderUse> folderUses(const QList<Entry>& entries, const QDateTime& now = QDateTime::currentDateTimeUtc(),
    int windowDays = 60, int max = 400);

} // namespace RecentlyUsed
