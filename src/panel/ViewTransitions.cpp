/*
 * Animates views coming, going and changing place, each on an AnimatedValue that runs from 0 to 1.
 * An entrance poses the widget through a temporary graphics effect, while an exit moves a picture
 * of the widget that deletes itself at the end, so the real widget can go at once. LayoutGlide
 * works on real child positions: capture records them, the caller's layout moves the children, and
 * glide puts them back and walks them to their new places. It tells its own moves from the
 * layout's by comparing each child's position with the one it last set.
 */
#include "panel/ViewTransitions.h"

#include "kit/AnimatedValue.h"
#include "model/Springs.h"
#include "kit/PoseEffect.h"
#include "platform/MotionPreference.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <cmath>

// ---- Entrances and exits ----

namespace {

QPointF lerp(const QPointF& a, const QPointF& b, qreal t)
{
    return a + (b - a) * t;
}

qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

// Draws `picture` (logical size) at `topLeft` in the given pose, scaled about its centre.
void drawPosed(QPainter* painter, const QPixmap& picture, const QPointF& topLeft, qreal opacity, qreal scale)
{
    if (picture.isNull() || opacity <= 0.001)
        return;
    const QSizeF size = picture.deviceIndependentSize();
    const QPointF centre = topLeft + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplies into the painter's present opacity, so a fade already set on the painter is kept.
    painter->setOpacity(painter->opacity() * std::clamp(opacity, 0.0, 1.0));
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->drawPixmap(topLeft, picture);
    painter->restore();
}

// The name put on entrance effects, by which isEntering tells them from other graphics effects.
const QString kEntrance = QStringLiteral("ViewTransitions::entrance");

// Brings `widget` in from `from`: one picture of it, taken at the first drawing, posed on the way
// by the kit's pose effect, which goes (and the widget paints itself again) once it is in place.
QGraphicsEffect* makeEntrance(
    QWidget* widget, const ViewTransitions::Pose& from, const Spring& spring, bool movesWhenReduced, double delay)
{
    auto* progress = new AnimatedValue(widget, 0);
    const QPointer<QWidget> target(widget);
    auto* effect = new PoseEffect(
        nullptr,
        [progress, from](const QSizeF& size) {
            const double p = progress->value();
            const QPointF shift
                = from.offset + QPointF(from.sizeOffset.x() * size.width(), from.sizeOffset.y() * size.height());
            // A spring may carry p past 1: scale and shift follow the overshoot, but opacity is
            // clamped. From opacity 0 and an offset of 20, p = 0.25 gives opacity 0.25 and a shift
            // of 15.
            return PoseEffect::Pose { lerp(from.opacity, 1.0, std::clamp(p, 0.0, 1.0)), lerp(from.scale, 1.0, p),
                shift * (1 - p), 0 };
        },
        PoseEffect::Picture::Kept);
    effect->setObjectName(kEntrance);
    effect->setReach(
        [from](const QRectF& rect) {
            // Only a start scale above 1 needs extra room: 1.2 on a 100-wide rectangle adds 10 on
            // each side. The union below then takes in both the start and the resting place.
            const qreal grow = std::max<qreal>(0, from.scale - 1);
            QRectF bounds = rect.adjusted(-rect.width() * grow / 2, -rect.height() * grow / 2, rect.width() * grow / 2,
                rect.height() * grow / 2);
            const QPointF shift
                = from.offset + QPointF(from.sizeOffset.x() * rect.width(), from.sizeOffset.y() * rect.height());
            return bounds.united(bounds.translated(shift));
        },
        PoseEffect::Covers::View);
    // The pose function holds a bare pointer to progress, so the effect owns it and the two go
    // together.
    progress->setParent(effect);
    progress->setMovesWhenMotionReduced(movesWhenReduced);
    progress->setOnChange([effect] { effect->update(); });
    // In place, or stopped before (hidden, motion reduced): the view is simply there. Not from
    // inside the frame that is running: the effect owns that frame's driver.
    progress->setOnFinish([target, self = QPointer<QGraphicsEffect>(effect), done = std::make_shared<bool>(false)] {
        // The flag lets only the first finish queue the removal.
        if (std::exchange(*done, true))
            return;
        // The widget is the timer's context, so nothing runs once it is deleted. The check on the
        // current effect keeps a later effect from being removed in place of this one. Clearing
        // the effect also deletes it, and progress with it.
        QTimer::singleShot(0, target, [target, self] {
            if (target && self && target->graphicsEffect() == self)
                target->setGraphicsEffect(nullptr);
        });
    });
    progress->animateTo(1, spring, delay);
    return effect;
}

// Turns the size-relative part into points and clears it so that it is not added twice: a
// sizeOffset of 0.5 down on a height of 80 adds 40. The exit uses the widget's full size here,
// even when only a part of it is pictured.
ViewTransitions::Pose withSize(ViewTransitions::Pose pose, const QSize& size)
{
    pose.offset += QPointF(pose.sizeOffset.x() * size.width(), pose.sizeOffset.y() * size.height());
    pose.sizeOffset = {};
    return pose;
}

class LeavingPicture : public QWidget {
public:
    LeavingPicture(QWidget* widget, QWidget* layer, const ViewTransitions::Pose& to, bool movesWhenReduced)
        : QWidget(layer)
        , m_to(withSize(to, widget->size()))
        , m_movesWhenReduced(movesWhenReduced)
    {
        setObjectName(QStringLiteral("LeavingPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The view and its children only: no window background behind them. Only the part
        // on screen: a long board in a scroll view is seen through its viewport.
        QRect shown = widget->visibleRegion().boundingRect();
        // An empty visible region, as for a view scrolled out of sight, falls back to the whole
        // widget.
        if (shown.isEmpty())
            shown = widget->rect();
        const qreal ratio = widget->devicePixelRatioF();
        m_picture = QPixmap(shown.size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        widget->render(&m_picture, QPoint(), QRegion(shown), QWidget::DrawChildren);
        // From here on the numbers are in the layer's coordinates, and mapTo needs the layer to be
        // an ancestor of the widget.
        const QRect at = shown.translated(widget->mapTo(layer, QPoint(0, 0)));
        const qreal grow = std::max<qreal>(0, m_to.scale - 1);
        QRectF bounds = QRectF(at).adjusted(
            -at.width() * grow / 2, -at.height() * grow / 2, at.width() * grow / 2, at.height() * grow / 2);
        bounds = bounds.united(bounds.translated(m_to.offset));
        const QRect frame = bounds.toAlignedRect();
        // Where the picture rests inside this larger frame. A 100 by 40 picture at (10, 20)
        // leaving by (0, -30) gets a frame at (10, -10) of 100 by 70, and an origin of (0, 30).
        m_origin = QPointF(at.topLeft() - frame.topLeft());
        setGeometry(frame);
    }

    void start(const Spring& spring)
    {
        // A child added to a parent already on screen stays hidden until it is shown.
        show();
        m_progress = new AnimatedValue(this, 0, [this] { update(); });
        m_progress->setMovesWhenMotionReduced(m_movesWhenReduced);
        // Gone (hidden, motion reduced) or done: the picture goes.
        m_progress->setOnFinish([this] { deleteLater(); });
        m_progress->animateTo(1, spring);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_progress)
            return;
        QPainter painter(this);
        const double p = m_progress->value();
        // The entrance in reverse: at 0 the picture is the view at rest, at 1 it has the full exit
        // pose.
        drawPosed(&painter, m_picture, m_origin + m_to.offset * p, lerp(1.0, m_to.opacity, std::clamp(p, 0.0, 1.0)),
            lerp(1.0, m_to.scale, p));
    }

private:
    ViewTransitions::Pose m_to;
    bool m_movesWhenReduced;
    QPixmap m_picture;
    QPointF m_origin;
    AnimatedValue* m_progress = nullptr;
};

// With motion reduced, a pose keeps only its opacity, and moves on the plain fade.
bool fadesInstead(ViewTransitions::WhenReduced reduced)
{
    return reduced == ViewTransitions::WhenReduced::Fades && MotionPreference::instance()->reduceMotion();
}

ViewTransitions::Pose fadeOnly(const ViewTransitions::Pose& pose)
{
    return ViewTransitions::Pose { pose.opacity, 1, {}, {} };
}

} // namespace

namespace ViewTransitions {

// isVisible also covers the ancestors, so a widget inside a hidden page does not count as seen.
bool canAnimate(const QWidget* widget)
{
    return widget && widget->isVisible() && !MotionPreference::instance()->reduceMotion();
}

void enter(QWidget* widget, const Pose& from, const Spring& spring, WhenReduced reduced, double delay)
{
    const bool fades = fadesInstead(reduced);
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    // The parent is tested because the widget itself may not be shown yet. A fade runs just when
    // motion is reduced, where canAnimate would refuse, so it asks for visibility alone.
    const bool seen = fades ? parent && parent->isVisible() : canAnimate(parent);
    if (!widget || !seen || widget->graphicsEffect())
        return;
    widget->setGraphicsEffect(fades ? makeEntrance(widget, fadeOnly(from), Springs::fade, true, delay)
                                    : makeEntrance(widget, from, spring, false, delay));
}

bool isEntering(const QWidget* widget)
{
    return widget && widget->graphicsEffect() && widget->graphicsEffect()->objectName() == kEntrance;
}

// Call this while the widget is still shown, since the picture is rendered from it. The layer owns
// the result, which deletes itself when its run ends, so a caller that keeps it needs a guarded
// pointer.
QWidget* leave(QWidget* widget, const Pose& to, const Spring& spring, WhenReduced reduced, QWidget* layer)
{
    const bool fades = fadesInstead(reduced);
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    const bool seen = fades ? parent && parent->isVisible() : canAnimate(parent);
    if (!widget || widget->isHidden() || !seen || widget->size().isEmpty())
        return nullptr;
    auto* picture = new LeavingPicture(widget, layer ? layer : parent, fades ? fadeOnly(to) : to, fades);
    picture->start(fades ? Springs::fade : spring);
    return picture;
}

// Looks at direct children only, so a picture laid in another layer is counted there and not under
// the widget's parent.
int leavingCount(const QWidget* parent)
{
    int count = 0;
    for (QObject* child : parent->children()) {
        if (child->objectName() == QLatin1String("LeavingPicture"))
            ++count;
    }
    return count;
}

} // namespace ViewTransitions

// ---- LayoutGlide ----

LayoutGlide::LayoutGlide(QWidget* container)
    : QObject(container)
    , m_container(container)
    , m_progress(new AnimatedValue(container, 1))
{
    m_progress->setParent(this);
    // glide and stop set m_restarting around their own jumps, so that these neither move children
    // through frame nor enter stop again.
    m_progress->setOnChange([this] {
        if (!m_restarting && m_progress->isAnimating())
            frame(m_progress->value());
    });
    // Arrived, or stopped before (hidden, motion reduced): every child is in its place.
    m_progress->setOnFinish([this] {
        if (!m_restarting)
            stop();
    });
}

// A child caught in mid-glide is recorded where it stands at that moment, so the next glide
// carries on from there without a jump.
void LayoutGlide::capture()
{
    m_captured.clear();
    for (QObject* child : m_container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isHidden() && !widget->isWindow())
            m_captured.insert(widget, widget->pos());
    }
}

void LayoutGlide::glide(std::optional<Spring> spring)
{
    // Where each child is going: a child the layout did not move again keeps its old target.
    QHash<QWidget*, QPoint> oldTargets;
    // A child still at its last placed position was not touched by the layout, so its present
    // position is only a point on the way.
    for (const Item& item : std::as_const(m_items)) {
        if (item.widget && item.widget->pos() == item.placed)
            oldTargets.insert(item.widget, item.target);
    }
    if (!spring || !ViewTransitions::canAnimate(m_container)) {
        stop();
        m_captured.clear();
        return;
    }
    QList<Item> items;
    QRegion area;
    for (auto it = m_captured.cbegin(); it != m_captured.cend(); ++it) {
        QWidget* widget = it.key();
        // The captured keys are bare pointers, and a child may have been deleted since. Looking it
        // up among the children first keeps a dead one from being dereferenced.
        if (!m_container->children().contains(widget) || widget->isHidden())
            continue;
        // A tile bound for 100 that stands at 40, and that the layout left alone, keeps 100 as its
        // target and sets off again from 40.
        const QPoint target = oldTargets.value(widget, widget->pos());
        if (target == it.value())
            continue;
        items.append({ widget, target, QPointF(it.value()), it.value() });
        area += widget->geometry();
        widget->move(it.value());
    }
    // Children that were gliding and are not captured again go straight home.
    for (const Item& item : std::as_const(m_items)) {
        if (item.widget && !m_captured.contains(item.widget) && item.widget->pos() == item.placed)
            item.widget->move(item.target);
    }
    m_captured.clear();
    m_items = items;
    // Off again from where they stand now: the new run starts from rest at 0.
    m_restarting = true;
    // m_items already holds the new run. Without the flag, a finish reported by this jump would
    // call stop and send the children straight to their targets.
    m_progress->jumpTo(0);
    m_restarting = false;
    if (!area.isEmpty())
        emit moved(area);
    if (m_items.isEmpty())
        m_progress->jumpTo(1);
    else
        m_progress->animateTo(1, *spring);
}

bool LayoutGlide::isGliding() const
{
    return !m_items.isEmpty();
}

void LayoutGlide::frame(qreal p)
{
    QRegion area;
    for (Item& item : m_items) {
        if (!item.widget)
            continue;
        // The layout placed it again meanwhile (a resize): head for the new place.
        if (item.widget->pos() != item.placed && item.widget->pos() != item.target)
            item.target = item.widget->pos();
        const QPoint at = lerp(item.from, QPointF(item.target), p).toPoint();
        area += item.widget->geometry();
        item.widget->move(at);
        // Kept as the rounded position, so that the next frame can compare it exactly with pos().
        item.placed = at;
        area += item.widget->geometry();
    }
    if (!area.isEmpty())
        emit moved(area);
}

void LayoutGlide::stop()
{
    QRegion area;
    // The list is emptied before any child moves, so isGliding is already false for whoever hears
    // the signal below.
    const QList<Item> items = std::exchange(m_items, {});
    for (const Item& item : items) {
        if (!item.widget)
            continue;
        area += item.widget->geometry();
        // Only a child still where the glide left it is sent home; one the layout has moved since
        // keeps its new place.
        if (item.widget->pos() == item.placed)
            item.widget->move(item.target);
        area += item.widget->geometry();
    }
    if (m_progress->isAnimating()) {
        m_restarting = true;
        m_progress->jumpTo(1);
        m_restarting = false;
    }
    if (!area.isEmpty())
        emit moved(area);
}
