#pragma once

#include "insights/ContentKind.h"

// What a folder's glyph draws. The kind strip is built from the folder's insight
// (FolderInsight::stripParts) and drawn in list order.
struct GlyphContents {
    // One part of the kind strip: a kind and its share of the folder's entries that are
    // not plain folders (0 … 1).
    struct StripPart {
        ContentKind kind = ContentKind::Other;
        double share = 0;
        bool operator==(const StripPart&) const = default;
    };
};
