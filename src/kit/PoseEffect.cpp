#include "kit/PoseEffect.h"

#include "kit/Drawing.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Rows taken beyond the part in sight, above and below, so that a view growing meanwhile (the
// panel fitting its cards) does not take a new picture at every frame.
constexpr int kInSightSlack = 240;

} // namespace

PoseEffect::PoseEffect(QObject* parent, std::function<Pose(const QSizeF&)> pose, Picture picture)
    : QGraphicsEffect(parent)
    , m_pose(std::move(pose))
    , m_kind(picture)
{
}

void PoseEffect::setReach(std::function<QRectF(const QRectF&)> reach, Covers covers)
{
    m_reach = std::move(reach);
    m_padded = covers == Covers::Reach;
    updateBoundingRect();
}

void PoseEffect::setAnchor(Anchor anchor)
{
    m_anchor = anchor;
    update();
}

void PoseEffect::setBlurredCopy(qreal radius)
{
    m_copyRadius = std::max<qreal>(0, radius);
    dropPicture();
}

void PoseEffect::setEnds(std::function<QList<Pose>()> ends)
{
    m_ends = std::move(ends);
    update();
}

void PoseEffect::dropPicture()
{
    m_kept = {};
    m_keptOffset = {};
    m_keptArea = {};
    m_blurredCopy = {};
}

void PoseEffect::preparePicture()
{
    if (m_kind != Picture::InSight)
        return;
    auto* view = qobject_cast<QWidget*>(parent());
    if (!view)
        return;
    // Outside a paint the view would render itself through this effect, and the source drawn
    // from there lands twice as far from the picture's corner: rows past the slack fall outside
    // it. With the effect off for the moment, the view paints plainly, as it does within a paint.
    const bool enabled = isEnabled();
    setEnabled(false);
    ensureInSight(view, view->devicePixelRatioF());
    setEnabled(enabled);
}

QRectF PoseEffect::boundingRectFor(const QRectF& rect) const
{
    return m_reach ? m_reach(rect) : rect;
}

void PoseEffect::draw(QPainter* painter)
{
    if (m_kind == Picture::Device)
        return drawOnDevice(painter);
    if (m_kind == Picture::InSight)
        return drawInSight(painter);
    QPoint offset = m_keptOffset;
    QPixmap picture = m_kept;
    if (picture.isNull()) {
        // Always through the picture: drawing the source straight misplaces it when the view is
        // rendered into an image.
        picture = sourcePixmap(Qt::LogicalCoordinates, &offset,
            m_padded ? QGraphicsEffect::PadToEffectiveBoundingRect : QGraphicsEffect::NoPad);
        // A picture made for a scaled device may come without its ratio.
        const qreal logicalWidth = m_padded ? boundingRect().width() : sourceBoundingRect(Qt::LogicalCoordinates).width();
        if (!picture.isNull() && logicalWidth > 0 && picture.devicePixelRatio() == 1.0) {
            const qreal ratio = picture.width() / logicalWidth;
            if (ratio > 1.01)
                picture.setDevicePixelRatio(ratio);
        }
        if (m_copyRadius > 0 && !picture.isNull())
            takeBlurredCopy(picture);
        if (m_kind == Picture::Kept) {
            m_kept = picture;
            m_keptOffset = offset;
        }
    }
    if (picture.isNull())
        return;
    const Pose pose = m_pose(picture.deviceIndependentSize());
    if (std::clamp(pose.opacity, 0.0, 1.0) <= 0.001)
        return;
    drawPicture(painter, picture, offset, pose);
}

void PoseEffect::drawInSight(QPainter* painter)
{
    auto* view = qobject_cast<QWidget*>(parent());
    if (!view)
        return;
    const Pose pose = m_pose(sourceBoundingRect(Qt::LogicalCoordinates).size());
    if (std::clamp(pose.opacity, 0.0, 1.0) <= 0.001)
        return;
    if (!ensureInSight(view, painter->device() ? painter->device()->devicePixelRatio() : view->devicePixelRatioF()))
        return;
    drawPicture(painter, m_kept, m_keptArea.topLeft(), pose);
}

void PoseEffect::drawPicture(QPainter* painter, QPixmap picture, const QPointF& at, const Pose& pose)
{
    const qreal blur = std::max<qreal>(0, pose.blurRadius);
    if (blur >= 0.25) {
        const qreal ratio = picture.devicePixelRatio();
        QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Drawing::blur(image, Drawing::sigmaForRadius(blur) * ratio);
        image.setDevicePixelRatio(ratio);
        picture = QPixmap::fromImage(std::move(image));
    }
    const qreal opacity = std::clamp(pose.opacity, 0.0, 1.0);
    const qreal blurred = m_blurredCopy.isNull() ? 0 : std::clamp(pose.blurredCopyShare, 0.0, 1.0);
    const qreal scaleX = pose.scale;
    const qreal scaleY = pose.scale * pose.heightScale;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal shown = painter->opacity() * opacity;
    QPointF topLeft = at;
    if (m_anchor == Anchor::Centre && m_kind != Picture::InSight) {
        topLeft += pose.offset;
        const QSizeF size = picture.deviceIndependentSize();
        const QPointF centre = topLeft + QPointF(size.width() / 2, size.height() / 2);
        painter->translate(centre);
        painter->scale(scaleX, scaleY);
        painter->translate(-centre);
    } else {
        // About a point of the view, wherever the picture starts.
        const QPointF anchor = anchorPoint();
        painter->translate(pose.offset);
        painter->translate(anchor);
        painter->scale(scaleX, scaleY);
        painter->translate(-anchor);
    }
    if (blurred > 0) {
        painter->setOpacity(shown * blurred);
        painter->drawPixmap(topLeft - QPointF(m_blurPad, m_blurPad), m_blurredCopy);
    }
    painter->setOpacity(shown * (1 - blurred));
    painter->drawPixmap(topLeft, picture);
    painter->restore();
}

QPointF PoseEffect::anchorPoint() const
{
    const QRectF view = sourceBoundingRect(Qt::LogicalCoordinates);
    if (m_anchor == Anchor::TopEdge)
        return QPointF(view.left() + view.width() / 2, view.top());
    return QPointF(view.left() + view.width() / 2, view.top() + view.height() / 2);
}

// The part of the view a picture in sight must hold: what the window shows, and what the poses
// at the motion's ends bring into it, with room for the blur.
QRect PoseEffect::partNeeded(const QWidget* view) const
{
    const QRect uncovered = Drawing::uncoveredPart(view);
    if (uncovered.isEmpty())
        return {};
    qreal left = uncovered.left();
    qreal right = uncovered.right() + 1;
    qreal top = uncovered.top();
    qreal bottom = uncovered.bottom() + 1;
    if (m_ends) {
        const QPointF anchor = anchorPoint();
        for (const Pose& end : m_ends()) {
            // Where the content seen at a point comes from in that pose (the poses between
            // the ends lie between them).
            const qreal scaleX = end.scale;
            const qreal scaleY = end.scale * end.heightScale;
            const auto sourceX = [&](qreal x) { return anchor.x() + (x - end.offset.x() - anchor.x()) / scaleX; };
            const auto sourceY = [&](qreal y) { return anchor.y() + (y - end.offset.y() - anchor.y()) / scaleY; };
            left = std::min(left, sourceX(uncovered.left()));
            right = std::max(right, sourceX(uncovered.right() + 1));
            top = std::min(top, sourceY(uncovered.top()));
            bottom = std::max(bottom, sourceY(uncovered.bottom() + 1));
        }
    }
    const int margin = int(std::ceil(3 * Drawing::sigmaForRadius(m_copyRadius))) + 1;
    const QRect area(QPoint(int(std::floor(left)), int(std::floor(top))),
        QPoint(int(std::ceil(right)) - 1, int(std::ceil(bottom)) - 1));
    return area.adjusted(-margin, -margin, margin, margin) & view->rect();
}

// False when nothing of the view can be seen.
bool PoseEffect::ensureInSight(QWidget* view, qreal ratio)
{
    // Only what can be seen is taken: a picture of all of a view many times taller than the
    // panel would draw every hidden child as well.
    const QRect needed = partNeeded(view);
    if (needed.isEmpty())
        return false;
    if (!m_kept.isNull() && m_keptArea.contains(needed) && m_kept.devicePixelRatio() == ratio)
        return true;
    const QRect area = needed.adjusted(0, -kInSightSlack, 0, kInSightSlack) & view->rect();
    m_keptArea = area;
    m_kept = QPixmap((QSizeF(area.size()) * ratio).toSize());
    m_kept.setDevicePixelRatio(ratio);
    m_kept.fill(Qt::transparent);
    // Within a paint, or with the effect off (preparePicture), the view renders plainly: Qt does
    // not draw it through this effect again.
    view->render(&m_kept, QPoint(), QRegion(area), QWidget::DrawChildren);
    m_blurredCopy = {};
    if (m_copyRadius > 0)
        takeBlurredCopy(m_kept);
    return true;
}

void PoseEffect::takeBlurredCopy(const QPixmap& sharp)
{
    // Blurred at half the pixels and drawn scaled up; it costs a quarter (every card coming in
    // as the panel opens makes one).
    const qreal scale = sharp.devicePixelRatio() / 2;
    QImage image = Drawing::halfSized(sharp.toImage());
    // Room for the blur to spread beyond the picture's edge.
    const int pad = int(std::ceil(3 * Drawing::sigmaForRadius(m_copyRadius) * scale));
    QImage padded(image.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(pad, pad, image);
    }
    image = QImage();
    Drawing::blur(padded, Drawing::sigmaForRadius(m_copyRadius) * scale);
    padded.setDevicePixelRatio(scale);
    m_blurredCopy = QPixmap::fromImage(std::move(padded));
    m_blurPad = pad / scale;
}

void PoseEffect::drawOnDevice(QPainter* painter)
{
    const qreal scale = m_pose(sourceBoundingRect(Qt::LogicalCoordinates).size()).scale;
    // Through the picture at rest as well: drawing the source straight places it twice as far
    // from the window's corner when the view is rendered into an image (QWidget::render).
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (picture.isNull())
        return;
    painter->save();
    const QPointF centre = painter->worldTransform().map(sourceBoundingRect(Qt::LogicalCoordinates).center());
    painter->setWorldTransform(QTransform());
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, picture);
    painter->restore();
}
