#include "tiles/FolderSpread.h"

#include "insights/InsightDate.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Springs.h"
#include "model/DragSupport.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/Shadows.h"
#include "tiles/SpringMotion.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kPlateRadius = 24;
constexpr qreal kTilts[] = { -2.2, 1.6, -1.2, 2.4, -1.8 };
constexpr qreal kFooterTextSize = 11;

ShadowStyle plateShadow(bool dark)
{
    return ShadowStyle { QColor::fromRgbF(0, 0, 0, dark ? 0.45 : 0.22), 30, QPointF(0, 14) };
}

double easeProgress(const QEasingCurve& curve, double t, double duration)
{
    if (duration <= 0)
        return 1;
    return curve.valueForProgress(std::clamp(t / duration, 0.0, 1.0));
}

double settling(const Spring& spring)
{
    return SpringMotion::settlingDuration(spring.response, spring.dampingFraction);
}

qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

QAccessibleInterface* spreadAccessibleFactory(const QString& className, QObject* object);

} // namespace

// The plate's rectangle as the pointer knows it: transparent, it only takes the pointer for
// the overlay, which lets it through everywhere else.
class FolderSpread::Input : public QWidget {
public:
    Input(FolderSpread* spread, QWidget* parent)
        : QWidget(parent)
        , m_spread(spread)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { }
    void enterEvent(QEnterEvent*) override
    {
        if (m_spread->m_model)
            m_spread->m_model->setIsPointerOnSpread(true);
    }
    void leaveEvent(QEvent*) override
    {
        m_spread->pointerLeft();
        if (m_spread->m_model)
            m_spread->m_model->setIsPointerOnSpread(false);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_spread->pointerDragged(event->position());
        else
            m_spread->pointerMoved(event->position());
    }
    void mousePressEvent(QMouseEvent* event) override { m_spread->pointerPressed(event->position(), event->button()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_spread->pointerReleased(event->position(), event->button(), event->modifiers());
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString tip = m_spread->toolTipAt(help->pos());
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QWidget::event(event);
    }

private:
    FolderSpread* m_spread;
};

double FolderSpread::Tween::value(double now) const
{
    const double t = now - start;
    double p;
    if (t <= 0)
        p = 0;
    else if (curve == Curve::spring)
        p = t >= settling(spring) ? 1 : spring.value(t);
    else
        p = easeProgress(curve == Curve::easeIn ? Easing::easeIn() : Easing::easeOut(), t, duration);
    return from + (to - from) * p;
}

double FolderSpread::Tween::end() const
{
    return start + (curve == Curve::spring ? settling(spring) : duration);
}

double FolderSpread::delay(int staggerIndex)
{
    return 0.03 + 0.022 * std::min(std::max(staggerIndex, 0), 14);
}

FolderSpread::FolderSpread(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(spreadAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // The pointer goes through to the panel: the sibling over the plate takes it.
    if (parent)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    m_input = new Input(this, parent ? parent : this);
    m_driver = new FrameDriver(this, 60, FrameDriver::ReduceMotion::Ignores, [this](double now) { frame(now); });
    hide();

    if (m_model) {
        connect(&m_model->spreading(), &SpreadState::spreadChanged, this, &FolderSpread::sync);
        // A folder taken out of the library takes its spread with it.
        connect(&m_model->store(), &FolderStore::foldersChanged, this, &FolderSpread::sync);
        connect(&m_model->spreading(), &SpreadState::isSpreadOutChanged, this, [this] {
            if (m_showing && m_model->spreading().isSpreadOut() != m_out)
                setOut(m_model->spreading().isSpreadOut(), MotionClock::now());
        });
        connect(&m_model->spreading(), &SpreadState::spreadFocusChanged, this, [this] {
            const double now = MotionClock::now();
            for (Item& item : m_items)
                updateHot(item, now);
            scheduleFrames();
            announceFocus();
        });
    }
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        invalidateCaches();
        update();
    });
}

FolderSpread::~FolderSpread()
{
    dropAccessibleItems(true);
    // The sibling belongs to the parent; it must not outlive the spread it forwards to.
    if (m_input && m_input->parent() != this)
        delete m_input;
}

void FolderSpread::setSource(const std::optional<Source>& source)
{
    if (m_source == source)
        return;
    m_source = source;
    if (m_showing && m_source) {
        relayout();
        update();
    }
    sync();
}

// ---- Following the model ----

void FolderSpread::sync()
{
    const std::optional<AppModel::Spread> spread = m_model ? m_model->spreading().spread() : std::nullopt;
    const bool shows = m_source && spread && spread->contents && m_model->store().folder(spread->folderID).has_value();
    if (!shows) {
        if (m_showing) {
            m_showing = false;
            m_items.clear();
            m_token.reset();
            m_hovered = -1;
            m_pressed = -1;
            m_driver->setWanted(false);
            m_input->hide();
            hide();
            dropAccessibleItems(true);
        }
        return;
    }
    // Another tile's spread (or the first one) starts afresh; the same tile's spread goes on.
    const bool fresh = !m_showing || !m_token || *m_token != spread->tile;
    if (fresh)
        reset();
    m_token = spread->tile;
    m_folderID = spread->folderID;
    m_contents = spread->contents;
    m_showing = true;
    show();
    raise();
    relayout();
    rebuildItems();
    m_input->show();
    m_input->raise();
    if (fresh && m_model->spreading().isSpreadOut())
        setOut(true, MotionClock::now());
    publishTargets();
    // The model drops the targets of a spread it has just replaced after announcing it.
    QTimer::singleShot(0, this, &FolderSpread::publishTargets);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void FolderSpread::reset()
{
    m_items.clear();
    m_plate = Tween {};
    m_out = false;
    m_hovered = -1;
    m_pressed = -1;
    m_footerPressed = false;
    m_lastPlateBounds = {};
    m_lastFooterBounds = {};
    m_targets.clear();
    dropAccessibleItems(false);
    m_plateCache = {};
    m_footerCache = {};
}

QRectF FolderSpread::glyphRect() const
{
    return m_source && m_source->glyph ? *m_source->glyph : m_layout.mouth;
}

QPointF FolderSpread::mouthPoint() const
{
    return m_layout.mouthPoint - m_layout.origin;
}

void FolderSpread::relayout()
{
    if (!m_source || !m_contents)
        return;
    const QSizeF oldSize = m_layout.size;
    m_layout = SpreadPlan::layout(m_source->tile, QSizeF(size()), *m_contents);
    if (m_source->glyph) {
        const QRectF glyph = *m_source->glyph;
        m_layout.mouth = glyph;
        m_layout.mouthPoint = QPointF(glyph.center().x(), glyph.top() + 0.4 * glyph.height());
    }
    // Whole pixels, so that placed items are blits.
    m_layout.origin = QPointF(std::round(m_layout.origin.x()), std::round(m_layout.origin.y()));
    if (oldSize != m_layout.size) {
        m_plateCache = {};
        m_footerCache = {};
    }
    m_targets = SpreadPlan::spreadTargets(
        m_contents->subfolders, m_contents->files, m_layout.drawers, m_layout.columns, m_layout.files);
    dropAccessibleItems(false);
    const QRect plate = QRectF(m_layout.origin, m_layout.size).toAlignedRect();
    m_input->setGeometry(m_input->parent() == this ? plate : plate.translated(pos()));
}

void FolderSpread::rebuildItems()
{
    const double now = MotionClock::now();
    std::vector<Item> previous = std::move(m_items);
    m_items.clear();
    auto take = [&previous](const QUrl& url, bool isFolder) -> std::optional<Item> {
        for (Item& item : previous) {
            if (item.url == url && item.isFolder == isFolder && !item.url.isEmpty()) {
                Item kept = std::move(item);
                item.url = QUrl();
                return kept;
            }
        }
        return std::nullopt;
    };
    const int drawers = std::min<int>(m_layout.drawers, m_contents->subfolders.size());
    const int cards = std::min<int>(m_layout.files, m_contents->files.size());
    m_items.reserve(drawers + cards);
    for (int n = 0; n < drawers + cards; ++n) {
        const bool isFolder = n < drawers;
        const int index = isFolder ? n : n - drawers;
        const QUrl url = isFolder ? m_contents->subfolders[index].url : m_contents->files[index].url;
        std::optional<Item> kept = take(url, isFolder);
        const bool isNew = !kept;
        Item item = kept ? std::move(*kept) : Item {};
        item.url = url;
        item.isFolder = isFolder;
        item.index = index;
        item.rest = {};
        item.lifted = {};
        if (isFolder) {
            item.drawer = DrawerFolder { m_contents->subfolders[index], m_source->tint, index,
                index % 3 == 0 ? 0.0 : (index % 3 == 1 ? 0.5 : 1.0) };
            item.rect = SpreadPlan::drawerRect(index, m_layout.drawers);
            item.outline = item.drawer.outline().translated(item.rect.topLeft());
        } else {
            const SpreadContents::File& file = m_contents->files[index];
            if (isNew || item.paper.file != file) {
                item.paper.file = file;
                item.paper.now = InsightDate::now();
                item.paper.dateText = SpreadTexts::relativeDate(file.date, item.paper.now);
                item.paper.thumbnail = SpreadThumbnails::shared().cached(file);
            }
            item.paper.tilt = kTilts[index % 5];
            item.rect = SpreadPlan::cardRect(index, m_layout.drawers, m_layout.columns);
        }
        if (isNew) {
            item.flight = Flight {};
            item.flight.reduced = MotionPreference::instance()->reduceMotion();
            item.flight.from = stagePose(item, Stage::inside, item.flight.reduced);
            item.flight.start = now;
            item.flight.first = Segment { Stage::inside, Curve::easeOut, 0, {} };
            item.hot = Tween { 0, 0, now, Curve::spring, 0, isFolder ? Springs::spreadHotFolder : Springs::spreadHotFile };
        }
        m_items.push_back(std::move(item));
        Item& placed = m_items.back();
        if (isNew && !placed.isFolder && !placed.paper.thumbnail) {
            const QUrl key = placed.url;
            SpreadThumbnails::shared().thumbnail(
                placed.paper.file, this, [this, key](SpreadThumbnails::EntryPtr entry) {
                    if (!entry)
                        return; // the placeholder stays; the next card made for the file asks again
                    for (Item& item : m_items) {
                        if (item.url == key && !item.isFolder && !item.paper.thumbnail) {
                            item.paper.thumbnail = entry;
                            item.thumbnailArrived = MotionClock::now();
                            item.rest = {};
                            item.lifted = {};
                            scheduleFrames();
                        }
                    }
                });
        }
        if (isNew && m_out)
            advance(placed, true, now);
        updateHot(placed, now);
    }
}

void FolderSpread::publishTargets()
{
    if (!m_showing || !m_model)
        return;
    if (m_model->spreading().spreadTargets() != m_targets)
        m_model->spreading().setSpreadTargets(m_targets);
}

// ---- Motion ----

void FolderSpread::setOut(bool out, double now)
{
    m_out = out;
    const double current = plateValue(now);
    if (out)
        m_plate = Tween { current, 1, now, Curve::spring, 0, Spring { kPlateOutResponse, kPlateOutDamping } };
    else
        m_plate = Tween { current, 0, now, Curve::easeIn, kPlateIn, {} };
    for (Item& item : m_items)
        advance(item, out, now);
    scheduleFrames();
}

void FolderSpread::advance(Item& item, bool out, double now)
{
    Flight flight;
    flight.start = now;
    flight.reduced = MotionPreference::instance()->reduceMotion();
    // The new run starts from wherever the item is drawn; a run that only fades starts from the
    // faded form of the stage the item has reached.
    flight.from = flight.reduced == item.flight.reduced
        ? pose(item, now)
        : stagePose(item, stageAt(item, now) == Stage::placed ? Stage::placed : Stage::inside, flight.reduced);
    if (flight.reduced) {
        flight.first = Segment { out ? Stage::placed : Stage::inside, Curve::easeOut, kFade, {} };
    } else if (out) {
        const int drawers = std::min<int>(m_layout.drawers, m_contents ? m_contents->subfolders.size() : 0);
        flight.delay = delay(item.isFolder ? item.index : drawers + item.index);
        flight.first = Segment { Stage::popped, Curve::easeOut, kPop, {} };
        flight.then = Segment { Stage::placed, Curve::spring, 0, Spring { kPlaceResponse, kPlaceDamping } };
    } else {
        flight.first = Segment { Stage::popped, Curve::easeIn, kRise, {} };
        flight.then = Segment { Stage::inside, Curve::easeIn, kDrop, {} };
    }
    // A newer run replaces the one before: what was still to come of it never happens.
    item.flight = flight;
}

FolderSpread::Pose FolderSpread::stagePose(const Item& item, Stage stage, bool reduced) const
{
    if (reduced)
        return Pose { 1, 0, QPointF(), stage == Stage::placed ? 1.0 : 0.0 };
    if (stage == Stage::placed)
        return Pose {};
    const QPointF toMouth = mouthPoint() - item.rect.center();
    const qreal rotation = toMouth.x() > 0 ? 9 : -9;
    if (stage == Stage::inside)
        return Pose { 0.26, rotation, toMouth + QPointF(0, 18), 1 };
    return Pose { 0.42, rotation, toMouth + QPointF(0, -30), 1 };
}

namespace {

double segmentDuration(const Spring& spring, bool isSpring, double duration)
{
    return isSpring ? settling(spring) : duration;
}

} // namespace

double FolderSpread::flightEnd(const Item& item) const
{
    const Flight& f = item.flight;
    double end = f.start + f.delay
        + segmentDuration(f.first.spring, f.first.curve == Curve::spring, f.first.duration);
    if (f.then)
        end += segmentDuration(f.then->spring, f.then->curve == Curve::spring, f.then->duration);
    return end;
}

FolderSpread::Pose FolderSpread::pose(const Item& item, double now) const
{
    const Flight& f = item.flight;
    auto progress = [](const Segment& segment, double t) {
        if (t <= 0)
            return 0.0;
        if (segment.curve == Curve::spring)
            return t >= settling(segment.spring) ? 1.0 : segment.spring.value(t);
        return easeProgress(
            segment.curve == Curve::easeIn ? Easing::easeIn() : Easing::easeOut(), t, segment.duration);
    };
    auto blend = [](const Pose& a, const Pose& b, double p) {
        return Pose { lerp(a.scale, b.scale, p), lerp(a.rotation, b.rotation, p),
            QPointF(lerp(a.shift.x(), b.shift.x(), p), lerp(a.shift.y(), b.shift.y(), p)),
            std::clamp(lerp(a.opacity, b.opacity, p), 0.0, 1.0) };
    };
    const double begin = f.start + f.delay;
    const double firstEnd
        = begin + segmentDuration(f.first.spring, f.first.curve == Curve::spring, f.first.duration);
    const Pose firstPose = stagePose(item, f.first.to, f.reduced);
    if (now < firstEnd || !f.then)
        return blend(f.from, firstPose, progress(f.first, now - begin));
    return blend(firstPose, stagePose(item, f.then->to, f.reduced), progress(*f.then, now - firstEnd));
}

bool FolderSpread::isInside(const Item& item, const Pose& p) const
{
    // An item resting inside the folder is not drawn: a tall card would show its foot below
    // the glyph.
    const Pose inside = stagePose(item, Stage::inside, item.flight.reduced);
    return std::abs(p.scale - inside.scale) < 1e-3 && std::abs(p.shift.x() - inside.shift.x()) < 0.01
        && std::abs(p.shift.y() - inside.shift.y()) < 0.01 && !item.flight.reduced;
}

std::optional<FolderSpread::Stage> FolderSpread::stageAt(const Item& item, double now) const
{
    const Flight& f = item.flight;
    const double firstEnd = f.start + f.delay
        + segmentDuration(f.first.spring, f.first.curve == Curve::spring, f.first.duration);
    return f.then && now >= firstEnd ? f.then->to : f.first.to;
}

double FolderSpread::plateValue(double now) const
{
    return m_plate.value(now);
}

bool FolderSpread::isHot(const Item& item) const
{
    const int index = indexOf(&item);
    return index == m_hovered || (m_model && m_model->spreading().spreadFocus() == item.url);
}

int FolderSpread::indexOf(const Item* item) const
{
    return m_items.empty() ? -1 : int(item - m_items.data());
}

void FolderSpread::updateHot(Item& item, double now)
{
    const double target = isHot(item) ? 1 : 0;
    if (item.hot.to == target)
        return;
    item.hot = Tween { item.hot.value(now), target, now, Curve::spring, 0, item.hot.spring };
}

void FolderSpread::setHovered(int index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    const double now = MotionClock::now();
    for (Item& item : m_items)
        updateHot(item, now);
    scheduleFrames();
}

bool FolderSpread::isAnimating() const
{
    if (!m_showing)
        return false;
    const double now = MotionClock::now();
    if (m_plate.end() > now)
        return true;
    for (const Item& item : m_items) {
        if (flightEnd(item) > now || item.hot.end() > now)
            return true;
        if (item.thumbnailArrived >= 0 && now - item.thumbnailArrived < kFade)
            return true;
    }
    return false;
}

bool FolderSpread::isFrameDriverRunning() const
{
    return m_driver->isRunning();
}

void FolderSpread::scheduleFrames()
{
    frame(MotionClock::now());
}

void FolderSpread::frame(double now)
{
    if (!m_showing)
        return;
    // A little past the end of every motion, so that its last frame is drawn at rest.
    constexpr double grace = 0.05;
    // One rectangle around everything that moved: the moving things crowd round the plate, and
    // a rectangular paint region lets every blit take the raster engine's fast paths (a region
    // of many rectangles sends each one through span clipping instead).
    QRect dirty;
    auto touch = [&dirty](QRectF& last, const QRectF& current, bool changing) {
        if (last == current && !changing)
            return;
        const QRectF both = last.united(current);
        if (!both.isEmpty())
            dirty |= both.toAlignedRect().adjusted(-1, -1, 1, 1);
        last = current;
    };
    const bool plateMoving = m_plate.end() > now - grace;
    bool moving = plateMoving;
    touch(m_lastPlateBounds, plateBounds(now), plateMoving);
    touch(m_lastFooterBounds, footerBounds(now), plateMoving);
    for (Item& item : m_items) {
        const Pose p = pose(item, now);
        const QRectF bounds = p.opacity > 0 && !isInside(item, p) ? itemBounds(item, p) : QRectF();
        const bool changing = flightEnd(item) > now - grace || item.hot.end() > now - grace
            || (item.thumbnailArrived >= 0 && now - item.thumbnailArrived < kFade + grace);
        touch(item.lastBounds, bounds, changing);
        moving = moving || changing;
    }
    if (!dirty.isEmpty())
        update(dirty);
    m_driver->setWanted(moving);
}

// ---- Drawing ----

bool FolderSpread::isUpright(const Pose& p)
{
    // Within the spring's overshoot of its place: drawn at full size, upright.
    return std::abs(p.scale - 1) < 0.025 && std::abs(p.rotation) < 0.5;
}

QRectF FolderSpread::itemBounds(const Item& item, const Pose& p) const
{
    if (isUpright(p)) {
        const QPointF at = m_layout.origin + p.shift;
        return item.rect.translated(at)
            .adjusted(-kSpreadItemBleed - 1, -kSpreadItemBleed - 1, kSpreadItemBleed + 1, kSpreadItemBleed + 1);
    }
    const QPointF c = item.rect.center();
    QTransform t;
    t.translate(m_layout.origin.x() + c.x() + p.shift.x(), m_layout.origin.y() + c.y() + p.shift.y());
    t.rotate(p.rotation);
    t.scale(p.scale, p.scale);
    t.translate(-c.x(), -c.y());
    const QRectF local
        = item.rect.adjusted(-kSpreadItemBleed, -kSpreadItemBleed, kSpreadItemBleed, kSpreadItemBleed);
    return t.mapRect(local).adjusted(-1, -1, 1, 1);
}

QRectF FolderSpread::plateBounds(double now) const
{
    const double p = plateValue(now);
    if (p <= 0)
        return {};
    const bool reduced = MotionPreference::instance()->reduceMotion();
    const qreal s = reduced ? 1 : 0.1 + 0.9 * p;
    const QRectF plate(QPointF(), m_layout.size);
    const QRectF shadowed = Shadows::bounds(plate, plateShadow(true)).united(plate);
    const QPointF m = mouthPoint();
    QTransform t;
    t.translate(m_layout.origin.x() + m.x(), m_layout.origin.y() + m.y());
    t.scale(s, s);
    t.translate(-m.x(), -m.y());
    return t.mapRect(shadowed).adjusted(-1, -1, 1, 1);
}

QRectF FolderSpread::footerBounds(double now) const
{
    if (!m_layout.hasMore || plateValue(now) <= 0)
        return {};
    return SpreadPlan::footerRect(m_layout.size).translated(m_layout.origin);
}

void FolderSpread::invalidateCaches()
{
    m_plateCache = {};
    m_footerCache = {};
    for (Item& item : m_items) {
        item.rest = {};
        item.lifted = {};
    }
}

void FolderSpread::ensurePlateCache()
{
    const qreal dpr = devicePixelRatioF();
    if (!m_plateCache.isNull() && m_plateCache.devicePixelRatio() == dpr)
        return;
    const bool dark = Appearance::instance()->isDark();
    const QRectF plate(QPointF(), m_layout.size);
    const ShadowStyle shadow = plateShadow(dark);
    const QRectF bounds = Shadows::bounds(plate, plateShadow(true)).united(plate).toAlignedRect();
    QPixmap pixmap((bounds.size() * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-bounds.topLeft());
    Shadows::drawRoundedRect(p, plate, kPlateRadius, shadow);
    const QPainterPath shape = Drawing::continuousRoundedRect(plate, kPlateRadius);
    // The shadow stays outside: the window colour is translucent.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(shape, Qt::transparent);
    p.restore();
    QColor window = Appearance::systemColor(SystemColor::WindowBackground, dark);
    window.setAlphaF(dark ? 0.95 : 0.97);
    p.fillPath(shape, window);
    QColor glow = Appearance::tintColor(m_source ? m_source->tint : ThemeTint::Blue, dark);
    glow.setAlphaF(dark ? 0.2 : 0.12);
    QColor clear = glow;
    clear.setAlphaF(0);
    // Towards the folder: from the bottom edge when the plate stands above it.
    QLinearGradient gradient(plate.topLeft(), plate.bottomLeft());
    gradient.setColorAt(m_layout.isAbove ? 1 : 0, glow);
    gradient.setColorAt(m_layout.isAbove ? 0 : 1, clear);
    p.fillPath(shape, gradient);
    const qreal w = 0.75;
    p.strokePath(Drawing::continuousRoundedRect(plate.adjusted(w / 2, w / 2, -w / 2, -w / 2), kPlateRadius - w / 2),
        QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.14 : 0.85), w));
    p.end();
    m_plateCache = pixmap;
}

void FolderSpread::ensureFooterCache()
{
    const qreal dpr = devicePixelRatioF();
    if (!m_layout.hasMore || !m_contents)
        return;
    if (!m_footerCache.isNull() && m_footerCache.devicePixelRatio() == dpr)
        return;
    const bool dark = Appearance::instance()->isDark();
    const QRectF footer = footerRect().translated(-m_layout.origin);
    QPixmap pixmap((footer.size() * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = QApplication::font();
    font.setPixelSize(int(kFooterTextSize));
    font.setWeight(QFont::Medium);
    const QColor ink = Appearance::systemColor(SystemColor::SecondaryLabel, dark);
    const QString text = SpreadTexts::more(SpreadPlan::moreCount(*m_contents, m_layout.plan()));
    const qreal textWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(0, 0, textWidth, footer.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    const qreal box = Symbols::boxSize(kFooterTextSize);
    Symbols::draw(p, QRectF(textWidth + 4, (footer.height() - box) / 2, box, box), QStringLiteral("arrow.up.forward"),
        ink, kFooterTextSize);
    p.end();
    m_footerCache = pixmap;
}

QRectF FolderSpread::footerRect() const
{
    if (!m_showing || !m_layout.hasMore || !m_contents)
        return {};
    QFont font = QApplication::font();
    font.setPixelSize(int(kFooterTextSize));
    font.setWeight(QFont::Medium);
    const QString text = SpreadTexts::more(SpreadPlan::moreCount(*m_contents, m_layout.plan()));
    const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 4 + Symbols::boxSize(kFooterTextSize);
    const QRectF row = SpreadPlan::footerRect(m_layout.size);
    const qreal x = std::round(row.center().x() - width / 2);
    return QRectF(x, row.y(), std::ceil(width), row.height()).translated(m_layout.origin);
}

QRect FolderSpread::holeRect() const
{
    // Whatever passes behind the glyph's front is hidden: from the mouth line down to just
    // below the glyph, a little wider than it.
    const QRectF glyph = glyphRect();
    const qreal mouthY = m_layout.mouthPoint.y();
    const QRectF hole(glyph.left() - 1, mouthY, glyph.width() + 2, glyph.bottom() - mouthY + 2);
    return QRect(QPoint(int(std::floor(hole.left())), int(std::floor(hole.top()))),
        QPoint(int(std::ceil(hole.right())) - 1, int(std::ceil(hole.bottom())) - 1));
}

void FolderSpread::clipForMouth(QPainter& painter, const QRectF& bounds) const
{
    // Only what reaches into the glyph is clipped: a clip of several rectangles costs every
    // draw under it the slow path.
    const QRect hole = holeRect();
    if (bounds.intersects(hole))
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(hole)));
    else
        painter.setClipping(false);
}

QPixmap FolderSpread::renderItem(const Item& item, qreal hot, double now) const
{
    const qreal dpr = devicePixelRatioF();
    const QSizeF size = item.rect.size() + QSizeF(2 * kSpreadItemBleed, 2 * kSpreadItemBleed);
    QPixmap pixmap((size * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.translate(kSpreadItemBleed, kSpreadItemBleed);
    SpreadItemLook look;
    look.hot = hot;
    look.focused = m_model && m_model->spreading().spreadFocus() == item.url;
    look.dark = Appearance::instance()->isDark();
    look.accent = palette().color(QPalette::Highlight);
    look.thumbnailOpacity
        = item.thumbnailArrived >= 0 ? easeProgress(Easing::easeOut(), now - item.thumbnailArrived, kFade) : 1;
    if (item.isFolder)
        item.drawer.paint(p, look);
    else
        item.paper.paint(p, look);
    return pixmap;
}

const QPixmap& FolderSpread::itemPixmap(Item& item, qreal hot, double now)
{
    static QPixmap scratch;
    const qreal dpr = devicePixelRatioF();
    const bool focused = m_model && m_model->spreading().spreadFocus() == item.url;
    const bool fading = item.thumbnailArrived >= 0 && now - item.thumbnailArrived < kFade;
    if (focused != item.cachedFocus) {
        item.rest = {};
        item.lifted = {};
        item.cachedFocus = focused;
    }
    if (fading || (hot > 0.001 && std::abs(hot - 1) > 0.001)) {
        scratch = renderItem(item, hot, now);
        return scratch;
    }
    QPixmap& cache = hot > 0.5 ? item.lifted : item.rest;
    if (cache.isNull() || cache.devicePixelRatio() != dpr)
        cache = renderItem(item, hot > 0.5 ? 1 : 0, now);
    return cache;
}

void FolderSpread::paintItem(QPainter& painter, Item& item, double now)
{
    const Pose p = pose(item, now);
    if (p.opacity <= 0.001 || isInside(item, p))
        return;
    const QPixmap& pixmap = itemPixmap(item, item.hot.value(now), now);
    const QPointF topLeft = m_layout.origin + item.rect.topLeft() - QPointF(kSpreadItemBleed, kSpreadItemBleed);
    clipForMouth(painter, itemBounds(item, p));
    painter.setOpacity(p.opacity);
    if (isUpright(p)) {
        // The tail of the spring into place (or a hover) only moves the item: a blit at whole pixels.
        const QPointF at = topLeft + p.shift;
        painter.drawPixmap(QPointF(std::round(at.x()), std::round(at.y())), pixmap);
    } else {
        const QPointF c = m_layout.origin + item.rect.center();
        painter.save();
        // Small and quick, an item needs no filtering; it does as it settles into place.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, p.scale > 0.9);
        painter.translate(c + p.shift);
        painter.rotate(p.rotation);
        painter.scale(p.scale, p.scale);
        painter.translate(-c);
        painter.drawPixmap(topLeft, pixmap);
        painter.restore();
    }
    painter.setOpacity(1);
}

void FolderSpread::paintEvent(QPaintEvent*)
{
    if (!m_showing)
        return;
    const double now = MotionClock::now();
    QPainter painter(this);

    // The plate, grown out of the mouth.
    const double plate = plateValue(now);
    if (plate > 0) {
        ensurePlateCache();
        const bool reduced = MotionPreference::instance()->reduceMotion();
        const qreal s = reduced ? 1 : 0.1 + 0.9 * plate;
        const QRectF bounds
            = Shadows::bounds(QRectF(QPointF(), m_layout.size), plateShadow(true)).united(QRectF(QPointF(), m_layout.size)).toAlignedRect();
        clipForMouth(painter, plateBounds(now));
        painter.setOpacity(std::clamp(plate, 0.0, 1.0));
        if (std::abs(s - 1) < 0.002) {
            painter.drawPixmap(m_layout.origin + bounds.topLeft(), m_plateCache);
        } else {
            const QPointF m = mouthPoint();
            painter.save();
            // Unfiltered: the plate is a soft gradient, and filtering a pixmap this large in every
            // frame costs more than the frame may take. At rest it is blitted as it is.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.translate(m_layout.origin + m);
            painter.scale(s, s);
            painter.translate(-m);
            painter.drawPixmap(bounds.topLeft(), m_plateCache);
            painter.restore();
        }
        painter.setOpacity(1);
    }

    // Drawers from the oldest (at the top, behind) to the newest (in front), then the cards.
    const int drawers = int(std::count_if(m_items.begin(), m_items.end(), [](const Item& i) { return i.isFolder; }));
    for (int i = drawers - 1; i >= 0; --i)
        paintItem(painter, m_items[size_t(i)], now);
    for (size_t k = size_t(drawers); k < m_items.size(); ++k)
        paintItem(painter, m_items[k], now);

    if (m_layout.hasMore && plate > 0) {
        ensureFooterCache();
        clipForMouth(painter, footerBounds(now));
        painter.setOpacity(std::clamp(plate, 0.0, 1.0));
        painter.drawPixmap(footerRect().topLeft(), m_footerCache);
        painter.setOpacity(1);
    }
}

void FolderSpread::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_showing) {
        relayout();
        rebuildItems();
        publishTargets();
        update();
    }
}

void FolderSpread::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        invalidateCaches();
    QWidget::changeEvent(event);
}

bool FolderSpread::event(QEvent* event)
{
    if (event->type() == QEvent::Move && m_showing)
        relayout();
    return QWidget::event(event);
}

// ---- Accessibility ----

// One item of the spread for assistive technology: a button named after its file or subfolder
// that opens it. The item has no object of its own; it is found again by its URL on every call,
// so a rebuilt spread never leaves it pointing at a dead item.
class FolderSpread::AccessibleItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleItem(FolderSpread* spread, const QUrl& url)
        : m_spread(spread)
        , m_url(url)
    {
    }

    const QUrl& url() const { return m_url; }

    bool isValid() const override { return m_spread && item(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_spread ? m_spread->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_spread.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        const Item* i = item();
        if (!i)
            return {};
        switch (t) {
        case QAccessible::Name: return i->isFolder ? i->drawer.subfolder.name : i->paper.file.name;
        case QAccessible::Description:
            return i->isFolder ? SpreadTexts::itemCount(i->drawer.subfolder.itemCount) : i->paper.dateText;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        const Item* i = item();
        if (!i)
            return {};
        const QRect local = i->rect.translated(m_spread->m_layout.origin).toAlignedRect();
        return QRect(m_spread->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const Item* i = item();
        if (!i || !m_spread->isVisible()
            || m_spread->stageAt(*i, MotionClock::now()) != FolderSpread::Stage::placed) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        s.focused = m_spread->m_model && m_spread->m_model->spreading().spreadFocus() == m_url;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return { pressAction() }; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        const Item* i = item();
        if (name == pressAction() && i && m_spread->m_model)
            m_spread->m_model->openSpreadItem(m_url, i->isFolder, {});
    }

private:
    const Item* item() const
    {
        if (!m_spread || !m_spread->m_showing)
            return nullptr;
        for (const Item& i : m_spread->m_items)
            if (i.url == m_url)
                return &i;
        return nullptr;
    }

    QPointer<FolderSpread> m_spread;
    QUrl m_url;
};

namespace {

// The spread itself: a list of its items, in the order the keyboard walks them.
class SpreadAccessible : public QAccessibleWidget {
public:
    explicit SpreadAccessible(FolderSpread* spread)
        : QAccessibleWidget(spread, QAccessible::List)
    {
    }
    FolderSpread* spread() const { return static_cast<FolderSpread*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return spread()->accessibleName().isEmpty() ? spread()->folderName() : spread()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return spread()->accessibleItemCount(); }
    QAccessibleInterface* child(int index) const override { return spread()->accessibleItem(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (spread()->accessibleItem(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* item = spread()->accessibleItem(i);
            if (item && item->rect().contains(x, y) && !item->state().invisible)
                return item;
        }
        return nullptr;
    }
};

QAccessibleInterface* spreadAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("FolderSpread") && object && object->isWidgetType())
        return new SpreadAccessible(static_cast<FolderSpread*>(object));
    return nullptr;
}

} // namespace

QString FolderSpread::folderName() const
{
    if (!m_showing || !m_model)
        return {};
    const std::optional<FolderItem> folder = m_model->store().folder(m_folderID);
    return folder ? folder->displayName() : QString();
}

int FolderSpread::accessibleItemCount() const
{
    return m_showing ? int(m_targets.size()) : 0;
}

QAccessibleInterface* FolderSpread::accessibleItem(int index) const
{
    if (index < 0 || index >= accessibleItemCount())
        return nullptr;
    const QUrl url = m_targets[index].url;
    if (const auto it = m_accessibleItems.constFind(url); it != m_accessibleItems.cend())
        return QAccessible::accessibleInterface(*it);
    auto* item = new AccessibleItem(const_cast<FolderSpread*>(this), url);
    m_accessibleItems.insert(url, QAccessible::registerAccessibleInterface(item));
    return item;
}

void FolderSpread::dropAccessibleItems(bool all)
{
    for (auto it = m_accessibleItems.begin(); it != m_accessibleItems.end();) {
        const bool kept = !all && std::any_of(m_targets.cbegin(), m_targets.cend(),
                                      [&](const SpreadTarget& t) { return t.url == it.key(); });
        if (kept) {
            ++it;
        } else {
            QAccessible::deleteAccessibleInterface(*it);
            it = m_accessibleItems.erase(it);
        }
    }
}

void FolderSpread::announceFocus()
{
    if (!QAccessible::isActive() || !m_model || !m_model->spreading().spreadFocus())
        return;
    for (int i = 0; i < accessibleItemCount(); ++i) {
        if (m_targets[i].url == *m_model->spreading().spreadFocus()) {
            QAccessibleEvent event(accessibleItem(i), QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
            return;
        }
    }
}

// ---- Items by position ----

QRectF FolderSpread::itemRect(const QUrl& url) const
{
    for (const Item& item : m_items)
        if (item.url == url)
            return item.rect.translated(m_layout.origin);
    return {};
}

std::optional<FolderSpread::Stage> FolderSpread::stage(const QUrl& url) const
{
    const double now = MotionClock::now();
    for (const Item& item : m_items)
        if (item.url == url)
            return stageAt(item, now);
    return std::nullopt;
}

FolderSpread::Item* FolderSpread::itemAt(const QPointF& at)
{
    const double now = MotionClock::now();
    // Cards lie in front of the drawers, and each newer drawer in front of the older ones.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        Item& item = *it;
        if (item.isFolder)
            break;
        if (item.rect.contains(at) && stageAt(item, now) == Stage::placed)
            return &item;
    }
    for (Item& item : m_items) {
        if (!item.isFolder)
            break;
        if (stageAt(item, now) != Stage::placed)
            continue;
        if (item.outline.contains(at))
            return &item;
    }
    return nullptr;
}

// ---- Pointer and keyboard ----

void FolderSpread::pointerMoved(const QPointF& at)
{
    Item* item = itemAt(at);
    setHovered(item ? indexOf(item) : -1);
}

void FolderSpread::pointerLeft()
{
    setHovered(-1);
}

void FolderSpread::pointerPressed(const QPointF& at, Qt::MouseButton button)
{
    m_pressed = -1;
    m_footerPressed = false;
    if (button != Qt::LeftButton)
        return;
    m_pressedAt = at;
    if (Item* item = itemAt(at))
        m_pressed = indexOf(item);
    else if (m_out && footerRect().translated(-m_layout.origin).contains(at))
        m_footerPressed = true;
}

void FolderSpread::pointerDragged(const QPointF& at)
{
    if (m_pressed < 0 || m_dragging || size_t(m_pressed) >= m_items.size())
        return;
    if ((at - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag(m_items[size_t(m_pressed)]);
}

void FolderSpread::pointerReleased(const QPointF& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const int pressed = m_pressed;
    const bool footer = m_footerPressed;
    m_pressed = -1;
    m_footerPressed = false;
    if (button != Qt::LeftButton || !m_model)
        return;
    if (footer && footerRect().translated(-m_layout.origin).contains(at)) {
        m_model->open(m_folderID, AppModel::OpenMode::open);
        return;
    }
    Item* item = itemAt(at);
    if (!item || indexOf(item) != pressed)
        return;
    const QUrl url = item->url;
    const bool isFolder = item->isFolder;
    m_model->openSpreadItem(url, isFolder, modifiers);
}

QString FolderSpread::toolTipAt(const QPointF& at)
{
    const Item* item = itemAt(at);
    if (!item)
        return {};
    return item->isFolder ? item->drawer.subfolder.name : item->paper.file.name;
}

void FolderSpread::startDrag(Item& item)
{
    if (!m_model)
        return;
    m_dragging = true;
    // The spread stays out while its item is dragged: said before the drag exists.
    m_model->spreading().setIsDraggingFromSpread(true);
    auto* drag = new QDrag(m_input);
    drag->setMimeData(DragSupport::filePayload(item.url.toLocalFile()));
    const double now = MotionClock::now();
    const QPixmap picture = itemPixmap(item, 0, now);
    drag->setPixmap(picture);
    drag->setHotSpot(((m_pressedAt - item.rect.topLeft() + QPointF(kSpreadItemBleed, kSpreadItemBleed))).toPoint());
    QPointer<FolderSpread> self(this);
    DragSupport::runInternalDrag(drag, m_model);
    if (self) {
        m_dragging = false;
        m_pressed = -1;
    }
}

bool FolderSpread::handleKey(QKeyEvent* event)
{
    if (!m_showing || !m_model || !m_model->spreading().isSpreadOut())
        return false;
    publishTargets();
    switch (event->key()) {
    case Qt::Key_Up: m_model->moveSpreadFocus(AppModel::SpreadMove::up); return true;
    case Qt::Key_Down: m_model->moveSpreadFocus(AppModel::SpreadMove::down); return true;
    case Qt::Key_Left: m_model->moveSpreadFocus(AppModel::SpreadMove::left); return true;
    case Qt::Key_Right: m_model->moveSpreadFocus(AppModel::SpreadMove::right); return true;
    case Qt::Key_Tab: m_model->moveSpreadFocus(AppModel::SpreadMove::next); return true;
    case Qt::Key_Backtab: m_model->moveSpreadFocus(AppModel::SpreadMove::previous); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: return m_model->openSpreadFocus(event->modifiers());
    default: return false;
    }
}
