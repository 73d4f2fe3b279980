#pragma once

#include "insights/ContentKind.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// What a folder's glyph draws: papers of the newest files, how full the folder is, its cover,
// the kind strip, the count of new arrivals and the names of the newest subfolders (drawn
// instead of papers when there are any). Pictures compare by identity, not by pixels: a
// picture decoded once and shared compares equal to itself, a fresh decode does not.
struct GlyphContents {
    // One part of the kind strip: a kind and its share of the folder's entries that are
    // not plain folders (0 … 1).
    struct StripPart {
        ContentKind kind = ContentKind::Other;
        double share = 0;
        bool operator==(const StripPart&) const = default;
    };

    // One of the newest files.
    struct Paper {
        QImage image; // thumbnail or icon; null when none
        bool isPicture = false; // a picture or movie: its thumbnail fills the sheet
        bool isIcon = false; // the image is the file's icon, not its content

        bool operator==(const Paper& other) const
        {
            return sameImage(image, other.image) && isPicture == other.isPicture && isIcon == other.isIcon;
        }
    };

    QList<Paper> papers; // newest first
    double fullness = 0; // 0 … 1
    QImage cover; // null when none
    QList<StripPart> strip;
    qint64 newCount = 0;
    QStringList subfolders; // newest first

    bool operator==(const GlyphContents& other) const
    {
        // fullness compares exactly: a NaN is never equal.
        return papers == other.papers && fullness == other.fullness && sameImage(cover, other.cover)
            && strip == other.strip && newCount == other.newCount && subfolders == other.subfolders;
    }

    static bool sameImage(const QImage& a, const QImage& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return a.cacheKey() == b.cacheKey();
    }
};
