#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <optional>

// Where the ends of the theme columns are, in the panel root's coordinates: each
// ColumnEndDropZone keeps its frame here under a token of its own, the panel root keeps the
// visible part of the columns, and the panel's drops ask which column's end is under a point.
class ColumnEndZones : public QObject {
    Q_OBJECT
public:
    // The end of one column.
    struct Zone {
        qint64 column = 0;
        QRectF frame;

        bool operator==(const Zone&) const = default;
    };

    // Frames are in the coordinates of `space` (the panel root, or none in a test of the drops
    // alone), whose child the registry is.
    explicit ColumnEndZones(QWidget* space = nullptr);
    QWidget* space() const { return m_space; }

    const QHash<QUuid, Zone>& zones() const { return m_zones; }
    void setZone(const QUuid& token, const Zone& zone) { m_zones.insert(token, zone); }
    void removeZone(const QUuid& token) { m_zones.remove(token); }

    // The visible part of the columns: zones scrolled out of it do not count.
    QRectF viewport() const { return m_viewport; }
    void setViewport(const QRectF& viewport) { m_viewport = viewport; }

    // The column whose end holds the point, when the point is in sight; zones of columns at
    // or past `columnCount` (gone, their views not yet) do not count.
    std::optional<qint64> column(const QPointF& point, qint64 columnCount) const;

private:
    QWidget* m_space;
    QHash<QUuid, Zone> m_zones;
    QRectF m_viewport;
};
