/*
 * Works out short labels for folders that share a display name. Paths are first reduced to one
 * entry each, then grouped by folded name, and groups of one are dropped. Within a group, the
 * ancestors of each folder are compared with those of every other, and the positions where they
 * first part become the label, while the nearest of the others become the rest.
 */
#include "library/Homonym.h"

#include "library/FolderLocation.h"
#include "platform/TextFold.h"

#include <QStringList>
#include <set>

QHash<QString, Homonym> Homonym::homonyms(const QList<std::pair<QString, QString>>& pathsAndNames)
{
    // Every path counts once, with the last name given for it.
    QHash<QString, QString> nameByPath;
    QStringList paths;
    for (const auto& [path, name] : pathsAndNames) {
        // The list keeps each path once; without it a path given twice would collide with itself.
        if (!nameByPath.contains(path))
            paths.append(path);
        nameByPath.insert(path, name);
    }

    QHash<QString, QStringList> groups;
    QStringList groupKeys;
    for (const QString& path : std::as_const(paths)) {
        const QString key = TextFold::foldComposed(nameByPath.value(path), TextFold::CaseAndDiacritics);
        auto it = groups.find(key);
        if (it == groups.end()) {
            groupKeys.append(key);
            it = groups.insert(key, {});
        }
        it->append(path);
    }

    QHash<QString, Homonym> result;
    for (const QString& key : std::as_const(groupKeys)) {
        const QStringList& group = groups[key];
        if (group.size() < 2)
            continue;
        QList<QStringList> ancestors;
        ancestors.reserve(group.size());
        // Filled in the order of the group, so index i means the same folder in both lists.
        for (const QString& path : group)
            ancestors.append(FolderLocation::cached(path).ancestors);

        for (qsizetype i = 0; i < group.size(); ++i) {
            const QStringList& a = ancestors.at(i);
            const qsizetype n = a.size();
            std::set<qsizetype> differing;
            for (qsizetype j = 0; j < group.size(); ++j) {
                if (j == i)
                    continue;
                const QStringList& b = ancestors.at(j);
                const qsizetype m = b.size();
                // Walk both lists from the nearest enclosing folder outwards to the first
                // difference; only a name this folder has there can tell it apart.
                for (qsizetype k = 1; k <= std::max(n, m); ++k) {
                    // For Home, A against Home, B the first step already differs and marks
                    // position 1, giving "A" with the rest "Home".
                    const bool hasA = k <= n;
                    const bool hasB = k <= m;
                    if (hasA && hasB && a.at(n - k) == b.at(m - k))
                        continue;
                    if (hasA)
                        differing.insert(n - k);
                    break;
                }
            }
            // For B against Home, B the shorter list runs out first and has nothing of its own to
            // show, so it gets no entry, while the longer one gets "Home".
            if (differing.empty())
                continue;

            QStringList difference;
            QStringList rest;
            for (qsizetype position = 0; position < n; ++position) {
                if (differing.count(position))
                    difference.append(a.at(position));
                else
                    rest.append(a.at(position));
            }
            // Ancestors run outermost first, so the two nearest are at the end.
            if (rest.size() > 2)
                rest = rest.mid(rest.size() - 2);
            result.insert(group.at(i),
                Homonym {
                    difference.join(QStringLiteral("\u2009\u203A\u2009")), rest.join(QStringLiteral(" \u203A ")) });
        }
    }
    return result;
}

size_t qHash(const Homonym& homonym, size_t seed)
{
    // Covers the same two strings as the equality operator, so equal values hash alike.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, homonym.difference);
    seed = combine(seed, homonym.rest);
    return seed;
}
