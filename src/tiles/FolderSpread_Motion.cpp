/*
 * Works out where the plate and each item are at any moment, and repaints what has changed.
 * setOut() starts the plate's animation and gives each item a flight of one or two segments;
 * pose() derives the item's place from that flight and the time alone, with no state advanced per
 * frame. frame() compares the new bounds with those last drawn, asks for one repaint around the
 * differences, and keeps the driver running while something still moves. Hover and keyboard focus
 * go through a separate value per item, which changes its picture but not its bounds.
 */
#include "tiles/FolderSpread.h"

#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"

#include <algorithm>
#include <cmath>

namespace {

// Not clamped, so a spring above 1 carries past the target: from 0.42 to 1 at 1.1 gives 1.058.
qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

// A spring lasts until it settles, so the duration stored with it, 0 in advance(), is ignored.
double segmentDuration(const Spring& spring, bool isSpring, double duration)
{
    return isSpring ? spring.settlingDuration() : duration;
}

} // namespace

// Time before the start counts as 0 and time past the end as the full duration. A duration of zero
// or less counts as finished, which also avoids the division.
double FolderSpread::easeProgress(const QEasingCurve& curve, double t, double duration)
{
    if (duration <= 0)
        return 1;
    return curve.valueForProgress(std::clamp(t / duration, 0.0, 1.0));
}

void FolderSpread::setOut(bool out, double now)
{
    m_out = out;
    if (out)
        m_plate->animateTo(1, Springs::spreadPlate);
    else
        m_plate->animateTo(0, AnimatedValue::Timing { kPlateIn, Easing::easeIn() });
    // All items get the same start time; their stagger comes from the delay alone.
    for (Item& item : m_items)
        advance(item, out, now);
    // Last, so that the first frame already sees the new flights and can start the driver.
    scheduleFrames();
}

// Replaces an item's flight with a new run, out to its place or back into the folder. It may be
// called in the middle of a run.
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
        // With motion reduced there is a single fade in place: no delay and no second segment.
        flight.first = Segment { out ? Stage::placed : Stage::inside, Curve::easeOut, kFade, {} };
    } else if (out) {
        // Cards queue behind the drawers: with two drawers, drawer 1 gets delay(1), card 0 gets
        // delay(2) and card 1 gets delay(3). On the way back there is no delay.
        const int drawers = std::min<int>(m_layout.drawers, m_contents ? m_contents->subfolders.size() : 0);
        flight.delay = delay(item.isFolder ? item.index : drawers + item.index);
        flight.first = Segment { Stage::popped, Curve::easeOut, kPop, {} };
        flight.then = Segment { Stage::placed, Curve::spring, 0, Springs::spreadPlace };
    } else {
        flight.first = Segment { Stage::popped, Curve::easeIn, kRise, {} };
        flight.then = Segment { Stage::inside, Curve::easeIn, kDrop, {} };
    }
    // A newer run replaces the one before: what was still to come of it never happens.
    item.flight = flight;
}

// The pose of a stage relative to the item's final place, so the placed stage needs no shift. The
// two others are measured from the mouth and tilt by which side of it the item lies on.
FolderSpread::Pose FolderSpread::stagePose(const Item& item, Stage stage, bool reduced) const
{
    if (reduced)
        return Pose { 1, 0, QPointF(), stage == Stage::placed ? 1.0 : 0.0 };
    if (stage == Stage::placed)
        return Pose {};
    // For a centre of (40, 200) and a mouth at (100, 260) this is (60, 60): inside shifts by (60,
    // 78), 18 below the mouth, and popped by (60, 30), 30 above it. The item lies left of the
    // mouth, so it turns by 9.
    const QPointF toMouth = mouthPoint() - item.rect.center();
    const qreal rotation = toMouth.x() > 0 ? 9 : -9;
    if (stage == Stage::inside)
        return Pose { 0.26, rotation, toMouth + QPointF(0, 18), 1 };
    return Pose { 0.42, rotation, toMouth + QPointF(0, -30), 1 };
}

double FolderSpread::flightEnd(const Item& item) const
{
    const Flight& f = item.flight;
    double end = f.start + f.delay
        + segmentDuration(f.first.spring, f.first.curve == Curve::spring, f.first.duration);
    if (f.then)
        end += segmentDuration(f.then->spring, f.then->curve == Curve::spring, f.then->duration);
    return end;
}

// Blends from the start pose to the first stage, then from that stage to the second. The second
// blend begins at exactly the pose where the first one ends, so there is no jump between them.
FolderSpread::Pose FolderSpread::pose(const Item& item, double now) const
{
    const Flight& f = item.flight;
    auto progress = [](const Segment& segment, double t) {
        // During the delay the item waits in its start pose.
        if (t <= 0)
            return 0.0;
        // Exactly 1 once settled, so that the item ends precisely on its stage pose and not a
        // trace beside it.
        if (segment.curve == Curve::spring)
            return t >= segment.spring.settlingDuration() ? 1.0 : segment.spring.value(t);
        return easeProgress(
            segment.curve == Curve::easeIn ? Easing::easeIn() : Easing::easeOut(), t, segment.duration);
    };
    auto blend = [](const Pose& a, const Pose& b, double p) {
        // Scale, rotation and shift may overshoot with the spring; opacity may not.
        return Pose { lerp(a.scale, b.scale, p), lerp(a.rotation, b.rotation, p),
            QPointF(lerp(a.shift.x(), b.shift.x(), p), lerp(a.shift.y(), b.shift.y(), p)),
            std::clamp(lerp(a.opacity, b.opacity, p), 0.0, 1.0) };
    };
    const double begin = f.start + f.delay;
    const double firstEnd
        = begin + segmentDuration(f.first.spring, f.first.curve == Curve::spring, f.first.duration);
    const Pose firstPose = stagePose(item, f.first.to, f.reduced);
    // With a start of 10, a delay of 0.1 and a first segment of 0.2, this branch holds until 10.3.
    // Without a second segment it holds for good, and the progress stays at 1.
    if (now < firstEnd || !f.then)
        return blend(f.from, firstPose, progress(f.first, now - begin));
    return blend(firstPose, stagePose(item, f.then->to, f.reduced), progress(*f.then, now - firstEnd));
}

bool FolderSpread::isInside(const Item& item, const Pose& p) const
{
    // An item resting inside the folder is not drawn: a tall card would show its foot below
    // the glyph.
    const Pose inside = stagePose(item, Stage::inside, item.flight.reduced);
    // With motion reduced the inside pose has full size and no shift, just like the placed one.
    // Without the last test, a placed item would be taken for one inside and not be drawn.
    return std::abs(p.scale - inside.scale) < 1e-3 && std::abs(p.shift.x() - inside.shift.x()) < 0.01
        && std::abs(p.shift.y() - inside.shift.y()) < 0.01 && !item.flight.reduced;
}

// The stage an item is heading for, not the one it has reached: popped during the delay and the
// first segment, and the final stage from the moment the second begins.
std::optional<FolderSpread::Stage> FolderSpread::stageAt(const Item& item, double now) const
{
    const Flight& f = item.flight;
    const double firstEnd = f.start + f.delay
        + segmentDuration(f.first.spring, f.first.curve == Curve::spring, f.first.duration);
    return f.then && now >= firstEnd ? f.then->to : f.first.to;
}

double FolderSpread::plateValue(double now) const
{
    return m_plate->valueAt(now);
}

bool FolderSpread::isHot(const Item& item) const
{
    const int index = indexOf(&item);
    return index == m_hovered || (m_model && m_model->spreading().spreadFocus() == item.url);
}

// Plain pointer arithmetic: the item has to be an element of m_items, not a copy of one.
int FolderSpread::indexOf(const Item* item) const
{
    return m_items.empty() ? -1 : int(item - m_items.data());
}

void FolderSpread::updateHot(Item& item)
{
    const double target = isHot(item) ? 1 : 0;
    // An unchanged target is left alone, so that a running animation is not started again.
    if (item.hot->target() != target)
        item.hot->animateTo(target, item.hotSpring);
}

void FolderSpread::hotMoved(const AnimatedValue* hot)
{
    // Lifting changes an item's picture, never its bounds.
    for (const Item& item : m_items) {
        // Repaints just the item's last drawn area. That area is empty for an item that is
        // invisible or inside the folder, which needs no repaint.
        if (item.hot.get() == hot && !item.lastBounds.isEmpty())
            update(item.lastBounds.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
}

void FolderSpread::setHovered(int index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    // Both the item left and the one entered have to change; for the others updateHot() does
    // nothing.
    for (Item& item : m_items)
        updateHot(item);
}

bool FolderSpread::isAnimating() const
{
    if (!m_showing)
        return false;
    const double now = MotionClock::now();
    if (m_plate->settlesAt() > now)
        return true;
    for (const Item& item : m_items) {
        if (flightEnd(item) > now || item.hot->isAnimating())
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
    // Runs one frame at once, and that frame decides whether the driver has to go on.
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
    // Repaints the old and the new area together, so the item is erased where it was: (0, 0, 10,
    // 10) moving to (5, 0, 10, 10) marks (0, 0, 15, 10) and a pixel around it. Something changing
    // in place, such as a fade, is repainted though its bounds are equal.
    auto touch = [&dirty](QRectF& last, const QRectF& current, bool changing) {
        if (last == current && !changing)
            return;
        const QRectF both = last.united(current);
        if (!both.isEmpty())
            dirty |= both.toAlignedRect().adjusted(-1, -1, 1, 1);
        last = current;
    };
    // A motion that settles at 2.00 keeps the frames coming until 2.05.
    const bool plateMoving = m_plate->settlesAt() > now - grace;
    bool moving = plateMoving;
    touch(m_lastPlateBounds, plateBounds(now), plateMoving);
    touch(m_lastFooterBounds, footerBounds(now), plateMoving);
    for (Item& item : m_items) {
        const Pose p = pose(item, now);
        // Empty for an item that is not drawn; touch() then repaints the place it has just left.
        const QRectF bounds = p.opacity > 0 && !isInside(item, p) ? itemBounds(item, p) : QRectF();
        const bool changing = flightEnd(item) > now - grace
            || (item.thumbnailArrived >= 0 && now - item.thumbnailArrived < kFade + grace);
        touch(item.lastBounds, bounds, changing);
        moving = moving || changing;
    }
    if (!dirty.isEmpty())
        update(dirty);
    // Stops the driver as soon as nothing moves, so a spread at rest costs no frames.
    m_driver->setWanted(moving);
}
