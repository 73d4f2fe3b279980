#include "platform/Symbols.h"

#include <QCache>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

struct MaterialEntry {
    const char* name;
    char16_t codePoint;
};

// Every name of the font's own list (its _variables.scss), generated at configure time.
const MaterialEntry kMaterial[] = {
#include "platform/MaterialCodepoints.inc"
};

// Symbol name → Material Icons name. Every name the program stores or shows is here: the
// theme symbols offered by the editor and chosen by automatic sorting, and the interface's own.
const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> names = {
        // Themes.
        { QStringLiteral("folder.fill"), QStringLiteral("folder") },
        { QStringLiteral("briefcase.fill"), QStringLiteral("work") },
        { QStringLiteral("person.2.fill"), QStringLiteral("people") },
        { QStringLiteral("person.3.fill"), QStringLiteral("groups") },
        { QStringLiteral("building.2.fill"), QStringLiteral("apartment") },
        { QStringLiteral("eurosign.circle.fill"), QStringLiteral("euro") },
        { QStringLiteral("dollarsign.circle.fill"), QStringLiteral("paid") },
        { QStringLiteral("doc.text.fill"), QStringLiteral("description") },
        { QStringLiteral("paintpalette.fill"), QStringLiteral("palette") },
        { QStringLiteral("paintpalette"), QStringLiteral("palette") },
        { QStringLiteral("textformat"), QStringLiteral("text_fields") },
        { QStringLiteral("photo.fill"), QStringLiteral("photo") },
        { QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("photo_library") },
        { QStringLiteral("film.fill"), QStringLiteral("movie") },
        { QStringLiteral("music.note"), QStringLiteral("music_note") },
        { QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code") },
        { QStringLiteral("hammer.fill"), QStringLiteral("handyman") },
        { QStringLiteral("graduationcap.fill"), QStringLiteral("school") },
        { QStringLiteral("house.fill"), QStringLiteral("home") },
        { QStringLiteral("heart.fill"), QStringLiteral("favorite") },
        { QStringLiteral("airplane"), QStringLiteral("flight") },
        { QStringLiteral("cart.fill"), QStringLiteral("shopping_cart") },
        { QStringLiteral("book.fill"), QStringLiteral("menu_book") },
        { QStringLiteral("camera.fill"), QStringLiteral("photo_camera") },
        { QStringLiteral("gamecontroller.fill"), QStringLiteral("sports_esports") },
        { QStringLiteral("leaf.fill"), QStringLiteral("eco") },
        { QStringLiteral("star.fill"), QStringLiteral("star") },
        { QStringLiteral("archivebox.fill"), QStringLiteral("inventory_2") },
        { QStringLiteral("tray.fill"), QStringLiteral("inbox") },
        { QStringLiteral("tray.full.fill"), QStringLiteral("all_inbox") },
        // The two drives are drawn as paths (see drawDrive); the font's nearest glyph stands in
        // wherever a code point is needed.
        { QStringLiteral("externaldrive.fill"), QStringLiteral("storage") },
        { QStringLiteral("icloud.fill"), QStringLiteral("cloud") },
        { QStringLiteral("sparkles"), QStringLiteral("auto_awesome") },
        { QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb") },
        { QStringLiteral("flag.fill"), QStringLiteral("flag") },
        { QStringLiteral("arrow.down.circle.fill"), QStringLiteral("download_for_offline") },
        // Places of a folder.
        { QStringLiteral("desktopcomputer"), QStringLiteral("desktop_mac") },
        { QStringLiteral("internaldrive"), QStringLiteral("storage") },
        { QStringLiteral("externaldrive.badge.xmark"), QStringLiteral("usb_off") },
        { QStringLiteral("questionmark.folder"), QStringLiteral("folder_off") },
        { QStringLiteral("folder.badge.questionmark"), QStringLiteral("search_off") },
        // Interface.
        // Drawn as a path (see drawSparkle); the cluster is its stand-in wherever a glyph is needed.
        { QStringLiteral("sparkle"), QStringLiteral("auto_awesome") },
        { QStringLiteral("sparkle.magnifyingglass"), QStringLiteral("saved_search") },
        { QStringLiteral("magnifyingglass"), QStringLiteral("search") },
        { QStringLiteral("star"), QStringLiteral("star_border") },
        { QStringLiteral("ellipsis"), QStringLiteral("more_horiz") },
        { QStringLiteral("lock"), QStringLiteral("lock_outline") },
        { QStringLiteral("lock.fill"), QStringLiteral("lock") },
        { QStringLiteral("lock.open"), QStringLiteral("lock_open") },
        { QStringLiteral("checkmark"), QStringLiteral("check") },
        { QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle") },
        { QStringLiteral("circle"), QStringLiteral("radio_button_unchecked") },
        { QStringLiteral("xmark"), QStringLiteral("close") },
        { QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel") },
        { QStringLiteral("plus"), QStringLiteral("add") },
        { QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle") },
        { QStringLiteral("gearshape"), QStringLiteral("settings") },
        { QStringLiteral("info.circle"), QStringLiteral("info_outline") },
        { QStringLiteral("arrow.uturn.backward"), QStringLiteral("undo") },
        { QStringLiteral("arrow.up.forward"), QStringLiteral("north_east") },
        { QStringLiteral("arrow.turn.down.right"), QStringLiteral("subdirectory_arrow_right") },
        { QStringLiteral("play.circle.fill"), QStringLiteral("play_circle_filled") },
        { QStringLiteral("cursorarrow.click"), QStringLiteral("ads_click") },
        { QStringLiteral("pin"), QStringLiteral("push_pin") },
        { QStringLiteral("pin.fill"), QStringLiteral("push_pin") },
    };
    return names;
}

constexpr char16_t kFallback = 0xe2c7; // "folder"

// Material glyphs fill about 20/24 of their em; text of a given size has a cap height of about
// 0.7 of it. Scaling the em by this factor makes a symbol about as tall as a capital letter plus
// a little, as the desktop's own symbols sit next to text.
constexpr qreal kEmPerPoint = 1.2;

} // namespace

namespace Symbols {

std::optional<char16_t> materialCodePoint(const QString& materialName)
{
    static const QHash<QString, char16_t> codes = [] {
        QHash<QString, char16_t> map;
        for (const MaterialEntry& entry : kMaterial)
            map.insert(QString::fromLatin1(entry.name), entry.codePoint);
        return map;
    }();
    const auto it = codes.constFind(materialName);
    if (it == codes.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<char16_t> codePoint(const QString& name)
{
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return std::nullopt;
    return materialCodePoint(*it);
}

char16_t codePointOrFallback(const QString& name)
{
    return codePoint(name).value_or(kFallback);
}

bool isKnown(const QString& name)
{
    return codePoint(name).has_value();
}

QStringList knownNames()
{
    QStringList names = table().keys();
    names.sort();
    return names;
}

QString fontFamily()
{
    static const QString family = [] {
        QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

qreal boxSize(qreal pointSize)
{
    return std::ceil(std::max<qreal>(0, pointSize) * kEmPerPoint);
}

QFont font(qreal pointSize)
{
    QFont f(fontFamily());
    f.setPixelSize(std::max(1, int(std::lround(std::max<qreal>(0, pointSize) * kEmPerPoint))));
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

// The square a drawn symbol takes in `box`, placed as text would be.
QRectF glyphSquare(const QRectF& box, qreal pointSize, Qt::Alignment alignment)
{
    const qreal side = boxSize(pointSize);
    QRectF glyph(0, 0, side, side);
    glyph.moveCenter(box.center());
    if (alignment & Qt::AlignLeft)
        glyph.moveLeft(box.left());
    else if (alignment & Qt::AlignRight)
        glyph.moveRight(box.right());
    if (alignment & Qt::AlignTop)
        glyph.moveTop(box.top());
    else if (alignment & Qt::AlignBottom)
        glyph.moveBottom(box.bottom());
    return glyph;
}

// The font has no single four-pointed sparkle (only a cluster of them); it is drawn instead.
void drawSparkle(QPainter& painter, const QRectF& glyph, const QColor& tint)
{
    const QPointF c = glyph.center();
    const qreal r = glyph.width() * 0.42, k = r * 0.14;
    QPainterPath star;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    star.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    star.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    star.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(star, tint);
    painter.restore();
}

// Nor has it a disk drive (its "storage" is a stack of bars, read as a list): a flat rounded
// slab with a slot and a light, on the font's 24-unit grid; filled with the two cut out, or
// as an outline with the two drawn in.
void drawDrive(QPainter& painter, const QRectF& glyph, const QColor& tint, bool filled)
{
    const qreal u = glyph.width() / 24;
    const auto at = [&](qreal x, qreal y) { return glyph.topLeft() + QPointF(x * u, y * u); };
    const QRectF slab(at(2, 6.5), at(22, 17.5));
    QPainterPath body;
    body.addRoundedRect(slab, 3 * u, 3 * u);
    QPainterPath marks;
    marks.addRoundedRect(QRectF(at(5.5, 11.1), at(11.5, 12.9)), 0.9 * u, 0.9 * u);
    marks.addEllipse(at(17.5, 12), 1.35 * u, 1.35 * u);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    if (filled) {
        painter.drawPath(body.subtracted(marks));
    } else {
        QPainterPath inner;
        inner.addRoundedRect(slab.adjusted(2 * u, 2 * u, -2 * u, -2 * u), 1.2 * u, 1.2 * u);
        painter.drawPath(body.subtracted(inner) + marks);
    }
    painter.restore();
}

} // namespace

void draw(QPainter& painter, const QRectF& box, const QString& name, const QColor& tint, qreal pointSize,
    Qt::Alignment alignment)
{
    if (name == QLatin1String("sparkle")) {
        drawSparkle(painter, glyphSquare(box, pointSize, alignment), tint);
        return;
    }
    if (name == QLatin1String("externaldrive.fill") || name == QLatin1String("internaldrive")) {
        drawDrive(painter, glyphSquare(box, pointSize, alignment), tint, name == QLatin1String("externaldrive.fill"));
        return;
    }
    painter.save();
    painter.setFont(font(pointSize));
    painter.setPen(tint);
    painter.drawText(box, int(alignment), QString(QChar(codePointOrFallback(name))));
    painter.restore();
}

QPixmap pixmap(const QString& name, const QColor& tint, qreal pointSize, qreal devicePixelRatio)
{
    static QCache<QString, QPixmap> cache(512);
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(tint.rgba()).arg(pointSize).arg(devicePixelRatio);
    if (const QPixmap* hit = cache.object(key))
        return *hit;
    const qreal side = boxSize(pointSize);
    QPixmap result(QSize(int(std::ceil(side * devicePixelRatio)), int(std::ceil(side * devicePixelRatio))));
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    {
        QPainter p(&result);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p, QRectF(0, 0, side, side), name, tint, pointSize);
    }
    cache.insert(key, new QPixmap(result));
    return result;
}

} // namespace Symbols
