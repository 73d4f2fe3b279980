#pragma once

#include <QString>
#include <QStringList>

// Where a folder lives, in terms a person recognises: in the home folder, in iCloud Drive,
// on an external disk or elsewhere on the computer, with the display names of the folders
// above it. A plain value; computing one asks for the display name of every enclosing
// folder, so callers go through cached(), which keeps one location per path for the life
// of the process and may be called from any thread.
struct FolderLocation {
    enum class Place { Home, ICloud, Disk, Computer };

    Place place = Place::Computer;
    // Display names of the enclosing folders, outermost first, the folder itself excluded.
    // Inside the home folder or iCloud Drive the list starts with a label for the place.
    QStringList ancestors;
    QString name;
    // The folder is the top folder of an external volume.
    bool isDiskRoot = false;

    FolderLocation() = default;
    // The location of the folder at `path`, computed without the cache.
    explicit FolderLocation(const QString& path);

    // The location from the process-wide cache, computed and stored on a miss.
    static FolderLocation cached(const QString& path);

    // The location line shown under a folder: "Documents › Work", "a › … › c".
    QString pathLabel() const;
    // The nearest enclosing folder's name.
    QString parentLabel() const;

    // Display names of the folders strictly between `base` and `path`, outermost first
    // (for base /home/ann and path /home/ann/Documents/Work/Plans: Documents, Work).
    static QStringList ancestorNames(const QString& base, const QString& path);

    bool operator==(const FolderLocation&) const = default;
};

size_t qHash(const FolderLocation& location, size_t seed = 0);
