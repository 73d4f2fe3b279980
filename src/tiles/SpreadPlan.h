#pragma once

#include "insights/SpreadContents.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The geometry of a spread: how many drawers, file columns and files of the loaded
// contents fit, the plate's size, where it stands beside its tile, and where each item
// lies on it. Pure arithmetic in points; the plate's own coordinates have their origin at
// its top-left corner, y downwards.
namespace SpreadPlan {

// Plate geometry.
constexpr double padding = 16;
constexpr double drawerWidth = 230;
constexpr double drawerPitch = 31; // each drawer behind the front one shows a strip this high
constexpr double drawerHeight = 54; // the front drawer
constexpr double drawerGap = 22; // between the drawer column and the file grid
constexpr QSizeF cardSize { 94, 144 };
constexpr double columnPitch = 100;
constexpr double rowPitch = 152;
constexpr double footerHeight = 30;
constexpr double margin = 8; // to the panel's edges
constexpr QSizeF mouthSize { 62, 52 }; // the folder glyph inside the tile
constexpr double mouthTop = 8; // below the tile's top
constexpr double mouthDepth = 0.4 * 52; // the mouth point below the glyph's top
// Height always reserved when planning: the padding and a footer row.
constexpr double reservedHeight = 2 * padding + footerHeight;
// The room a plan may take in height when nothing bounds it.
constexpr double unboundedHeight = 10000;

struct Plan {
    int drawers = 0; // subfolder drawers shown
    int columns = 0; // file columns
    int files = 0; // files shown
    bool hasMore = false; // a footer row is needed

    bool operator==(const Plan&) const = default;
};

struct Layout {
    int drawers = 0;
    int columns = 0;
    int files = 0;
    bool hasMore = false;
    QPointF origin; // the plate's top-left corner in the panel's coordinates
    QSizeF size; // the plate's size
    QRectF mouth; // the folder glyph inside the tile, in the panel's coordinates
    QPointF mouthPoint; // where items leave the folder, in the panel's coordinates
    bool isAbove = false; // the plate stands above the tile

    Plan plan() const { return Plan { drawers, columns, files, hasMore }; }
    QRectF plateRect() const { return QRectF(origin, size); }
    bool operator==(const Layout&) const = default;
};

// How much of the loaded subfolders and files fits in `room` (width, height), with the
// folder's totals deciding whether a footer is needed.
Plan plan(qsizetype subfolders, qsizetype files, int folderCount, int fileCount, QSizeF room);
Plan plan(const SpreadContents& contents, QSizeF room);

// The plate's size for a plan.
QSizeF size(int drawers, int columns, int files, bool hasMore);
inline QSizeF size(const Plan& plan)
{
    return size(plan.drawers, plan.columns, plan.files, plan.hasMore);
}

// The plan and the plate's place for a tile (`tile`, in the panel's coordinates) in a panel
// of size `bounds`: above the tile when it fits there, else below, else on the side with
// more room (above on a tie) planned again for that room; centred on the glyph and kept 8
// from the panel's edges.
Layout layout(const QRectF& tile, QSizeF bounds, const SpreadContents& contents);

// Where drawer i (0 the newest subfolder) lies on the plate among `drawers`: the newest
// is the bottom, front drawer and each older one stands a pitch higher.
QRectF drawerRect(int i, int drawers);
// Where file card k (0 the newest file) lies on the plate: row by row, left to right.
QRectF cardRect(int k, int drawers, int columns);
// The footer row of a plate of `plateSize` (when the plan has one).
QRectF footerRect(QSizeF plateSize);
// The number the footer gives: the folder's items that the plate does not show.
int moreCount(const SpreadContents& contents, const Plan& plan);

// The keyboard targets of the shown items, in plate coordinates: the drawers top to
// bottom (the front drawer, the newest subfolder, last and full height; the ones behind it
// as tall as the strip they show), then the files row by row.
QList<SpreadTarget> spreadTargets(const QList<SpreadContents::Subfolder>& subfolders,
    const QList<SpreadContents::File>& files, int drawers, int columns, int shownFiles);

} // namespace SpreadPlan
