/*
 * Derives fonts from a base font, replacing only size and weight so that its family carries over.
 */
#include "kit/TypeScale.h"

#include <QtGlobal>

namespace TypeScale {

QFont font(const QFont& base, qreal pixels, QFont::Weight weight)
{
    QFont f = base;
    // Pixel sizes are whole numbers above zero: 10.5 becomes 11.
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setWeight(weight);
    return f;
}

QFont font(const QFont& base, TextStyle style)
{
    return font(base, style.pixels, style.weight);
}

} // namespace TypeScale
