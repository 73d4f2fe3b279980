/*
 * Works out which of four places a path belongs to and collects the display names of the folders
 * above it, from which the two label methods build their text. The constructor does the work and
 * cached() wraps it with a process-wide table. Both standardise the path first, so different
 * spellings that standardise alike share one entry.
 */
#include "library/FolderLocation.h"

#include "platform/Files.h"
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <mutex>

namespace {

const QString separator = QStringLiteral(" \u203A ");

QString iCloudDrivePath(const QString& home)
{
    return home + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
}

bool startsWithFolder(const QString& path, const QString& folder)
{
    // The slash test keeps /home/anna from counting as inside /home/ann. The length test asks for
    // something after the slash, so a folder is not inside itself.
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

struct LocationCache {
    std::mutex mutex;
    QHash<QString, FolderLocation> entries;
};

LocationCache& locationCache()
{
    // A local static is built on first use, and the language makes that safe when several threads
    // arrive at once.
    static LocationCache cache;
    return cache;
}

} // namespace

FolderLocation::FolderLocation(const QString& path)
{
    const QString p = Files::standardizedPath(path);

    // External disks are recognised by their path alone, so that a folder keeps its
    // place while the disk is away.
    if (const auto root = Volumes::volumeRoot(p)) {
        // With root /Volumes/Work and path /Volumes/Work/A/B the pieces are Work, A, B: the name
        // is B and the ancestors are Work, A. For the root itself only Work is there to take,
        // which leaves no ancestors and marks the disk's top folder.
        QStringList pieces { Files::lastPathComponent(*root) };
        pieces += p.mid(root->size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        place = Place::Disk;
        name = pieces.takeLast();
        ancestors = pieces;
        isDiskRoot = ancestors.isEmpty();
        return;
    }

    name = Files::displayName(p);
    const QString home = QDir::homePath();
    const QString iCloud = iCloudDrivePath(home);
    // iCloud Drive lies inside the home folder, so it has to be tested first or its folders would
    // be placed under Home.
    if (p == iCloud) {
        place = Place::ICloud;
        name = QStringLiteral("iCloud Drive");
    } else if (startsWithFolder(p, iCloud)) {
        place = Place::ICloud;
        ancestors = QStringList { QStringLiteral("iCloud Drive") } + ancestorNames(iCloud, p);
    } else if (startsWithFolder(p, home)) {
        place = Place::Home;
        ancestors = QStringList { QCoreApplication::translate("FolderLocation", "Home") } + ancestorNames(home, p);
    } else {
        // The home folder itself lands here too, with its parent as the only ancestor.
        place = Place::Computer;
        ancestors = ancestorNames(QString(), p);
    }
}

FolderLocation FolderLocation::cached(const QString& path)
{
    const QString key = Files::standardizedPath(path);
    LocationCache& cache = locationCache();
    {
        std::lock_guard lock(cache.mutex);
        // The entry is copied out while the lock is held, since another thread's insert may move
        // the table's contents.
        const auto it = cache.entries.constFind(key);
        if (it != cache.entries.cend())
            return *it;
    }
    // Computed outside the lock: two threads missing on one path both compute the same value.
    FolderLocation location(key);
    std::lock_guard lock(cache.mutex);
    cache.entries.insert(key, location);
    return location;
}

QString FolderLocation::pathLabel() const
{
    if (isDiskRoot)
        return QCoreApplication::translate("FolderLocation", "External disk");
    QStringList names = ancestors;
    // A folder directly in the home folder keeps "Home"; deeper ones show their own parents.
    if (place == Place::Home && names.size() >= 2)
        names.removeFirst();
    if (names.size() <= 2)
        return names.join(separator);
    // Longer lists keep only their ends: A, B, C reads "A › … › C". In iCloud Drive or on a disk,
    // the first name is the place's own label.
    return names.first() + QStringLiteral(" \u203A \u2026 \u203A ") + names.last();
}

QString FolderLocation::parentLabel() const
{
    if (isDiskRoot)
        return QCoreApplication::translate("FolderLocation", "External disk");
    return ancestors.isEmpty() ? QString() : ancestors.last();
}

QStringList FolderLocation::ancestorNames(const QString& base, const QString& path)
{
    // `base` is cut off by length alone, so it has to be a leading part of `path`. An empty base
    // starts at the root: /usr/local/bin gives the names of /usr and /usr/local.
    const QStringList pieces = path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList names;
    if (pieces.size() < 2)
        return names;
    names.reserve(pieces.size() - 1);
    QString current = base;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        // Display names are looked up by full path, so the path is rebuilt one folder at a time;
        // the loop stops before the last piece, the folder itself.
        current += QLatin1Char('/') + pieces.at(i);
        names.append(Files::displayName(current));
    }
    return names;
}

size_t qHash(const FolderLocation& location, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // These are the same four fields equality compares, so equal locations hash alike.
    seed = combine(seed, int(location.place));
    seed = combine(seed, location.ancestors);
    seed = combine(seed, location.name);
    seed = combine(seed, location.isDiskRoot);
    return seed;
}
