/*
 * Arranges tiles in a grid whose column count follows from the width. columns() settles the count
 * and tile width, rowHeights() groups heights into rows, and place() or slotRect() turns both into
 * rectangles; size queries and setGeometry() share this arithmetic, so the height asked for
 * matches the rows laid out. After setSlots() the uniform grid replaces measuring the tiles.
 * m_items and m_slots run in parallel, so an item and its place are added and removed together.
 */
#include "tiles/TileFlowLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

qreal sanitized(qreal value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

// A minimum tile width may be infinite (no tile ever fits: one column); NaN and negatives are 0.
qreal sanitizedMinimum(qreal value)
{
    // NaN fails the comparison and becomes 0, while infinity passes.
    return value > 0 ? value : 0;
}

// Column counts beyond this are no real layout; it keeps the conversion to int defined.
constexpr double kMostColumns = 100000;

} // namespace

TileFlowLayout::TileFlowLayout(qreal minTileWidth, qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_minTileWidth(sanitizedMinimum(minTileWidth))
    , m_spacing(sanitized(spacing))
{
    // Without this the margins would come from the widget style.
    setContentsMargins(0, 0, 0, 0);
}

TileFlowLayout::~TileFlowLayout()
{
    // The layout owns its items; deleting a widget's item leaves the widget itself to its parent.
    qDeleteAll(m_items);
}

TileFlowLayout::Columns TileFlowLayout::columns(
    qreal minTileWidth, qreal spacing, std::optional<qreal> availableWidth, int count)
{
    const qreal m = sanitizedMinimum(minTileWidth);
    const qreal s = sanitized(spacing);
    qreal w;
    if (availableWidth && std::isfinite(*availableWidth)) {
        w = std::max<qreal>(0, *availableWidth);
    } else {
        const int k = std::max(count, 1);
        // The natural width: five tiles of 84 with gaps of 2 need 4 * 2 + 5 * 84 = 428. An
        // infinite minimum gives no usable sum and falls back to 0.
        w = (k - 1) * s + m * k;
        if (!std::isfinite(w))
            w = 0;
    }
    double c = 1;
    if (m + s > 0) {
        // n tiles need n * m + (n - 1) * s, so one spacing is added to the width to pair every
        // tile with a gap. A width of 300 with m = 84 and s = 2 gives 302 / 86 = 3.5, so 3
        // columns. An infinite minimum gives 0, raised to 1.
        const double fit = std::floor((w + s) / (m + s));
        c = std::isfinite(fit) ? std::clamp(fit, 1.0, kMostColumns) : 1.0;
    } else {
        // Tiles of no width and no gaps: everything fits in one row.
        c = std::clamp(double(std::max(count, 1)), 1.0, kMostColumns);
    }
    const int columns = int(c);
    // What the gaps leave is shared out: (300 - 4) / 3 = 98.67. A single column takes the whole
    // width, even one below the minimum.
    const qreal tile = std::max<qreal>(0, (w - s * (columns - 1)) / columns);
    return { columns, tile, w };
}

QList<qreal> TileFlowLayout::rowHeights(const QList<qreal>& tileHeights, int columns)
{
    QList<qreal> rows;
    columns = std::max(columns, 1);
    for (qsizetype i = 0; i < tileHeights.size(); ++i) {
        const qreal h = std::isfinite(tileHeights[i]) ? std::max<qreal>(0, tileHeights[i]) : 0;
        // The first tile of a row opens it and the rest can only raise it: heights 10, 30, 20 in
        // two columns give rows of 30 and 20.
        if (i % columns == 0)
            rows.append(h);
        else
            rows.last() = std::max(rows.last(), h);
    }
    return rows;
}

qreal TileFlowLayout::totalHeight(const QList<qreal>& rowHeights, qreal spacing)
{
    if (rowHeights.isEmpty())
        return 0;
    qreal sum = 0;
    for (const qreal h : rowHeights)
        sum += h;
    // Gaps stand only between rows, hence one fewer than the rows.
    return sum + sanitized(spacing) * (rowHeights.size() - 1);
}

QList<QRectF> TileFlowLayout::place(
    const QRectF& bounds, qreal minTileWidth, qreal spacing, const QList<qreal>& heights)
{
    const qreal s = sanitized(spacing);
    const Columns c = columns(minTileWidth, s, bounds.width(), int(heights.size()));
    const QList<qreal> rows = rowHeights(heights, c.count);
    QList<QRectF> frames;
    frames.reserve(heights.size());
    qreal y = bounds.top();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < c.count; ++i) {
            const qsizetype index = r * c.count + i;
            // The last row may be only partly filled.
            if (index >= heights.size())
                break;
            const qreal centreX = bounds.left() + i * (c.tileWidth + s) + c.tileWidth / 2;
            const qreal h = std::isfinite(heights[index]) ? std::clamp<qreal>(heights[index], 0, rows[r]) : 0;
            frames.append(QRectF(centreX - c.tileWidth / 2, y, c.tileWidth, h));
        }
        y += rows[r] + s;
    }
    return frames;
}

QRect TileFlowLayout::slotRect(
    const QRect& bounds, qreal minTileWidth, qreal spacing, int count, qreal tileHeight, int index)
{
    // As place() and setGeometry() work it out for tiles of one height.
    const qreal s = sanitized(spacing);
    const qreal h = sanitized(tileHeight);
    const Columns c = columns(minTileWidth, s, QRectF(bounds).width(), count);
    // The column count is at least 1, so the division is always defined.
    const int row = index / c.count;
    const int i = index % c.count;
    const qreal y = QRectF(bounds).top() + row * (h + s);
    const qreal centreX = QRectF(bounds).left() + i * (c.tileWidth + s) + c.tileWidth / 2;
    const QRectF f(centreX - c.tileWidth / 2, y, c.tileWidth, h);
    // Both edges are rounded and the width is their difference. Three columns of 98.67 in 300 span
    // 0–99, 101–199 and 201–300, so each gap stays 2 while widths vary by a pixel.
    const int left = int(std::lround(f.left())), right = int(std::lround(f.right()));
    return QRect(left, int(std::lround(f.top())), right - left, int(std::lround(f.height())));
}

std::pair<int, int> TileFlowLayout::slotsWithin(
    const QRect& bounds, qreal minTileWidth, qreal spacing, int count, qreal tileHeight, int top, int bottom)
{
    if (count <= 0 || bottom <= top)
        return { 0, 0 };
    const qreal s = sanitized(spacing);
    const qreal pitch = sanitized(tileHeight) + s;
    const Columns c = columns(minTileWidth, s, QRectF(bounds).width(), count);
    // Rounds up, so a partly filled last row counts.
    const int rows = (count + c.count - 1) / c.count;
    // Places with neither height nor spacing all lie on one line, so the whole range is returned.
    if (pitch <= 0)
        return { 0, count };
    // A row's pitch includes the gap below it. With 11 places in 3 columns, a pitch of 52 and a
    // span of 60 to 160 from the top of the bounds, 1.15 rounds down to row 1 and 3.08 up to 4,
    // giving places 3 up to, but not including, 11.
    const qreal from = (top - bounds.top()) / pitch;
    const qreal to = (bottom - bounds.top()) / pitch;
    const int first = std::clamp(int(std::floor(from)), 0, rows);
    const int last = std::clamp(int(std::ceil(to)), 0, rows);
    return { std::min(count, first * c.count), std::min(count, last * c.count) };
}

void TileFlowLayout::setSlots(int count, qreal tileHeight)
{
    m_slotGrid = Slots { std::max(0, count), sanitized(tileHeight) };
    invalidate();
}

std::optional<int> TileFlowLayout::slotCount() const
{
    return m_slotGrid ? std::optional<int>(m_slotGrid->count) : std::nullopt;
}

void TileFlowLayout::addWidgetAt(QWidget* widget, int slot)
{
    // Makes the widget a child of the widget this layout manages.
    addChildWidget(widget);
    m_items.append(new QWidgetItem(widget));
    m_slots.append(slot);
    invalidate();
}

QRect TileFlowLayout::slotRect(int index) const
{
    if (!m_slotGrid)
        return {};
    return slotRect(contentsRect(), m_minTileWidth, m_spacing, m_slotGrid->count, m_slotGrid->tileHeight, index);
}

std::pair<int, int> TileFlowLayout::slotsWithin(int top, int bottom) const
{
    if (!m_slotGrid)
        return { 0, 0 };
    return slotsWithin(contentsRect(), m_minTileWidth, m_spacing, m_slotGrid->count, m_slotGrid->tileHeight, top, bottom);
}

int TileFlowLayout::indexOf(const QWidget* widget) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // With slots the answer is the tile's place in the grid, which can differ from its
        // position in m_items.
        if (m_items[i]->widget() == widget)
            return m_slotGrid ? m_slots.value(i, -1) : int(i);
    }
    return -1;
}

void TileFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    // Keeps m_slots as long as m_items; -1 marks an item added without a place.
    m_slots.append(-1);
    invalidate();
}

int TileFlowLayout::count() const
{
    // Counts the items held, not the places of the slot grid; slotCount() gives those.
    return int(m_items.size());
}

QLayoutItem* TileFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* TileFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Ownership of the item passes to the caller.
    QLayoutItem* item = m_items.takeAt(index);
    m_slots.removeAt(index);
    invalidate();
    return item;
}

Qt::Orientations TileFlowLayout::expandingDirections() const
{
    return {};
}

bool TileFlowLayout::hasHeightForWidth() const
{
    return true;
}

void TileFlowLayout::invalidate()
{
    // Cached heights depend on the items, their sizes and the slot grid, so any change to these
    // has to come through here.
    m_heightForWidth.clear();
    QLayout::invalidate();
}

QList<qreal> TileFlowLayout::tileHeights(qreal tileWidth) const
{
    // Each tile's height at the tile width, with no height proposed; hidden tiles take no room.
    QList<qreal> heights;
    // Rounded down, so that a tile is not measured at more than its column's width.
    const int w = int(std::floor(tileWidth));
    for (QLayoutItem* item : m_items) {
        // The result has one entry per visible item, in order, which setGeometry() relies on to
        // match heights with tiles.
        if (item->isEmpty())
            continue;
        heights.append(item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height());
    }
    return heights;
}

QSizeF TileFlowLayout::sizeThatFits(std::optional<qreal> width) const
{
    // The slot grid needs only its count and height, so no tile is measured.
    if (m_slotGrid) {
        const Columns c = columns(m_minTileWidth, m_spacing, width, m_slotGrid->count);
        const int rows = (m_slotGrid->count + c.count - 1) / c.count;
        return QSizeF(c.width, rows > 0 ? rows * m_slotGrid->tileHeight + m_spacing * (rows - 1) : 0);
    }
    int visible = 0;
    // Counted before the columns are worked out, since the natural width depends on the number of
    // tiles.
    for (QLayoutItem* item : m_items)
        visible += item->isEmpty() ? 0 : 1;
    const Columns c = columns(m_minTileWidth, m_spacing, width, visible);
    const QList<qreal> rows = rowHeights(tileHeights(c.tileWidth), c.count);
    return QSizeF(c.width, totalHeight(rows, m_spacing));
}

QSize TileFlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF natural = sizeThatFits(std::nullopt);
    // Rounded up so that no fraction is cut off, and clamped first so that the conversion to int
    // stays in range.
    const auto pixels = [](qreal v) { return int(std::ceil(std::clamp<qreal>(v, 0, QWIDGETSIZE_MAX))); };
    return QSize(pixels(natural.width()) + m.left() + m.right(), pixels(natural.height()) + m.top() + m.bottom());
}

QSize TileFlowLayout::minimumSize() const
{
    // The height follows the width (heightForWidth); the least it can be is one row at the
    // natural width. The height of every tile stacked in one column would be kept by a scroll
    // area at any width, leaving a blank stretch under the rows.
    const QMargins m = contentsMargins();
    // An infinite minimum tile width asks for no width of its own, leaving just the margins.
    const int w = std::isfinite(m_minTileWidth) ? int(std::ceil(std::min<qreal>(m_minTileWidth, QWIDGETSIZE_MAX))) : 0;
    return QSize(w + m.left() + m.right(), sizeHint().height());
}

int TileFlowLayout::heightForWidth(int width) const
{
    // The key is the outer width, margins included.
    const auto cached = m_heightForWidth.constFind(width);
    if (cached != m_heightForWidth.constEnd())
        return *cached;
    const QMargins m = contentsMargins();
    const qreal inner = std::max(0, width - m.left() - m.right());
    const int h = int(std::ceil(std::clamp<qreal>(sizeThatFits(inner).height(), 0, QWIDGETSIZE_MAX))) + m.top()
        + m.bottom();
    m_heightForWidth.insert(width, h);
    return h;
}

void TileFlowLayout::setGeometry(const QRect& rect)
{
    // Must come first: it stores the rectangle that contentsRect() reads below.
    QLayout::setGeometry(rect);
    const QRect inner = contentsRect();
    if (m_slotGrid) {
        // Each tile goes to its own place at the grid's height; hidden tiles are positioned too,
        // and none is stretched or centred.
        for (qsizetype i = 0; i < m_items.size(); ++i)
            m_items[i]->setGeometry(slotRect(m_slots.value(i, 0)));
        return;
    }
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            visible.append(item);
    const Columns c = columns(m_minTileWidth, m_spacing, inner.width(), int(visible.size()));
    const QList<qreal> heights = tileHeights(c.tileWidth);
    const QList<qreal> rows = rowHeights(heights, c.count);
    // A tile that grows vertically fills its row; the others keep their own height, top-aligned.
    QList<qreal> placed = heights;
    // The index in the visible list divided by the column count is the tile's row.
    for (qsizetype i = 0; i < visible.size(); ++i)
        if (visible[i]->expandingDirections() & Qt::Vertical)
            placed[i] = rows[i / c.count];
    // place() works the rows out again from these heights; stretched tiles only reach their row's
    // existing maximum, so the rows come out the same.
    const QList<QRectF> frames = place(QRectF(inner), m_minTileWidth, m_spacing, placed);
    for (qsizetype i = 0; i < visible.size(); ++i) {
        // Whole pixels: left edges rounded, widths from rounded right edges, so columns tile
        // exactly without gaps or overlaps.
        const QRectF f = frames[i];
        int left = int(std::lround(f.left())), right = int(std::lround(f.right()));
        // A tile narrower than its column (a fixed width) stands in the column's middle, not at
        // its leading edge, so that the grid's margins are even.
        if (const int most = visible[i]->maximumSize().width(); most < right - left) {
            // A tile at most 80 wide in a 99 pixel column moves right by 9 and keeps its 80.
            left += (right - left - most) / 2;
            right = left + most;
        }
        visible[i]->setGeometry(QRect(left, int(std::lround(f.top())), right - left, int(std::lround(f.height()))));
    }
}
