#include "tiles/ThemeEditorOverlay.h"

#include "kit/Drawing.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// The blurred and dimmed picture of the panel behind the editor's card.

namespace {

constexpr qreal kBackdropDim = 0.28;
// The panel blurs its content by this radius behind the editor.
constexpr qreal kBackdropBlurRadius = 6;
// The snapshot is blurred at this fraction of its logical size: a quarter of the pixels at
// ratio 1, a sixteenth at ratio 2, and no visible difference after the blur.
constexpr qreal kBackdropScale = 0.5;

} // namespace

void ThemeEditorOverlay::setBackdrop(const QImage& snapshot)
{
    m_snapshot = snapshot;
    rebuildBackdrop();
}

QPixmap ThemeEditorOverlay::backdrop() const
{
    ensureBackdrop();
    return m_backdrop;
}

void ThemeEditorOverlay::rebuildBackdrop()
{
    m_backdropStale = true;
    update();
}

void ThemeEditorOverlay::ensureBackdrop() const
{
    if (!m_backdropStale && (m_backdrop.isNull() || qFuzzyCompare(m_backdrop.devicePixelRatio(), devicePixelRatioF())))
        return;
    m_backdropStale = false;
    m_backdrop = {};
    if (m_snapshot.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    QImage source = m_snapshot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSizeF logical = source.deviceIndependentSize();
    source.setDevicePixelRatio(1); // worked on pixel for pixel from here on

    // Blur a half-size copy: cheap, and the blur hides the lost detail.
    const QSize small(std::max(1, int(std::lround(logical.width() * kBackdropScale))),
        std::max(1, int(std::lround(logical.height() * kBackdropScale))));
    const qreal sigma = Drawing::sigmaForRadius(kBackdropBlurRadius) * kBackdropScale;
    const int pad = int(std::ceil(3 * sigma));
    const QImage reduced = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The edges are carried on outwards so the blur does not darken the panel's border.
    QImage padded(small + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const int w = small.width(), h = small.height();
        painter.drawImage(QPoint(pad, pad), reduced);
        painter.drawImage(QRect(0, pad, pad, h), reduced, QRect(0, 0, 1, h));
        painter.drawImage(QRect(pad + w, pad, pad, h), reduced, QRect(w - 1, 0, 1, h));
        painter.drawImage(QRect(pad, 0, w, pad), reduced, QRect(0, 0, w, 1));
        painter.drawImage(QRect(pad, pad + h, w, pad), reduced, QRect(0, h - 1, w, 1));
        painter.drawImage(QRect(0, 0, pad, pad), reduced, QRect(0, 0, 1, 1));
        painter.drawImage(QRect(pad + w, 0, pad, pad), reduced, QRect(w - 1, 0, 1, 1));
        painter.drawImage(QRect(0, pad + h, pad, pad), reduced, QRect(0, h - 1, 1, 1));
        painter.drawImage(QRect(pad + w, pad + h, pad, pad), reduced, QRect(w - 1, h - 1, 1, 1));
    }
    Drawing::blur(padded, sigma);
    QImage blurred = padded.copy(pad, pad, small.width(), small.height())
                         .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred.convertTo(QImage::Format_ARGB32_Premultiplied);

    // Keep the panel's own outline (its rounded corners stay clear): no pixel may become more
    // opaque than the snapshot was there.
    const QImage outline = source.size() == target
        ? source
        : source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < target.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(blurred.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(outline.constScanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            const int limit = qAlpha(in[x]);
            const int alpha = qAlpha(out[x]);
            if (alpha > limit) {
                const QRgb p = out[x];
                out[x] = qRgba(qRed(p) * limit / alpha, qGreen(p) * limit / alpha, qBlue(p) * limit / alpha, limit);
            }
        }
    }
    {
        // The dimming, only where the panel is.
        QPainter painter(&blurred);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(blurred.rect(), QColor::fromRgbF(0, 0, 0, float(kBackdropDim)));
    }
    blurred.setDevicePixelRatio(ratio);
    m_backdrop = QPixmap::fromImage(std::move(blurred));
}

void ThemeEditorOverlay::paintEvent(QPaintEvent* event)
{
    const qreal opacity = std::clamp(presentation(), 0.0, 1.0);
    if (opacity <= 0)
        return;
    ensureBackdrop();
    QPainter painter(this);
    painter.setOpacity(opacity);
    if (!m_backdrop.isNull() && m_backdrop.deviceIndependentSize().toSize() == size()) {
        painter.drawPixmap(event->rect(), m_backdrop,
            QRectF(QRectF(event->rect()).topLeft() * m_backdrop.devicePixelRatio(),
                QSizeF(event->rect().size()) * m_backdrop.devicePixelRatio()));
    } else {
        painter.fillRect(event->rect(), QColor::fromRgbF(0, 0, 0, float(kBackdropDim)));
    }
}
