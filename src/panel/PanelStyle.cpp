/*
 * Counts and cuts text at grapheme boundaries, scales a colour's saturation and draws a fitted
 * folder glyph. The text functions share one list of cut positions; it starts at 0, so it is one
 * longer than the number of characters. The glyph takes its tint through the saturation function.
 */
#include "panel/PanelStyle.h"

#include "kit/Appearance.h"
#include "tiles/GlyphRenderer.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>

namespace PanelStyle {

static QList<int> boundaries(const QString& text)
{
    QList<int> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() gives -1 past the end, which stops the loop.
    for (int at = 0; at >= 0; at = finder.toNextBoundary())
        result.append(at);
    return result; // 0 … text.size()
}

int graphemeCount(const QString& text)
{
    return text.isEmpty() ? 0 : int(boundaries(text).size()) - 1;
}

QString firstGraphemes(const QString& text, int count)
{
    const QList<int> at = boundaries(text);
    if (count >= at.size() - 1)
        return text;
    return text.left(at[qMax(0, count)]);
}

QString lastGraphemes(const QString& text, int count)
{
    const QList<int> at = boundaries(text);
    const int total = int(at.size()) - 1;
    if (count >= total)
        return text;
    // For "abcde" and 2, the total is 5 and the cut is at[3], which leaves "de".
    return text.mid(at[total - qMax(0, count)]);
}

QColor saturated(const QColor& color, qreal factor)
{
    const qreal grey = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    // A factor above 1 can push a channel out of range, hence the bounds.
    const auto mix = [&](qreal c) { return qBound(0.0, grey + (c - grey) * factor, 1.0); };
    return QColor::fromRgbF(mix(color.redF()), mix(color.greenF()), mix(color.blueF()), color.alphaF());
}

void paintFolder(QPainter& painter, const QRectF& box, const QColor& tint, qreal openness, qreal saturation)
{
    // Fit 1.2 : 1 in the box, centred.
    qreal w = box.width();
    qreal h = w / 1.2;
    // A box of 24 by 10 would need a height of 20, so the height becomes 10 and the width 12.
    if (h > box.height()) {
        h = box.height();
        w = h * 1.2;
    }
    const QRectF frame(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
    GlyphInputs inputs;
    inputs.tint = saturated(tint, saturation);
    GlyphPose pose;
    pose.open = openness;
    GlyphRenderer::render(painter, frame, inputs, pose, Appearance::instance()->isDark(), painter.device()->devicePixelRatioF());
}

} // namespace PanelStyle
