#pragma once

#include <QHash>
#include <QLayout>
#include <QList>
#include <QRectF>
#include <optional>
#include <utility>

// Rows of equal-width tiles: as many columns as fit at a minimum tile width, the tiles widened
// to fill the row exactly, each row as tall as its tallest tile; tiles are top-aligned in their
// row and centred in their column. Height follows width (hasHeightForWidth).
//
// The arithmetic is in static functions of plain numbers, shared by the layout and its tests.
// Widths that are not finite numbers (no width proposed) mean "the natural width": one row
// holding every tile at the minimum width. Negative widths count as 0; a minimum width or a
// spacing that is negative or not a finite number counts as 0.
//
// With setSlots() the layout lays out a number of places of one height, whether or not it holds
// a tile for each, and puts each tile it holds at its own place: its height and every place
// follow from the count alone, so a card of thousands of folders keeps tiles only for the places
// in sight.
class TileFlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Columns {
        int count = 1;
        qreal tileWidth = 0;
        qreal width = 0; // the width the columns fill
        bool operator==(const Columns&) const = default;
    };

    explicit TileFlowLayout(qreal minTileWidth = 84, qreal spacing = 2, QWidget* parent = nullptr);
    ~TileFlowLayout() override;

    static Columns columns(qreal minTileWidth, qreal spacing, std::optional<qreal> availableWidth, int count);
    // Each row's height: the tallest of `tileHeights` (heights at the tile width, in order) per
    // row of `columns`.
    static QList<qreal> rowHeights(const QList<qreal>& tileHeights, int columns);
    // Height of rows with spacing between them; 0 without rows.
    static qreal totalHeight(const QList<qreal>& rowHeights, qreal spacing);
    // Where each tile goes inside `bounds`: its column's rectangle, `heights[i]` tall.
    static QList<QRectF> place(const QRectF& bounds, qreal minTileWidth, qreal spacing, const QList<qreal>& heights);
    // Place `index` of `count` places `tileHeight` tall inside `bounds`, in whole pixels as the
    // layout sets it.
    static QRect slotRect(const QRect& bounds, qreal minTileWidth, qreal spacing, int count, qreal tileHeight, int index);
    // The places of `count` whose rows reach into `top` … `bottom` (in the coordinates of
    // `bounds`): the first and one past the last; equal when none does.
    static std::pair<int, int> slotsWithin(
        const QRect& bounds, qreal minTileWidth, qreal spacing, int count, qreal tileHeight, int top, int bottom);

    // Lays out `count` places `tileHeight` tall from now on; the tiles go in with addWidgetAt.
    void setSlots(int count, qreal tileHeight);
    std::optional<int> slotCount() const;
    // Adds a tile at its place (with setSlots).
    void addWidgetAt(QWidget* widget, int slot);
    QRect slotRect(int index) const;
    std::pair<int, int> slotsWithin(int top, int bottom) const;
    // A tile's place with setSlots, else its position among the tiles; -1 for none.
    int indexOf(const QWidget* widget) const override;
    using QLayout::indexOf;

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    QList<qreal> tileHeights(qreal tileWidth) const;
    QSizeF sizeThatFits(std::optional<qreal> width) const;

    QList<QLayoutItem*> m_items;
    QList<int> m_slots; // each item's place, with setSlots
    struct Slots {
        int count = 0;
        qreal tileHeight = 0;
    };
    std::optional<Slots> m_slotGrid;
    qreal m_minTileWidth;
    qreal m_spacing;
    mutable QHash<int, int> m_heightForWidth;
};
