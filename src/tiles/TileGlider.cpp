#include "tiles/TileGlider.h"

#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "model/AnimationContext.h"
#include "platform/MotionPreference.h"
#include "tiles/FolderTileView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Within this much a tile counts as not moved.
constexpr qreal kStillDistance = 0.5;

QRectF lerp(const QRectF& a, const QRectF& b, qreal t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
        a.height() + (b.height() - a.height()) * t);
}

bool near(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < kStillDistance && std::abs(a.y() - b.y()) < kStillDistance
        && std::abs(a.width() - b.width()) < kStillDistance && std::abs(a.height() - b.height()) < kStillDistance;
}

QRectF scaledAboutCentre(const QRectF& rect, qreal scale)
{
    const QSizeF size = rect.size() * scale;
    return QRectF(rect.center() - QPointF(size.width(), size.height()) / 2, size);
}

// The tile as it looks, over nothing (grab() would paint the window colour behind it).
QPixmap snapshot(QWidget* tile)
{
    const qreal dpr = tile->devicePixelRatioF();
    QPixmap picture(tile->size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    tile->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

// The snapshot of a tile in flight, drawn above the space's content. A tile that comes from
// another view's tile (a first-run tile going to its card) cross-fades from that tile's look to
// its own, each picture at its own size. The two are laid so that their names start at the same
// point, which moves from where the other look's name stands at the start (centred in the
// flight's rectangle, as that tile stood) to where the tile's own stands on landing: the name
// reads once, not twice a few points apart, while the plates change shape about it.
class TileGlider::Ghost : public QWidget {
public:
    Ghost(QWidget* space, const QPixmap& picture, const QPointF& nameTop, const Look& from)
        : QWidget(space)
        , m_picture(picture)
        , m_nameTop(nameTop)
        , m_from(from)
    {
        setObjectName(QStringLiteral("TileGhost"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    bool crossFades() const { return !m_from.picture.isNull(); }
    // Drawn only inside this part of the space (a tile half scrolled out of sight is not drawn
    // whole over what lies beyond its view).
    void setSight(const std::optional<QRect>& sight) { m_sight = sight; }

    // `progress`: how far the flight is, for the cross-fade.
    void place(const QRectF& rect, qreal opacity, qreal progress)
    {
        m_rect = rect;
        m_progress = progress;
        QRect bounds = rect.toAlignedRect();
        if (crossFades()) {
            const auto [from, own] = looksAt();
            bounds = bounds.united(from.toAlignedRect()).united(own.toAlignedRect());
        }
        if (m_sight)
            bounds &= *m_sight;
        if (bounds != geometry())
            setGeometry(bounds);
        if (!qFuzzyCompare(opacity, m_opacity) || crossFades()) {
            m_opacity = opacity;
            update();
        }
        m_offset = rect.topLeft() - QPointF(bounds.topLeft());
    }

    // Where the other view's look and the tile's own are drawn now, in the space.
    std::pair<QRectF, QRectF> looksAt() const
    {
        const qreal shown = std::clamp(m_progress, 0.0, 1.0);
        const QRectF from = centred(m_from.picture);
        const QRectF own = centred(m_picture);
        const QPointF start = from.topLeft() + m_from.nameTop;
        const QPointF name = start + (own.topLeft() + m_nameTop - start) * shown;
        return { QRectF(name - m_from.nameTop, from.size()), QRectF(name - m_nameTop, own.size()) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (crossFades()) {
            const qreal shown = std::clamp(m_progress, 0.0, 1.0);
            const QPointF origin = geometry().topLeft();
            const auto [from, own] = looksAt();
            // The other view's look goes sooner than its own comes: two plates of different
            // shapes are seen over each other only briefly.
            painter.setOpacity(std::clamp(m_opacity * (1 - shown) * (1 - shown), 0.0, 1.0));
            painter.drawPixmap(from.translated(-origin), m_from.picture, QRectF(QPointF(), m_from.picture.size()));
            painter.setOpacity(std::clamp(m_opacity * shown, 0.0, 1.0));
            painter.drawPixmap(own.translated(-origin), m_picture, QRectF(QPointF(), m_picture.size()));
            return;
        }
        painter.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
        painter.drawPixmap(QRectF(m_offset, m_rect.size()), m_picture, QRectF(QPointF(), m_picture.size()));
    }

private:
    // Where a picture stands at its own size about the middle of the flight's rectangle: a tile
    // of another shape is neither stretched nor scaled, its text keeps its size.
    QRectF centred(const QPixmap& picture) const
    {
        const QSizeF size = picture.deviceIndependentSize();
        return QRectF(m_rect.center() - QPointF(size.width(), size.height()) / 2, size);
    }

    QPixmap m_picture;
    QPointF m_nameTop;
    Look m_from;
    std::optional<QRect> m_sight;
    QRectF m_rect;
    QPointF m_offset;
    qreal m_opacity = 1;
    qreal m_progress = 0;
};

TileGlider::TileGlider(QWidget* space)
    : QObject(space)
    , m_space(space)
{
    m_driver = new FrameDriver(space, 60, FrameDriver::ReduceMotion::Ignores, [this](double now) { frame(now); });
    space->installEventFilter(this);
}

TileGlider::~TileGlider()
{
    for (const Flight& flight : std::as_const(m_flights)) {
        if (flight.tile)
            flight.tile->setVisible(true);
        if (flight.ghost)
            flight.ghost->deleteLater();
    }
}

void TileGlider::add(FolderTileView* tile)
{
    m_tiles.insert(tile->folder().path, tile);
    // A hidden tile in flight must keep its place in the flow.
    QSizePolicy policy = tile->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    tile->setSizePolicy(policy);
}

void TileGlider::remove(FolderTileView* tile)
{
    const QString path = tile->folder().path;
    if (!release(tile))
        return;
    // A tile that leaves during an animated change fades out where it stood, unless it turns up
    // again elsewhere (then it glides).
    if (m_captured && m_spring && m_space && m_space->isVisible() && tile->isVisible() && !tile->size().isEmpty()) {
        const Place place = m_captured->contains(path) ? m_captured->value(path) : placeOf(tile);
        m_departed.insert(path, { place, snapshot(tile) });
    }
}

bool TileGlider::release(FolderTileView* tile)
{
    const QString path = tile->folder().path;
    if (m_tiles.value(path) != tile)
        return false;
    m_tiles.remove(path);
    if (m_flights.contains(path) && m_flights[path].tile == tile)
        land(path);
    return true;
}

FolderTileView* TileGlider::tile(const QString& path) const
{
    return m_tiles.value(path);
}

TileGlider::Place TileGlider::placeOf(FolderTileView* tile) const
{
    Place place;
    if (!m_space || !tile)
        return place;
    place.rect = QRectF(QPointF(tile->mapTo(m_space, QPoint(0, 0))), QSizeF(tile->size()));
    place.container = tile->parentWidget();
    if (place.container && place.container->layout())
        place.order = place.container->layout()->indexOf(tile);
    return place;
}

void TileGlider::capture()
{
    if (m_captured)
        return;
    m_spring = AnimationContext::current();
    QHash<QString, Place> places;
    const double now = MotionClock::now();
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (!it.value())
            continue;
        Place place = placeOf(it.value());
        // A tile still in flight starts over from where it is drawn now.
        if (const auto flight = m_flights.constFind(it.key()); flight != m_flights.cend())
            place.rect = currentRect(*flight, now);
        places.insert(it.key(), place);
    }
    m_captured = std::move(places);
    QTimer::singleShot(0, this, &TileGlider::settle);
}

void TileGlider::settle()
{
    if (!m_captured)
        return;
    // Every layout of this turn first, so the tiles stand where they will stay.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QHash<QString, Place> before = *std::exchange(m_captured, std::nullopt);
    const std::optional<Spring> spring = std::exchange(m_spring, std::nullopt);
    auto departed = std::exchange(m_departed, {});
    if (!spring || !m_space || !m_space->isVisible())
        return;

    const bool wasAnimating = isAnimating();
    m_spring = spring;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        FolderTileView* tile = it.value();
        if (!tile || !tile->isVisibleTo(m_space) || tile->size().isEmpty())
            continue;
        const Place now = placeOf(tile);
        const auto old = before.constFind(it.key());
        if (old == before.cend()) {
            // Out of sight it just comes: a change of thousands of folders takes pictures of
            // the few tiles seen, not of every one.
            if (Drawing::uncoveredPart(tile).isEmpty())
                continue;
            // With motion reduced it only fades in.
            const QRectF start = MotionPreference::instance()->reduceMotion()
                ? now.rect
                : scaledAboutCentre(now.rect, kInsertionScale);
            startFlight(it.key(), Kind::Insert, start, now.rect, snapshot(tile), tile, {}, sightOf(now.container));
            continue;
        }
        const bool moved = old->container != now.container || old->order != now.order;
        if (moved && !near(old->rect, now.rect))
            startFlight(it.key(), Kind::Glide, old->rect, now.rect, snapshot(tile), tile);
    }
    for (auto it = departed.cbegin(); it != departed.cend(); ++it) {
        if (m_tiles.value(it.key()))
            continue;
        startFlight(QStringLiteral("\x01") + it.key(), Kind::Remove, it->first.rect, it->first.rect, it->second,
            nullptr, {}, sightOf(it->first.container));
    }
    finishBatch(wasAnimating);
}

std::optional<QRect> TileGlider::sightOf(const QWidget* container) const
{
    if (!container || !m_space)
        return std::nullopt;
    return Drawing::uncoveredPart(container).translated(container->mapTo(m_space, QPoint(0, 0)));
}

void TileGlider::startFlight(const QString& key, Kind kind, const QRectF& from, const QRectF& to,
    const QPixmap& picture, FolderTileView* tile, const Look& look, const std::optional<QRect>& sight)
{
    if (m_flights.contains(key))
        land(key);
    Flight flight;
    flight.kind = kind;
    flight.from = from;
    flight.to = to;
    flight.start = MotionClock::now();
    flight.spring = m_spring.value_or(Spring {});
    flight.ghost = new Ghost(m_space, picture, tile ? tile->nameTop() : QPointF(), look);
    flight.ghost->setSight(sight);
    flight.tile = tile;
    if (tile)
        tile->setVisible(false);
    m_flights.insert(key, flight);
    const QRectF rect = currentRect(flight, flight.start);
    flight.ghost->place(rect, kind == Kind::Glide ? 1.0 : kind == Kind::Insert ? 0.0 : 1.0, 0);
    flight.ghost->show();
}

void TileGlider::finishBatch(bool wasAnimating)
{
    m_spring.reset();
    restack();
    m_driver->setWanted(isAnimating());
    if (wasAnimating != isAnimating())
        emit animatingChanged(isAnimating());
}

void TileGlider::restack()
{
    // Pictures that cross draw in the reading order of where they land, later over earlier, so
    // the same change always looks the same (the flights themselves are kept in hash order).
    QList<const Flight*> flights;
    for (const Flight& flight : std::as_const(m_flights)) {
        if (flight.ghost)
            flights.append(&flight);
    }
    std::sort(flights.begin(), flights.end(), [](const Flight* a, const Flight* b) {
        return std::tuple(a->to.top(), a->to.left(), a->kind) < std::tuple(b->to.top(), b->to.left(), b->kind);
    });
    for (const Flight* flight : std::as_const(flights))
        flight->ghost->raise();
}

QRectF TileGlider::currentRect(const Flight& flight, double now) const
{
    return lerp(flight.from, flight.to, progress(flight, now));
}

qreal TileGlider::progress(const Flight& flight, double now)
{
    const qreal t = flight.spring.value(std::max(0.0, now - flight.start));
    return flight.overshoots ? t : std::clamp(t, 0.0, 1.0);
}

void TileGlider::frame(double now)
{
    const bool wasAnimating = isAnimating();
    QStringList landed;
    for (auto it = m_flights.begin(); it != m_flights.end(); ++it) {
        Flight& flight = it.value();
        const double elapsed = std::max(0.0, now - flight.start);
        // Where it was going is out of sight now (the view it flew to was hidden): it is there.
        const bool goneFromSight
            = flight.tile && flight.tile->parentWidget() && !flight.tile->parentWidget()->isVisible();
        if (elapsed >= flight.spring.settlingDuration() || !flight.ghost || goneFromSight) {
            landed.append(it.key());
            continue;
        }
        const qreal t = progress(flight, now);
        const qreal opacity = flight.kind == Kind::Glide ? 1.0
            : flight.kind == Kind::Insert                ? std::clamp(t, 0.0, 1.0)
                                                         : std::clamp(1.0 - t, 0.0, 1.0);
        flight.ghost->place(lerp(flight.from, flight.to, t), opacity, t);
    }
    for (const QString& key : std::as_const(landed))
        land(key);
    m_driver->setWanted(isAnimating());
    if (wasAnimating != isAnimating())
        emit animatingChanged(isAnimating());
}

void TileGlider::advance()
{
    frame(MotionClock::now());
}

void TileGlider::land(const QString& key)
{
    const Flight flight = m_flights.take(key);
    // Shown again where it stands, unless its view let it go meanwhile (put aside for later).
    QWidget* holder = flight.tile ? flight.tile->parentWidget() : nullptr;
    if (flight.tile && holder && (!holder->layout() || holder->layout()->indexOf(flight.tile) >= 0))
        flight.tile->setVisible(true);
    // Later, not now: the space may be deleting its children, the ghost among them.
    if (flight.ghost) {
        flight.ghost->hide();
        flight.ghost->deleteLater();
    }
}

QHash<QString, QRectF> TileGlider::places(const QList<std::pair<QString, QWidget*>>& tiles) const
{
    QHash<QString, QRectF> found;
    if (!m_space)
        return found;
    const double now = MotionClock::now();
    for (const auto& [path, tile] : tiles) {
        if (const auto flight = m_flights.constFind(path); flight != m_flights.cend() && flight->ghost) {
            found.insert(path, currentRect(*flight, now));
            continue;
        }
        if (!tile || !tile->isVisible() || tile->size().isEmpty())
            continue;
        found.insert(path, QRectF(QPointF(tile->mapTo(m_space, QPoint(0, 0))), QSizeF(tile->size())));
    }
    return found;
}

TileGlider::Look TileGlider::lookOf(QWidget* tile, const QPointF& nameTop)
{
    return { snapshot(tile), nameTop };
}

QList<TileGlider::Course> TileGlider::coursesFrom(
    const QHash<QString, QRectF>& from, const QList<std::pair<QString, FolderTileView*>>& tiles) const
{
    QList<Course> courses;
    for (const auto& [path, tile] : tiles) {
        const auto old = from.constFind(path);
        if (old == from.cend() || !tile || tile->size().isEmpty())
            continue;
        // Hidden only by its own entrance is still in sight: this glide takes that one's place.
        const auto flight = m_flights.constFind(path);
        const bool entering = flight != m_flights.cend() && flight->tile == tile;
        if (!(entering ? tile->parentWidget()->isVisibleTo(m_space) : tile->isVisibleTo(m_space)))
            continue;
        const Place now = placeOf(tile);
        if (near(*old, now.rect))
            continue;
        courses.append({ path, tile, *old, now.rect });
    }
    return courses;
}

void TileGlider::glide(const QList<Course>& courses, const Spring& spring, const QHash<QString, Look>& looks,
    const std::optional<QRectF>& within)
{
    const bool wasAnimating = isAnimating();
    m_spring = spring;
    for (const Course& course : courses) {
        // Hidden while its picture flies, it keeps its place in the flow.
        QSizePolicy policy = course.tile->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        course.tile->setSizePolicy(policy);
        startFlight(course.path, Kind::Glide, course.from, course.to, snapshot(course.tile), course.tile,
            looks.value(course.path), within ? std::optional(within->toAlignedRect()) : std::nullopt);
        if (within)
            m_flights[course.path].overshoots = false;
    }
    finishBatch(wasAnimating);
}

void TileGlider::glideFrom(const QHash<QString, QRectF>& from,
    const QList<std::pair<QString, FolderTileView*>>& tiles, const Spring& spring, const QHash<QString, Look>& looks)
{
    if (!m_space || !m_space->isVisible())
        return;
    glide(coursesFrom(from, tiles), spring, looks, std::nullopt);
}

namespace {

// Whether `a` stands wholly before `b` along one axis at both ends of their ways, so that on
// straight ways walked in step it stays there all the way.
bool staysBefore(const QRectF& a0, const QRectF& a1, const QRectF& b0, const QRectF& b1, Qt::Orientation axis)
{
    constexpr qreal kTouch = 0.5;
    if (axis == Qt::Horizontal)
        return a0.right() <= b0.left() + kTouch && a1.right() <= b1.left() + kTouch;
    return a0.bottom() <= b0.top() + kTouch && a1.bottom() <= b1.top() + kTouch;
}

bool keepClear(const QRectF& a0, const QRectF& a1, const QRectF& b0, const QRectF& b1)
{
    for (const Qt::Orientation axis : { Qt::Horizontal, Qt::Vertical }) {
        if (staysBefore(a0, a1, b0, b1, axis) || staysBefore(b0, b1, a0, a1, axis))
            return true;
    }
    return false;
}

} // namespace

void TileGlider::glideApart(const QHash<QString, QRectF>& from,
    const QList<std::pair<QString, FolderTileView*>>& tiles, const Spring& spring, const QHash<QString, Look>& looks,
    const QRectF& within)
{
    if (!m_space || !m_space->isVisible())
        return;
    const QRectF inside = within.adjusted(-0.5, -0.5, 0.5, 0.5);
    QList<Course> gliding;
    QSet<QString> moving;
    for (const Course& course : coursesFrom(from, tiles)) {
        if (inside.contains(course.from) && inside.contains(course.to)) {
            gliding.append(course);
            moving.insert(course.path);
        }
    }
    // In the reading order of where they land: where two ways cross, the later tile stays.
    std::sort(gliding.begin(), gliding.end(), [](const Course& a, const Course& b) {
        return std::pair(a.to.top(), a.to.left()) < std::pair(b.to.top(), b.to.left());
    });
    // Every other tile in sight stands where it is (or comes in there).
    QList<QRectF> standing;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        FolderTileView* tile = it.value();
        if (!tile || moving.contains(it.key()) || !tile->parentWidget() || !tile->parentWidget()->isVisibleTo(m_space))
            continue;
        const QRectF place = placeOf(tile).rect;
        if (place.intersects(within))
            standing.append(place);
    }
    for (bool crossed = true; crossed;) {
        crossed = false;
        for (qsizetype i = 0; i < gliding.size() && !crossed; ++i) {
            const Course& course = gliding[i];
            const auto blocks = [&course](const QRectF& place) { return !keepClear(course.from, course.to, place, place); };
            qsizetype stays = -1;
            if (std::any_of(standing.cbegin(), standing.cend(), blocks)) {
                stays = i;
            } else {
                for (qsizetype j = i + 1; j < gliding.size() && stays < 0; ++j) {
                    if (!keepClear(course.from, course.to, gliding[j].from, gliding[j].to))
                        stays = j;
                }
            }
            if (stays >= 0) {
                standing.append(gliding.takeAt(stays).to);
                crossed = true;
            }
        }
    }
    glide(gliding, spring, looks, within);
}

std::optional<QRectF> TileGlider::rect(const QString& path) const
{
    FolderTileView* tile = m_tiles.value(path);
    if (!tile)
        return std::nullopt;
    return placeOf(tile).rect;
}

std::optional<QRectF> TileGlider::glideRect(const QString& path) const
{
    const auto flight = m_flights.constFind(path);
    if (flight == m_flights.cend())
        return std::nullopt;
    return currentRect(*flight, MotionClock::now());
}

std::optional<std::pair<QRectF, QRectF>> TileGlider::crossFadeRects(const QString& path) const
{
    const auto flight = m_flights.constFind(path);
    if (flight == m_flights.cend() || !flight->ghost || !flight->ghost->crossFades())
        return std::nullopt;
    return flight->ghost->looksAt();
}

bool TileGlider::isGliding(const QString& path) const
{
    return m_flights.contains(path);
}
