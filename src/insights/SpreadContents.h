#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <functional>

// What the spread of a folder shows: its newest subfolders and files, with the counts of
// everything else, read from one listing of the folder.
struct SpreadContents {
    // Most subfolders and files kept; the files ranked by their last use are the newest
    // `rankedFiles` by their own dates.
    static constexpr int maxSubfolders = 12;
    static constexpr int maxFiles = 10;
    static constexpr int rankedFiles = 300;

    struct Subfolder {
        QUrl url;
        QString name;
        int itemCount = 0; // entries inside whose names do not begin with "."

        bool operator==(const Subfolder&) const = default;
    };

    struct File {
        QUrl url;
        QString name;
        // The date it was ranked by, in seconds since 2001-01-01 UTC (see InsightDate): the
        // later of its modification and arrival, or its last use when that is later still.
        double date = 0;
        bool isPicture = false; // a picture or a movie
        bool isMovie = false; // audiovisual and not audio only

        bool operator==(const File&) const = default;
    };

    QList<Subfolder> subfolders; // at most `maxSubfolders`, newest first
    QList<File> files; // at most `maxFiles`, newest first
    int folderCount = 0; // every non-hidden subfolder
    int fileCount = 0; // every other non-hidden entry (files, packages, unreadable entries)

    bool operator==(const SpreadContents&) const = default;

    bool isEmpty() const { return folderCount == 0 && fileCount == 0; }

    // Reads the folder (a local file URL). Blocking: call it off the GUI thread. Never
    // fails: a folder that cannot be listed gives empty contents with both counts 0.
    // Entries are only listed and stat'ed, never opened; a link is listed under its own
    // name and dates and is of the kind of what it points to. An entry whose name is not
    // UTF-8 is counted but not listed: no text, and so no URL, would name it. `isCancelled`,
    // when given, is asked between the steps, and a load that is no longer wanted stops early
    // (its result is then incomplete and is to be dropped).
    static SpreadContents load(const QUrl& folder, const std::function<bool()>& isCancelled = {});

    // The number of entries of the folder whose names do not begin with "."; 0 when the
    // folder cannot be listed.
    static int visibleItemCount(const QUrl& folder);
};

// One item of the spread that can take the keyboard focus: where it is drawn, in the
// plate's own coordinates (origin at its top-left corner, y downwards). Only the frames'
// positions relative to each other matter.
struct SpreadTarget {
    QUrl url;
    bool isFolder = false;
    QRectF frame;

    bool operator==(const SpreadTarget&) const = default;
};
