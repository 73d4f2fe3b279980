/*
 * Turns item counts and a room into a plan, the plan into a plate size, and both into positions.
 * Nothing is stored between calls. layout() first plans with practically unlimited height and
 * plans again only when the resulting plate fits neither above nor below the tile. The rect
 * functions work from counts alone, so callers must pass the drawers and columns of the same plan
 * that sized the plate.
 */
#include "tiles/SpreadPlan.h"

#include <algorithm>
#include <cmath>

namespace SpreadPlan {

namespace {

int ceilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

// A pitch includes the gap and the last column has none, so 3 columns give 3 * 94 + 2 * 6 = 294.
// Zero columns would give -6, so callers check for an empty grid first.
double gridWidth(int columns)
{
    return columns * cardSize.width() + (columns - 1) * (columnPitch - cardSize.width());
}

double gridHeight(int rows)
{
    return rows * cardSize.height() + (rows - 1) * (rowPitch - cardSize.height());
}

} // namespace

Plan plan(qsizetype subfolders, qsizetype fileCountLoaded, int folderCount, int fileCount, QSizeF room)
{
    const int n = int(std::max<qsizetype>(subfolders, 0));
    const int f = int(std::max<qsizetype>(fileCountLoaded, 0));
    // The footer's height is taken off even if no footer turns out to be needed, so hasMore cannot
    // change the room it was computed from.
    const double h = room.height() - reservedHeight;

    Plan result;
    if (n > 0) {
        // At least one drawer whenever there are subfolders, however low the room.
        const int k = int(std::trunc((h - drawerHeight) / drawerPitch)) + 1;
        // The front drawer takes 54 and each further one 31: h = 120 gives trunc(66 / 31) + 1 = 3.
        result.drawers = std::min(std::max(k, 1), n);
    }
    // A second row needs more files than one row holds and h of at least 296. The added 8 stands
    // for the gap the last row lacks: (296 + 8) / 152 = 2.
    const int columnLimit = n > 0 ? 4 : 5;
    // The row count is decided once; narrowing below only drops columns.
    const int rows = (f > columnLimit && int(std::trunc((h + 8) / rowPitch)) >= 2) ? 2 : 1;
    result.columns = std::min(ceilDiv(f, rows), columnLimit);
    result.files = std::min(result.columns * rows, f);

    const bool hasDrawers = result.drawers > 0;
    auto widthNeeded = [&](int c) {
        double width = 2 * padding + (hasDrawers ? drawerWidth : 0);
        if (std::min(c * rows, f) > 0)
            width += gridWidth(c) + (hasDrawers ? drawerGap : 0);
        return width;
    };
    // With drawers, 4 columns need 32 + 230 + 394 + 22 = 678 and 3 need 578, so a room 600 wide
    // drops 8 files in two rows to 6. One column stays even if it is too wide.
    while (result.columns > 1 && room.width() < widthNeeded(result.columns)) {
        result.columns -= 1;
        result.files = std::min(result.columns * rows, f);
    }
    // Compared with the folder's totals, not the loaded counts, and in 64 bits so that the sums
    // cannot overflow.
    result.hasMore = qint64(result.drawers) + result.files < qint64(folderCount) + fileCount;
    return result;
}

Plan plan(const SpreadContents& contents, QSizeF room)
{
    return plan(contents.subfolders.size(), contents.files.size(), contents.folderCount, contents.fileCount, room);
}

QSizeF size(int drawers, int columns, int files, bool hasMore)
{
    double drawerPartWidth = 0;
    double drawerPartHeight = 0;
    if (drawers > 0) {
        drawerPartWidth = drawerWidth;
        drawerPartHeight = (drawers - 1) * drawerPitch + drawerHeight;
    }
    double filePartWidth = 0;
    double filePartHeight = 0;
    if (files > 0 && columns > 0) {
        // The plan does not carry its row count, so it is recovered here: 7 files in 4 columns
        // make 2 rows.
        const int rows = ceilDiv(files, columns);
        filePartWidth = gridWidth(columns) + (drawers > 0 ? drawerGap : 0);
        filePartHeight = gridHeight(rows);
    }
    const double width = drawerPartWidth + filePartWidth + 2 * padding;
    const double height = std::max(drawerPartHeight, filePartHeight) + 2 * padding + (hasMore ? footerHeight : 0);
    return QSizeF(width, height);
}

Layout layout(const QRectF& tile, QSizeF bounds, const SpreadContents& contents)
{
    const double W = bounds.width();
    const double H = bounds.height();
    const QRectF mouth(
        tile.center().x() - mouthSize.width() / 2, tile.top() + mouthTop, mouthSize.width(), mouthSize.height());
    const QPointF mouthPoint(mouth.center().x(), mouth.top() + mouthDepth);

    Plan chosen = plan(contents, QSizeF(W - 2 * margin, unboundedHeight));
    QSizeF plate = size(chosen);
    // 2 between plate and glyph plus the margin of 8, matching the y computed below.
    const double roomAbove = mouth.top() - 10;
    // The plate starts 4 inside the tile and ends 8 before the panel's edge: (H - 8) -
    // (tile.bottom() - 4).
    const double roomBelow = H - 4 - tile.bottom();
    bool isAbove;
    if (plate.height() <= roomAbove) {
        isAbove = true;
    } else if (plate.height() <= roomBelow) {
        isAbove = false;
    } else {
        isAbove = roomAbove >= roomBelow;
        // A plan keeps at least one drawer or row of cards, so the plate may still exceed this
        // room; the clamps on y then keep its top at the margin.
        chosen = plan(contents, QSizeF(W - 2 * margin, isAbove ? roomAbove : roomBelow));
    }
    plate = size(chosen);

    double y;
    if (isAbove)
        y = std::max(mouth.top() - 2 - plate.height(), margin);
    else // overlapping the tile's bottom edge by 4 unless the panel's margin pushes it up
        y = std::max(std::min(H - margin - plate.height(), tile.bottom() - 4), margin);
    // Centred on the glyph, 8 from both edges; the left edge wins in a narrow panel.
    const double x = std::min(
        std::max(mouth.center().x() - plate.width() / 2, margin), std::max(W - margin - plate.width(), margin));

    Layout result;
    result.drawers = chosen.drawers;
    result.columns = chosen.columns;
    result.files = chosen.files;
    result.hasMore = chosen.hasMore;
    result.origin = QPointF(x, y);
    result.size = plate;
    result.mouth = mouth;
    result.mouthPoint = mouthPoint;
    result.isAbove = isAbove;
    return result;
}

QRectF drawerRect(int i, int drawers)
{
    return QRectF(padding, padding + (drawers - 1 - i) * drawerPitch, drawerWidth, drawerHeight);
}

// With drawers and 3 columns, card 4 is in column 1 of row 1, at x = 268 + 100 and y = 16 + 152.
// Zero columns count as one to avoid dividing by zero.
QRectF cardRect(int k, int drawers, int columns)
{
    const int c = std::max(columns, 1);
    const double x0 = drawers > 0 ? padding + drawerWidth + drawerGap : padding;
    return QRectF(QPointF(x0 + (k % c) * columnPitch, padding + (k / c) * rowPitch), cardSize);
}

QRectF footerRect(QSizeF plateSize)
{
    // Its row ends 4 above the plate's bottom edge.
    return QRectF(0, plateSize.height() - 19 - footerHeight / 2, plateSize.width(), footerHeight);
}

int moreCount(const SpreadContents& contents, const Plan& plan)
{
    return std::max(0, contents.folderCount + contents.fileCount - plan.drawers - plan.files);
}

QList<SpreadTarget> spreadTargets(const QList<SpreadContents::Subfolder>& subfolders,
    const QList<SpreadContents::File>& files, int drawers, int columns, int shownFiles)
{
    // The counts may exceed the lists passed in, so both are clamped before indexing.
    const int shownDrawers = std::clamp(drawers, 0, int(subfolders.size()));
    const int shownCards = std::clamp(shownFiles, 0, int(files.size()));
    QList<SpreadTarget> targets;
    targets.reserve(shownDrawers + shownCards);
    // k runs from the top while the list starts with the front drawer, hence the reversed index:
    // of 3 drawers, k = 0 is subfolder 2.
    for (int k = 0; k < shownDrawers; ++k) {
        const bool isFront = k == shownDrawers - 1;
        const QRectF frame(padding, padding + k * drawerPitch, drawerWidth, isFront ? drawerHeight : drawerPitch);
        targets.append(SpreadTarget { subfolders.at(shownDrawers - 1 - k).url, true, frame });
    }
    // Card positions follow the plan's drawer count, as the view draws them.
    for (int i = 0; i < shownCards; ++i)
        targets.append(SpreadTarget { files.at(i).url, false, cardRect(i, drawers, columns) });
    return targets;
}

} // namespace SpreadPlan
