#include "panel/ColumnEndZones.h"

namespace {

// Containment as the desktop's rectangles count it: the left and top edges are inside,
// the right and bottom edges are not, and an empty rectangle holds nothing.
bool holds(const QRectF& rect, const QPointF& point)
{
    const QRectF r = rect.normalized();
    return !r.isEmpty() && point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top()
        && point.y() < r.bottom();
}

} // namespace

ColumnEndZones::ColumnEndZones(QWidget* space)
    : QObject(space)
    , m_space(space)
{
}

std::optional<qint64> ColumnEndZones::column(const QPointF& point, qint64 columnCount) const
{
    if (!holds(m_viewport, point))
        return std::nullopt;
    for (const Zone& zone : m_zones) {
        if (zone.column >= columnCount)
            continue;
        if (holds(zone.frame, point))
            return zone.column;
    }
    return std::nullopt;
}
