#pragma once

#include "model/Spring.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <optional>

class FolderTileView;
class FrameDriver;
class QWidget;

// The panel's shared space in which folder tiles are known by their folder's path, so that a
// folder that changes card or place glides there instead of jumping.
//
// Every card registers its tiles here. Before a card changes its tiles (or the panel rebuilds
// its cards) capture() records where each tile stands in the space. One turn of the event loop
// later, once layouts have settled, every tile that now sits in another card or at another
// place in its card glides from its old rectangle to its new one on the spring of the model
// operation that made the change (AnimationContext at capture time); a tile new to the space
// grows in from 0.6 and fades in, and a tile that left it fades out where it stood. A change
// made outside any animation just jumps.
//
// A glide is drawn as a snapshot of the tile moving above everything in the space; the tile
// itself keeps its place in its layout, hidden, until the snapshot lands. That keeps each frame
// to one pixmap blit and leaves the layouts alone.
class TileGlider : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kInsertionScale = 0.6;

    explicit TileGlider(QWidget* space);
    ~TileGlider() override;

    QWidget* space() const { return m_space; }

    // A tile that shows its folder in a card (keyed by the folder's path).
    void add(FolderTileView* tile);
    // A tile about to be deleted or to show another folder; call before it changes.
    void remove(FolderTileView* tile);
    // A tile about to be deleted while its folder stays where it is (its card lets go of tiles
    // out of sight): it lands at once and leaves no picture fading out behind it. False when
    // the glider did not hold it.
    bool release(FolderTileView* tile);
    FolderTileView* tile(const QString& path) const;

    // Records where every tile stands now. Several calls in one turn record once; the changes
    // are played after the layouts of this turn have settled (or at settle()).
    void capture();
    // Lays out what is pending and starts the glides now (tests; the queued call does the same).
    void settle();
    // Moves every running glide to MotionClock's current time (the frame driver does this too).
    void advance();

    // Where each of `tiles` (keyed by path) stands now in the space: where its glide is drawn
    // while it glides. Tiles out of sight are left out.
    QHash<QString, QRectF> places(const QList<std::pair<QString, QWidget*>>& tiles) const;
    // How a tile of another view looks now, over nothing, and where its name starts in that
    // picture (the middle of its first line's top edge).
    struct Look {
        QPixmap picture;
        QPointF nameTop;
    };
    static Look lookOf(QWidget* tile, const QPointF& nameTop);

    // The same folder shown by another view (a card's tile and its search result, a first-run
    // tile and its card's tile): each of `tiles` that had a place in `from` glides from there to
    // where it stands now, on `spring`. A glide already running for that path starts over from
    // where it is drawn. Tiles without a place, out of sight or not moved are left alone. A tile
    // with a look in `looks` (the other view's tile) cross-fades from that look to its own on the
    // way, each at its own size, instead of stretching its own picture; the two are drawn with
    // their names on one line, so that the name reads once all the way.
    void glideFrom(const QHash<QString, QRectF>& from, const QList<std::pair<QString, FolderTileView*>>& tiles,
        const Spring& spring, const QHash<QString, Look>& looks = {});
    // As glideFrom(), for tiles that leave one layout for another of a different shape (the
    // first-run grid for a card): every frame keeps them apart and inside `within` (in the
    // space). A tile glides only where both of its places lie inside `within` and its straight
    // way keeps clear of every other tile's, gliding or standing; the rest come in where they
    // stand. Two tiles are clear of each other all the way when one stays on the same side of
    // the other at both ends, so these glides do not overshoot their places.
    void glideApart(const QHash<QString, QRectF>& from, const QList<std::pair<QString, FolderTileView*>>& tiles,
        const Spring& spring, const QHash<QString, Look>& looks, const QRectF& within);
    // Where the two looks of a cross-fading glide are drawn right now, in the space: the other
    // view's and the tile's own. None when the path does not cross-fade.
    std::optional<std::pair<QRectF, QRectF>> crossFadeRects(const QString& path) const;

    // A tile's rectangle in the space, from its current geometry.
    std::optional<QRectF> rect(const QString& path) const;
    // Where the glide of a path is drawn right now, none when it does not glide.
    std::optional<QRectF> glideRect(const QString& path) const;
    bool isGliding(const QString& path) const;
    bool isAnimating() const { return !m_flights.isEmpty(); }

signals:
    void animatingChanged(bool animating);

private:
    class Ghost;
    struct Place {
        QRectF rect;
        QPointer<QWidget> container;
        int order = -1;
    };
    enum class Kind { Glide, Insert, Remove };
    struct Flight {
        Kind kind = Kind::Glide;
        QRectF from;
        QRectF to;
        double start = 0;
        Spring spring;
        QPointer<Ghost> ghost;
        QPointer<FolderTileView> tile; // hidden until it lands
        bool overshoots = true;
    };
    // Where one tile of a glide goes: from its old place to its new one.
    struct Course {
        QString path;
        FolderTileView* tile = nullptr;
        QRectF from;
        QRectF to;
    };

    Place placeOf(FolderTileView* tile) const;
    void startFlight(const QString& key, Kind kind, const QRectF& from, const QRectF& to, const QPixmap& picture,
        FolderTileView* tile, const Look& look = {}, const std::optional<QRect>& sight = std::nullopt);
    // The tiles of `tiles` that have a place in `from` to glide from, in sight.
    QList<Course> coursesFrom(
        const QHash<QString, QRectF>& from, const QList<std::pair<QString, FolderTileView*>>& tiles) const;
    void glide(const QList<Course>& courses, const Spring& spring, const QHash<QString, Look>& looks,
        const std::optional<QRectF>& within);
    // Where a flight's picture may be drawn in the space: where its tile could be (inside every
    // view that holds it), none when nothing holds it.
    std::optional<QRect> sightOf(const QWidget* container) const;
    void land(const QString& key);
    // Ends a batch of flights: the change's spring is spent, and the pictures stack anew.
    void finishBatch(bool wasAnimating);
    void restack();
    void frame(double now);
    QRectF currentRect(const Flight& flight, double now) const;
    // How far along its way a flight is at `now`: 0 at its start, 1 at its end.
    static qreal progress(const Flight& flight, double now);

    QPointer<QWidget> m_space;
    QHash<QString, QPointer<FolderTileView>> m_tiles;
    // Recorded by capture(), played by settle().
    std::optional<QHash<QString, Place>> m_captured;
    std::optional<Spring> m_spring;
    QHash<QString, std::pair<Place, QPixmap>> m_departed;
    QHash<QString, Flight> m_flights;
    FrameDriver* m_driver = nullptr;
};
