#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

// Symbols by the names the program stores and shows ("tray.fill", "briefcase.fill", "sparkles"…),
// drawn from Google's Material Icons font, which is built into the program. A table maps every
// name the program uses to a glyph of the font; glyphs are drawn by code point (never by
// ligature, which some font settings break silently). A name outside the table draws the
// neutral folder glyph, so a library written elsewhere still shows every theme.
namespace Symbols {

// The font's code point for a name in the table, or none.
std::optional<char16_t> codePoint(const QString& name);
// The code point to draw for any name: the table's, else the folder glyph's.
char16_t codePointOrFallback(const QString& name);
bool isKnown(const QString& name);
// Every name of the table, sorted.
QStringList knownNames();
// A Material Icons name's code point as the font's own list gives it, or none.
std::optional<char16_t> materialCodePoint(const QString& materialName);

// The family name of the built-in font (loaded on first use); empty when it could not be loaded.
QString fontFamily();
// The font that draws a symbol as large as text of `pointSize` logical pixels would show it.
QFont font(qreal pointSize);

// Draws the symbol centred (or aligned) in `box`, in `tint`, at the size that text of
// `pointSize` would have.
void draw(QPainter& painter, const QRectF& box, const QString& name, const QColor& tint, qreal pointSize,
    Qt::Alignment alignment = Qt::AlignCenter);
// The symbol as a pixmap at the device pixel ratio, cached: for views that draw many.
QPixmap pixmap(const QString& name, const QColor& tint, qreal pointSize, qreal devicePixelRatio);
// The logical size of the square a symbol of `pointSize` takes.
qreal boxSize(qreal pointSize);

} // namespace Symbols
