/*
 * Paints a glyph through its renderer, centred in the widget, and repaints when the renderer or
 * the appearance changes.
 */
#include "tiles/FolderGlyph.h"

#include "kit/Appearance.h"

#include <QPainter>

FolderGlyph::FolderGlyph(QWidget* parent)
    : QWidget(parent)
    , m_renderer(new GlyphRenderer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(m_renderer, &GlyphRenderer::changed, this, [this] { update(); });
    connect(Appearance::instance(), &Appearance::changed, this, [this] { update(); });
}

QRectF FolderGlyph::glyphFrame() const
{
    const QRectF area = contentsRect();
    // The largest 1.2 : 1 box that fits: an area of 100 by 50 gives 60 by 50, starting 20 from its
    // left.
    const QSizeF size = QSizeF(1.2, 1).scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(size.width(), size.height()) / 2, size);
}

void FolderGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_renderer->paint(painter, glyphFrame(), Appearance::instance()->isDark());
}
