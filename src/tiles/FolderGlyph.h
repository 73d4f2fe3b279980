#pragma once

#include "tiles/GlyphRenderer.h"

#include <QWidget>

// The glyph as a view of its own: sized to the space offered at a width-to-height ratio of 1.2
// (inside the contents margins, which leave room for what the glyph draws beyond its frame).
// Hidden from accessibility: the view that holds it speaks for it.
class FolderGlyph : public QWidget {
    Q_OBJECT
public:
    explicit FolderGlyph(QWidget* parent = nullptr);

    void setInputs(const GlyphInputs& inputs, bool animated = true) { m_renderer->setInputs(inputs, animated); }
    // The glyph's frame inside the view.
    QRectF glyphFrame() const;

    QSize sizeHint() const override { return QSize(62, 52); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlyphRenderer* m_renderer;
};
