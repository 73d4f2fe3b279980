#include "tiles/RevealOnPresent.h"

#include "kit/AnimatedValue.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kDrop = 16;
constexpr qreal kScale = 0.95;
constexpr qreal kBlurRadius = 5;
constexpr int kSnapshotSlack = 240;

} // namespace

class RevealOnPresent::Effect : public QGraphicsEffect {
public:
    explicit Effect(RevealOnPresent* owner)
        : m_owner(owner)
    {
    }

    void dropSnapshot()
    {
        m_sharp = {};
        m_blurred = {};
        m_area = {};
    }

    // Takes the snapshot the next draw will need, if it has none yet.
    void prepare()
    {
        if (QWidget* view = m_owner->m_target)
            ensureSnapshot(view, view->devicePixelRatioF());
    }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        const qreal margin = std::ceil(3 * Drawing::sigmaForRadius(kBlurRadius));
        return rect.adjusted(-margin, -margin, margin, kDrop + margin);
    }

    void draw(QPainter* painter) override
    {
        if (m_snapshotting) {
            // The snapshot taken from outside a draw (prepare()) sees the view as it is.
            drawSource(painter);
            return;
        }
        const double p = m_owner->progress();
        const qreal opacity = std::clamp(p, 0.0, 1.0);
        if (opacity <= 0)
            return;
        const bool reduced = MotionPreference::instance()->reduceMotion();
        QWidget* view = m_owner->m_target;
        if (!view)
            return;
        if (!ensureSnapshot(view, painter->device() ? painter->device()->devicePixelRatio() : view->devicePixelRatioF()))
            return;

        const qreal rest = 1 - p; // 1 hidden, 0 shown; below 0 while the spring overshoots
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (!reduced) {
            // Scaled about the view's top edge, wherever the snapshot starts.
            const QPointF top(view->width() / 2.0, 0);
            painter->translate(0, kDrop * rest);
            painter->translate(top);
            painter->scale(1, 1 + (kScale - 1) * rest);
            painter->translate(-top);
        }
        const qreal blurred = reduced || m_blurred.isNull() ? 0 : std::clamp(rest, 0.0, 1.0);
        if (blurred > 0) {
            painter->setOpacity(opacity * blurred);
            painter->drawPixmap(QPointF(m_area.topLeft()) - QPointF(m_blurPad, m_blurPad), m_blurred);
        }
        painter->setOpacity(opacity * (1 - blurred));
        painter->drawPixmap(m_area.topLeft(), m_sharp);
        painter->restore();
    }

private:
    // The part of the view the entrance can show at any moment: what is uncovered, and what
    // the drop and the squeeze bring into it, with room for the blur.
    static QRect neededArea(const QWidget* view, bool reduced)
    {
        const QRect uncovered = Drawing::uncoveredPart(view);
        if (uncovered.isEmpty())
            return {};
        qreal top = uncovered.top();
        qreal bottom = uncovered.bottom() + 1;
        if (!reduced) {
            // Where the content seen at height y comes from, at a given rest (the pose is
            // monotonic in it): at the hidden pose, and at an overshoot well past the spring's.
            const auto source = [](qreal y, qreal rest) { return (y - kDrop * rest) / (1 + (kScale - 1) * rest); };
            for (const qreal rest : { 1.0, -0.1 }) {
                top = std::min(top, source(uncovered.top(), rest));
                bottom = std::max(bottom, source(uncovered.bottom() + 1, rest));
            }
        }
        const int margin = int(std::ceil(3 * Drawing::sigmaForRadius(kBlurRadius))) + 1;
        const QRect area(QPoint(uncovered.left(), int(std::floor(top))),
            QPoint(uncovered.right(), int(std::ceil(bottom)) - 1));
        return area.adjusted(-margin, -margin, margin, margin) & view->rect();
    }

    // False when nothing of the view can be seen.
    bool ensureSnapshot(QWidget* view, qreal ratio)
    {
        // Only what can be seen is taken: a view inside a scroll area may be many times taller
        // than the panel, and a picture of all of it would draw every hidden child as well.
        const QRect needed = neededArea(view, MotionPreference::instance()->reduceMotion());
        if (needed.isEmpty())
            return false;
        if (m_sharp.isNull() || !m_area.contains(needed) || m_sharp.devicePixelRatio() != ratio) {
            // With room to spare, so that a panel growing to fit its cards meanwhile does not
            // take a new picture at every frame.
            const QRect roomy = needed.adjusted(0, -kSnapshotSlack, 0, kSnapshotSlack) & view->rect();
            takeSnapshot(view, ratio, roomy);
        }
        return true;
    }

    void takeSnapshot(QWidget* view, qreal ratio, const QRect& area)
    {
        m_area = area;
        m_sharp = QPixmap((QSizeF(area.size()) * ratio).toSize());
        m_sharp.setDevicePixelRatio(ratio);
        m_sharp.fill(Qt::transparent);
        // Inside the effect's own drawing the view paints itself plainly, as for sourcePixmap();
        // from outside, the effect draws its source as it is.
        {
            const QScopedValueRollback snapshotting(m_snapshotting, true);
            view->render(&m_sharp, QPoint(), QRegion(area), QWidget::DrawChildren);
        }
        m_blurred = {};
        if (m_owner->m_blur) {
            // Blurred at half the pixels and drawn scaled up: a blur this wide has no detail
            // that the lost pixels could carry, and it costs a quarter (it is made as the
            // panel opens, for every card coming in).
            const qreal scale = ratio / 2;
            QImage image = Drawing::halfSized(m_sharp.toImage()); // copied pixel for pixel below
            // Room for the blur to spread beyond the snapshot's edge.
            const int pad = int(std::ceil(3 * Drawing::sigmaForRadius(kBlurRadius) * scale));
            QImage padded(image.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
            padded.fill(Qt::transparent);
            {
                QPainter p(&padded);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(pad, pad, image);
            }
            image = QImage();
            Drawing::blur(padded, Drawing::sigmaForRadius(kBlurRadius) * scale);
            padded.setDevicePixelRatio(scale);
            m_blurred = QPixmap::fromImage(std::move(padded));
            m_blurPad = pad / scale;
        }
    }

    RevealOnPresent* m_owner;
    QPixmap m_sharp;
    QPixmap m_blurred;
    QRect m_area;
    qreal m_blurPad = 0;
    bool m_snapshotting = false;
};

RevealOnPresent::RevealOnPresent(QWidget* target, int index, double stagger, bool blur)
    : QObject(target)
    , m_target(target)
    , m_index(index)
    , m_stagger(stagger)
    , m_blur(blur)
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
    m_effect = new Effect(this);
    m_target->setGraphicsEffect(m_effect); // the target owns and deletes it
}

void RevealOnPresent::setPresented(bool presented)
{
    if (presented == m_presented && (presented || m_effect))
        return;
    m_presented = presented;
    install();
    if (m_effect)
        m_effect->dropSnapshot();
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
        m_effect->prepare();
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
