/*
 * Draws a named symbol as a glyph of an icon font into a transparent pixmap. The name is looked up
 * in a fixed table, and a name outside it ends in a null pixmap or an empty icon rather than an
 * error. icon calls pixmap once for each pixel ratio it offers.
 */
#include "panel/SettingsSymbols.h"

#include <QFont>
#include <QHash>
#include <QPainter>

namespace SettingsSymbols {

namespace {

// Code points of the Material Icons font (fonts-material-design-icons-iconfont).
char32_t codePoint(const QString& name)
{
    static const QHash<QString, char32_t> table {
        { QStringLiteral("gearshape"), 0xe8b8 }, // settings
        { QStringLiteral("sparkles"), 0xe65f }, // auto_awesome
        { QStringLiteral("checkmark.circle.fill"), 0xe86c }, // check_circle
        { QStringLiteral("info.circle"), 0xe88f }, // info_outline
    };
    // 0 stands for an unknown name; pixmap tests for it.
    return table.value(name, 0);
}

} // namespace

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    const char32_t glyph = codePoint(name);
    if (!glyph || size <= 0)
        return {};
    // Rounded up to hold the whole symbol: size 13 at ratio 1.25 is 16.25, so 17 device pixels.
    // The ratio set below lets the painting code work in units of size.
    const int side = qCeil(size * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);

    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    // Keeps Qt from taking a missing glyph out of some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    return pixmap;
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    QIcon icon;
    for (const qreal ratio : { 1.0, 2.0 }) {
        const QPixmap picture = pixmap(name, color, size, ratio);
        if (!picture.isNull())
            icon.addPixmap(picture);
    }
    return icon;
}

} // namespace SettingsSymbols
