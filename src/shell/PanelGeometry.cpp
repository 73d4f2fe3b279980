#include "shell/PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace PanelGeometry {

int screenFor(const std::optional<QRectF>& anchor, const QList<Screen>& screens, int primary)
{
    if (screens.isEmpty())
        return -1;
    if (anchor) {
        const QPointF corner = anchor->topLeft();
        for (int i = 0; i < screens.size(); ++i) {
            // QRectF::contains counts the right and bottom edges in; a point on the line
            // between two screens belongs to the one that starts there.
            const QRectF& area = screens[i].geometry;
            if (corner.x() >= area.left() && corner.x() < area.right() && corner.y() >= area.top()
                && corner.y() < area.bottom())
                return i;
        }
    }
    return primary >= 0 && primary < screens.size() ? primary : 0;
}

Placement panelFrame(QSizeF panelSize, const std::optional<QRectF>& anchor, AppSettings::PanelPlacement placement,
    std::optional<double> cardsHeight, const QList<Screen>& screens, int primary)
{
    Placement result;
    result.screen = screenFor(anchor, screens, primary);
    if (result.screen < 0) {
        result.frame = QRectF(QPointF(0, 0), panelSize);
        return result;
    }
    const Screen& screen = screens[result.screen];
    const QRectF visible = screen.available;

    const double w = std::min(maximumWidthShare * visible.width(), panelSize.width());
    const double h
        = std::min(maximumHeightShare * visible.height(), std::max(panelSize.height(), cardsHeight.value_or(0)));

    double x;
    double y;
    if (placement == AppSettings::PanelPlacement::menuBar && anchor) {
        x = anchor->center().x() - w / 2;
        // A tray at the bottom of the screen: the panel opens above it.
        if (anchor->center().y() > screen.geometry.center().y()) {
            result.hang = Hang::bottom;
            y = visible.bottom() - screenMargin - h;
        } else {
            result.hang = Hang::top;
            y = visible.top() + screenMargin;
        }
    } else {
        result.hang = Hang::centre;
        x = visible.center().x() - w / 2;
        y = visible.center().y() - h / 2 - centreLift * visible.height();
    }
    x = std::max(x, visible.left() + screenMargin);
    x = std::min(x, visible.right() - w - screenMargin);
    result.frame = QRectF(x, y, w, h);
    if (result.hang != Hang::centre)
        result.frame = clearOfAnchor(result.frame, *anchor, result.hang, visible);
    return result;
}

QRectF clearOfAnchor(QRectF frame, QRectF anchor, Hang hang, QRectF available)
{
    const QRectF keepOut = anchor.adjusted(-screenMargin, -screenMargin, screenMargin, screenMargin);
    if (!frame.intersects(keepOut))
        return frame;
    const QRectF room = available.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    const auto fits = [&room](const QRectF& r) {
        return r.left() >= room.left() && r.right() <= room.right() && r.top() >= room.top()
            && r.bottom() <= room.bottom();
    };
    // Below the icon (above it for a tray at the bottom)…
    QRectF vertical = frame;
    if (hang == Hang::bottom)
        vertical.moveBottom(keepOut.top());
    else
        vertical.moveTop(keepOut.bottom());
    if (fits(vertical))
        return vertical;
    // …else beside it, towards the middle of the screen (a tray along a side)…
    QRectF beside = frame;
    if (anchor.center().x() < available.center().x())
        beside.moveLeft(keepOut.right());
    else
        beside.moveRight(keepOut.left());
    if (fits(beside))
        return beside;
    // …else below (above) it all the same, no taller than the room left there allows.
    const double minimumHeight = std::min(minimumSize.height(), frame.height());
    if (hang == Hang::bottom) {
        const double top = std::min(std::max(vertical.top(), room.top()), vertical.bottom() - minimumHeight);
        vertical.setTop(top);
    } else {
        const double bottom = std::max(std::min(vertical.bottom(), room.bottom()), vertical.top() + minimumHeight);
        vertical.setBottom(bottom);
    }
    return vertical;
}

QPointF animationAnchor(const Placement& placement, const std::optional<QRectF>& anchor)
{
    const QRectF& frame = placement.frame;
    if (placement.hang == Hang::centre || !anchor)
        return { frame.width() / 2, frame.height() / 2 };
    double x = anchor->center().x() - frame.left();
    x = std::max(x, anchorSideInset);
    x = std::min(x, frame.width() - anchorSideInset);
    return { x, placement.hang == Hang::bottom ? frame.height() : 0.0 };
}

double liftStart(Hang hang)
{
    return hang == Hang::bottom ? 18 : -18;
}

double refitTarget(QRectF available, double storedHeight, std::optional<double> cardsHeight)
{
    return std::min(maximumHeightShare * available.height(), std::max(storedHeight, cardsHeight.value_or(0)));
}

std::optional<QRectF> refitFrame(QRectF current, QRectF available, Hang hang, double storedHeight,
    std::optional<double> cardsHeight, std::optional<double> fittingHeight, const std::optional<QRectF>& anchor)
{
    double target = refitTarget(available, storedHeight, cardsHeight);
    if (anchor && hang == Hang::top) {
        // The panel hangs under a tray icon that lies inside the usable area: its top edge
        // never rises onto the icon, so it grows only as far as the room below allows.
        const QRectF keepOut = anchor->adjusted(-screenMargin, -screenMargin, screenMargin, screenMargin);
        const QRectF grown(current.left(), available.bottom() - screenMargin - target, current.width(), target);
        if (current.top() + target > available.bottom() - screenMargin && grown.intersects(keepOut)
            && !current.intersects(keepOut))
            target = std::max(std::min(target, current.height()), available.bottom() - screenMargin - current.top());
    }
    if (std::abs(target - current.height()) <= refitTolerance)
        return std::nullopt;
    if (fittingHeight && *fittingHeight == target)
        return std::nullopt;

    double top;
    if (hang == Hang::bottom) {
        const double bottom = current.bottom();
        top = std::max(bottom - target, available.top() + screenMargin);
    } else {
        top = current.top();
        if (top + target > available.bottom() - screenMargin)
            top = available.bottom() - screenMargin - target;
    }
    return QRectF(current.left(), top, current.width(), target);
}

QRectF resizedFrame(QRectF start, Edges edges, QPointF delta, QRectF bounds, QSizeF minimum)
{
    double left = start.left();
    double right = start.right();
    double top = start.top();
    double bottom = start.bottom();

    // Each moving edge stops at the usable area and where the panel would become too
    // small; the minimum wins over the area on a screen too small for it.
    if (edges & RightEdge)
        right = std::max(std::min(right + delta.x(), std::max(bounds.right(), start.right())), left + minimum.width());
    else if (edges & LeftEdge)
        left = std::min(std::max(left + delta.x(), std::min(bounds.left(), start.left())), right - minimum.width());
    if (edges & BottomEdge)
        bottom = std::max(
            std::min(bottom + delta.y(), std::max(bounds.bottom(), start.bottom())), top + minimum.height());
    else if (edges & TopEdge)
        top = std::min(std::max(top + delta.y(), std::min(bounds.top(), start.top())), bottom - minimum.height());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QSizeF sizeAfterLiveResize(QSizeF frameSize, double heightBeforeResize, QSizeF storedSize)
{
    const double height = std::abs(frameSize.height() - heightBeforeResize) < storedHeightTolerance
        ? storedSize.height()
        : frameSize.height();
    return { frameSize.width(), height };
}

} // namespace PanelGeometry
