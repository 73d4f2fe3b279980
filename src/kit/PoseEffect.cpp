#include "kit/PoseEffect.h"

#include "kit/Drawing.h"

#include <QPainter>
#include <algorithm>

PoseEffect::PoseEffect(QObject* parent, std::function<Pose(const QSizeF&)> pose, Picture picture)
    : QGraphicsEffect(parent)
    , m_pose(std::move(pose))
    , m_kind(picture)
{
}

void PoseEffect::setReach(std::function<QRectF(const QRectF&)> reach, bool padded)
{
    m_reach = std::move(reach);
    m_padded = padded;
    updateBoundingRect();
}

QRectF PoseEffect::boundingRectFor(const QRectF& rect) const
{
    return m_reach ? m_reach(rect) : rect;
}

void PoseEffect::draw(QPainter* painter)
{
    if (m_kind == Picture::Device)
        return drawOnDevice(painter);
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
        if (m_kind == Picture::Kept) {
            m_kept = picture;
            m_keptOffset = offset;
        }
    }
    if (picture.isNull())
        return;
    const Pose pose = m_pose(picture.deviceIndependentSize());
    const qreal opacity = std::clamp(pose.opacity, 0.0, 1.0);
    if (opacity <= 0.001)
        return;
    const qreal blur = std::max<qreal>(0, pose.blur);
    if (blur >= 0.25) {
        const qreal ratio = picture.devicePixelRatio();
        QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Drawing::blur(image, Drawing::sigmaForRadius(blur) * ratio);
        image.setDevicePixelRatio(ratio);
        picture = QPixmap::fromImage(std::move(image));
    }
    const QPointF topLeft = QPointF(offset) + pose.offset;
    const QSizeF size = picture.deviceIndependentSize();
    const QPointF centre = topLeft + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity);
    painter->translate(centre);
    painter->scale(pose.scale, pose.scale);
    painter->translate(-centre);
    painter->drawPixmap(topLeft, picture);
    painter->restore();
}

void PoseEffect::drawOnDevice(QPainter* painter)
{
    const qreal scale = m_pose(sourceBoundingRect(Qt::LogicalCoordinates).size()).scale;
    if (qFuzzyCompare(scale, 1.0)) {
        drawSource(painter);
        return;
    }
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
