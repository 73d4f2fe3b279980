#pragma once

#include "insights/ContentKind.h"
#include "insights/GlyphContents.h"
#include "platform/ImageScore.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The summary of one kept folder's direct contents as its last scan found them. Dates
// are seconds since 2001-01-01 UTC (see InsightDate.h). Only the scan builds records.
struct FolderInsight {
    // Entries directly in the folder, hidden entries not counted.
    qint64 itemCount = 0;
    // Entries of each kind; a kind that occurs nowhere has no entry.
    QMap<ContentKind, qint64> kinds;
    // Arrival dates of the entries, newest first, at most 99.
    QList<double> arrivals;
    // Full paths of the newest files (entries that are not plain folders), newest first; at most 3.
    QStringList recentFiles;
    // Names of the newest subfolders, newest first; at most 3. Absent in records of older versions.
    std::optional<QStringList> recentFolders;
    // Full path of the picture suggested as the folder's cover.
    std::optional<QString> suggestedCover;
    // The folder's own modification date when it was scanned; absent when it could not be read.
    std::optional<double> folderModified;
    // Record version; absent in records of older versions.
    std::optional<qint64> version;

    static constexpr qint64 currentVersion = 3;
    static constexpr qsizetype maxArrivals = 99;
    static constexpr qsizetype recentCount = 3;
    // Arrivals within this many seconds before now can count as new.
    static constexpr double newWindow = 1209600; // 14 days

    bool operator==(const FolderInsight&) const = default;

    // The kind strip: at most four kinds of at least 6 % of the entries that are not
    // plain folders, largest first, then one part for everything else.
    QList<GlyphContents::StripPart> stripParts() const;

    // How many arrivals are later than both `since` and 14 days before `now`.
    qint64 arrivalCount(double since, double now) const;

    QJsonObject toJson() const;
    // Throws Json::Error when a required key is missing, a value has the wrong type or
    // "kinds" names an unknown kind.
    static FolderInsight fromJson(const QJsonObject& object);

    // ---- The folder scan (FolderInsight_Scan.cpp) ----

    // Looks once at the folder's direct entries and builds its record, cover choice
    // included. None when the folder cannot be listed. Blocking: run it off the GUI
    // thread. Pictures are judged by `scorer` (the real one when empty).
    static std::optional<FolderInsight> scan(const QString& folderPath, const ImageScorer& scorer = {});

    // What the scan finds before it chooses a cover: the record without
    // `suggestedCover`, the folder's pictures newest first and the number of files.
    struct Contents;
    static std::optional<Contents> scanContents(const QString& folderPath);

    // The picture to suggest as the folder's cover: one with a cover name, else the
    // largest PNG of an application icon set below the folder, else the best-looking of
    // the newest pictures that are not screenshots. `pictures` are newest first.
    static std::optional<QString> suggestCover(
        const QString& folderPath, const QStringList& pictures, qsizetype fileCount, const ImageScorer& scorer = {});

    // The largest PNG in an "AppIcon.appiconset" folder somewhere below the folder
    // (bounded search: 3000 entries, 5 levels, no packages, hidden or build folders).
    static std::optional<QString> appIconPath(const QString& folderPath);
};

struct FolderInsight::Contents {
    FolderInsight insight;
    QStringList pictures;
    qsizetype fileCount = 0;
};

size_t qHash(const FolderInsight& insight, size_t seed = 0);
