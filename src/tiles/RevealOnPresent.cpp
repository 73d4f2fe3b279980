#include "tiles/RevealOnPresent.h"

#include "kit/AnimatedValue.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/PoseEffect.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kDrop = 16;
constexpr qreal kScale = 0.95;
constexpr qreal kBlurRadius = 5;

// How the view is moved and squeezed at a distance from rest: 1 hidden, 0 shown; below 0 while
// the spring overshoots.
PoseEffect::Pose placedAt(qreal rest)
{
    PoseEffect::Pose pose;
    pose.offset = QPointF(0, kDrop * rest);
    pose.heightScale = 1 + (kScale - 1) * rest;
    return pose;
}

} // namespace

RevealOnPresent::RevealOnPresent(QWidget* target, int index, double stagger, Blur blur)
    : QObject(target)
    , m_target(target)
    , m_index(index)
    , m_stagger(stagger)
    , m_blur(blur == Blur::On)
    , m_amount(new AnimatedValue(target, 0, [this] { frame(); }))
{
    // Set off as the panel opens, before the view is shown; with reduced motion it still fades.
    m_amount->setParent(this);
    m_amount->setMovesWhenMotionReduced(true);
    m_amount->setRunsWhileHidden(true);
    m_amount->setOnFinish([this] { finished(); });
    install();
}

RevealOnPresent::~RevealOnPresent() = default;

double RevealOnPresent::delayFor(int index, double stagger)
{
    const double delay = std::max(0, index) * std::max(0.0, stagger);
    return std::isfinite(delay) ? std::min(delay, 0.4) : 0.4;
}

double RevealOnPresent::delay() const
{
    return delayFor(m_index, m_stagger);
}

double RevealOnPresent::progress() const
{
    if (!m_presented)
        return 0;
    return m_amount->value();
}

bool RevealOnPresent::isShown() const
{
    return m_presented && progress() >= 1 && !m_effect;
}

bool RevealOnPresent::isAnimating() const
{
    return m_amount->isTicking();
}

void RevealOnPresent::install()
{
    if (!m_target || m_effect)
        return;
    const QPointer<RevealOnPresent> self(this);
    // Drawn from a picture of the part of the view in sight, squeezed about its top edge,
    // wherever the picture starts.
    m_effect = new PoseEffect(
        m_target, [self](const QSizeF&) { return self ? self->pose() : PoseEffect::Pose {}; },
        PoseEffect::Picture::InSight);
    m_effect->setAnchor(PoseEffect::Anchor::TopEdge);
    if (m_blur)
        m_effect->setBlurredCopy(kBlurRadius);
    // With reduced motion the view only fades: what is in sight is all it shows.
    m_effect->setEnds([] {
        if (MotionPreference::instance()->reduceMotion())
            return QList<PoseEffect::Pose> {};
        return QList<PoseEffect::Pose> { placedAt(1.0), placedAt(-0.1) };
    });
    m_effect->setReach(
        [](const QRectF& rect) {
            const qreal margin = std::ceil(3 * Drawing::sigmaForRadius(kBlurRadius));
            return rect.adjusted(-margin, -margin, margin, kDrop + margin);
        },
        PoseEffect::Covers::View);
    m_target->setGraphicsEffect(m_effect); // the target owns and deletes it
}

void RevealOnPresent::setPresented(bool presented)
{
    if (presented == m_presented && (presented || m_effect))
        return;
    m_presented = presented;
    install();
    if (m_effect)
        m_effect->dropPicture();
    if (presented) {
        m_presentedAt = MotionClock::now();
        m_amount->jumpTo(0);
        m_amount->animateTo(1, Springs::reveal, delay());
        // The snapshot is taken as soon as the panel's opening is under way (after what is
        // already queued, such as its open picture), so the first frame finds it ready.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    } else {
        // Hidden at once, without animation, so the next opening plays the entrance again.
        m_amount->jumpTo(0);
    }
    if (m_target)
        m_target->update();
}

void RevealOnPresent::customEvent(QEvent* event)
{
    if (event->type() != QEvent::User)
        return QObject::customEvent(event);
    if (m_presented && m_effect && m_target && m_target->isVisible() && progress() < 1)
        m_effect->preparePicture();
}

PoseEffect::Pose RevealOnPresent::pose() const
{
    const double p = progress();
    const qreal rest = 1 - p;
    const bool reduced = MotionPreference::instance()->reduceMotion();
    PoseEffect::Pose pose = reduced ? PoseEffect::Pose {} : placedAt(rest);
    pose.opacity = std::clamp(p, 0.0, 1.0);
    pose.blurredCopyShare = reduced ? 0 : std::clamp(rest, 0.0, 1.0);
    return pose;
}

void RevealOnPresent::frame()
{
    // Nothing to draw anew while the entrance waits out its delay.
    const double elapsed = MotionClock::now() - m_presentedAt - delay();
    if (m_target && m_presented && elapsed > -0.02 && m_effect)
        m_effect->update();
}

void RevealOnPresent::finished()
{
    if (!m_target || !m_presented || m_amount->target() < 1)
        return;
    // Fully shown: paint the view itself again, with no effect in between.
    m_target->setGraphicsEffect(nullptr);
    m_target->update();
}
