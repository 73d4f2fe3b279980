#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <utility>

// What tells apart folders whose names collide: the enclosing folders that differ from the
// others' ("Work" in A and in B → "A" and "B") and a short rest of the path.
struct Homonym {
    // The distinguishing enclosing folders, outermost first, joined by " › " with thin spaces.
    QString difference;
    // At most the two nearest remaining enclosing folders, outermost first, joined by " › ".
    QString rest;

    bool operator==(const Homonym&) const = default;

    // For pairs of (path, display name), an entry for every path whose name collides with
    // another path's name (ignoring case and diacritics) and that can be told apart from it.
    // Keys are the paths as given. Safe from any thread.
    static QHash<QString, Homonym> homonyms(const QList<std::pair<QString, QString>>& pathsAndNames);
};

size_t qHash(const Homonym& homonym, size_t seed = 0);
