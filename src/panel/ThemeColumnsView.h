#pragma once

#include "library/FolderItem.h"
#include "library/Theme.h"
#include "model/Spring.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>
#include <optional>

class AppModel;
class QAbstractScrollArea;
class ColumnEndDropZone;
class ColumnEndZones;
class ThemeCardView;
class TileGlider;

// The library as theme cards in columns: as many columns as the width holds (each needs 236
// plus the 14 between columns), the themes of each column one under the other, and at the end
// of every column its drop zone down to the bottom of the board. Cards are numbered row by row
// across the columns, so that their entrance ripples across the board.
//
// The number of columns is the library's (it decides where each theme goes). The board tells
// the library a new number only from a width it has really been given, and only from one of
// at least 236: a board that has not been laid out yet, or is squeezed for a moment, never
// rewrites the library's arrangement.
class ThemeColumnsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnSpacing = 14;
    static constexpr int kCardSpacing = 14;
    static constexpr qreal kColumnWidth = 236;
    // The narrowest board whose width may decide the library's number of columns.
    static constexpr qreal kMinimumStoredWidth = 236;

    // The drop zones at the columns' ends register in `columnEnds`.
    ThemeColumnsView(AppModel* model, TileGlider* glider, ColumnEndZones* columnEnds, QWidget* parent = nullptr);
    ~ThemeColumnsView() override;

    // ---- The arithmetic ----
    // ⌊(width + 14) / 250⌋, at least 1; 1 for a width that is not a positive number.
    static int columnCount(qreal width);
    // Whether a board this wide may tell the library its number of columns.
    static bool storesColumnCount(qreal width) { return width >= kMinimumStoredWidth; }
    // A card's number on the board: rows first, then columns.
    static int cardIndex(int position, int column, int columns) { return position * columns + column; }

    // The width last given to the board; none before its first layout.
    std::optional<qreal> measuredWidth() const { return m_width; }

    // Where each card is, for tests and the panel: its theme, column, place in the column,
    // number on the board and frame (the card's widget) in the board's coordinates.
    struct Placement {
        QUuid themeID;
        int column = 0;
        int position = 0;
        int index = 0;
        QRect frame;
    };
    const QList<Placement>& placements() const { return m_placements; }
    QList<ColumnEndDropZone*> zones() const;
    QWidget* card(const QUuid& themeID) const;
    int shownColumns() const { return int(m_zones.size()); }

    // Builds the cards again from the model now (normally coalesced into one turn of the loop).
    void rebuild();

    // The part of the board whose tiles are built: what the scroll area around it shows, and
    // kSightMargin above and below (at least half the view's height); outside a scroll area,
    // the whole board.
    static constexpr int kSightMargin = 240;
    QRect sight() const;
    // Tells each card the part of it in sight (after a scroll, a resize or a new layout).
    void updateSight();
    // Scrolls the selected folder's tile into view when it is on the board and out of sight
    // (it is built as it comes in).
    void revealSelection();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Geometry {
        QList<QRect> cards; // in m_placements order
        QList<QRect> zones;
        int height = 0;
    };
    Geometry compute(int width) const;
    void relayout();
    void applyMeasuredWidth(qreal width);
    QAbstractScrollArea* scrollArea() const;
    void libraryChanged();
    void dragStateChanged();
    void scheduleRebuild();

    QPointer<AppModel> m_model;
    QPointer<TileGlider> m_glider;
    QPointer<ColumnEndZones> m_columnEnds;
    std::optional<qreal> m_width;
    std::optional<int> m_appliedCount;
    QHash<QUuid, QWidget*> m_cards;
    QList<Placement> m_placements;
    QList<ColumnEndDropZone*> m_zones;
    bool m_rebuildPending = false;
    // The animation of the change the pending rebuild shows.
    std::optional<Spring> m_changeSpring;
    mutable QHash<int, int> m_heightForWidth;
    // The view of the scroll area and its content, which the board watches for resizes and
    // scrolls (held as widgets: they may be heard from while the area is being destroyed).
    QPointer<QObject> m_watchedView;
    QPointer<QObject> m_watchedContent;
};
