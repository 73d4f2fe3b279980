#pragma once

#include "model/AppSettings.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// The arithmetic of the floating panel: where it opens, which point it grows from, how
// tall it becomes for the cards and what a drag of its edges makes of it. Pure functions
// on logical screen coordinates (origin at the top left, y growing downwards), so that
// tables of cases can test them without a display.
namespace PanelGeometry {

// Gap kept between the panel and the edges of the usable screen area.
inline constexpr double screenMargin = 8;
// The panel never takes more than this share of the usable width and height.
inline constexpr double maximumWidthShare = 0.9;
inline constexpr double maximumHeightShare = 0.85;
// A centred panel sits this share of the usable height above the centre.
inline constexpr double centreLift = 0.06;
// The open animation's anchor stays this far from the panel's side edges.
inline constexpr double anchorSideInset = 40;
// Refits smaller than this are not worth an animation.
inline constexpr double refitTolerance = 0.5;
// A live resize that changes the height by less than this keeps the stored height.
inline constexpr double storedHeightTolerance = 1;
inline constexpr QSizeF minimumSize { 560, 420 };

struct Screen {
    QRectF geometry; // the whole screen
    QRectF available; // without panels and docks
    bool operator==(const Screen&) const = default;
};

// Which edge of the panel stays put: under a tray at the top of the screen the panel
// hangs from its top edge; above a tray at the bottom it stands on its bottom edge;
// centred it opens from its middle (and keeps its top edge when it grows).
enum class Hang { top, bottom, centre };

struct Placement {
    QRectF frame;
    Hang hang = Hang::centre;
    int screen = -1; // index into the screens given; -1 when there is none
    bool operator==(const Placement&) const = default;
};

// The screen the panel opens on: the first whose area holds the anchor's top-left
// corner; otherwise (or without an anchor) the primary screen, else the first.
// -1 without screens.
int screenFor(const std::optional<QRectF>& anchor, const QList<Screen>& screens, int primary);

// The panel's frame for a show. `cardsHeight` is the height at which the cards fit,
// when known. Under the tray the panel is centred on the anchor horizontally, its top
// edge 8 below the usable area's top (or, when the anchor sits in the lower half of
// its screen, its bottom edge 8 above the usable area's bottom); centred it sits 6 % of
// the usable height above the centre. x stays 8 inside the usable area; y is not clamped
// (the height is at most 85 % of the usable area). Placed at the anchor, the panel keeps
// clear of it (see clearOfAnchor).
Placement panelFrame(QSizeF panelSize, const std::optional<QRectF>& anchor, AppSettings::PanelPlacement placement,
    std::optional<double> cardsHeight, const QList<Screen>& screens, int primary);

// A tray that reserves no room on the screen (one that hides itself) lies inside the
// usable area, and a panel placed by the area's edge would cover its icon. This moves
// `frame` 8 clear of `anchor` when it comes closer: below the icon (above it when the panel
// hangs from its bottom edge) where the panel fits in the usable area; else beside it,
// towards the screen's middle (a tray along a side); else below (above) it all the same,
// shortened to the room there but not under the minimum height.
QRectF clearOfAnchor(QRectF frame, QRectF anchor, Hang hang, QRectF available);

// The point the open animation grows from, in the panel's own coordinates: for a panel
// placed at the anchor, under the anchor (at least 40 from either side) on the edge the
// panel hangs from; for a centred one, its centre.
QPointF animationAnchor(const Placement& placement, const std::optional<QRectF>& anchor);

// Where the open animation's lift starts, in logical pixels along y: the panel drops
// into place from 18 above, or rises 18 from below when it stands on a bottom tray.
double liftStart(Hang hang);

// The height the panel should have for the cards: at least the stored height, at most
// 85 % of the usable height.
double refitTarget(QRectF available, double storedHeight, std::optional<double> cardsHeight);

// The frame a refit animates to, or none when no refit is needed: the target is within
// 0.5 of the current height, or a refit to that very height is already running
// (`fittingHeight`). The edge the panel hangs from stays where it is unless the other
// edge would come closer than 8 to the usable area's border; under a tray icon (`anchor`)
// the top edge never moves up onto it: the panel then grows only as far as there is room.
std::optional<QRectF> refitFrame(QRectF current, QRectF available, Hang hang, double storedHeight,
    std::optional<double> cardsHeight, std::optional<double> fittingHeight,
    const std::optional<QRectF>& anchor = std::nullopt);

// The edges a live resize drags.
enum Edge { NoEdge = 0, LeftEdge = 1, RightEdge = 2, TopEdge = 4, BottomEdge = 8 };
Q_DECLARE_FLAGS(Edges, Edge)

// The frame while the edges are dragged by `delta` from `start`: never smaller than the
// minimum size, never beyond `bounds` (the usable area) with a moving edge. The edges
// that are not dragged stay where they were.
QRectF resizedFrame(QRectF start, Edges edges, QPointF delta, QRectF bounds, QSizeF minimum = minimumSize);

// The size stored when a live resize ends: the new width, and the new height only when
// the height changed by 1 or more (a height grown for the cards is not the person's).
QSizeF sizeAfterLiveResize(QSizeF frameSize, double heightBeforeResize, QSizeF storedSize);

} // namespace PanelGeometry

Q_DECLARE_OPERATORS_FOR_FLAGS(PanelGeometry::Edges)
