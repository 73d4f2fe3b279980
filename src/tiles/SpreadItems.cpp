/*
 * Paints the items of a spread, a hanging folder and a sheet of paper with its name and date, and
 * words their counts and ages. Both paint methods work in the item's own coordinates, take the
 * momentary state from the look they are given and put the painter back as they found it. How hot
 * an item is drives its lift and its tone together. The drawing helpers share that painter, and
 * the play badge leaves its pen and brush changed, which the save and restore around the paint
 * methods undo.
 */
#include "tiles/SpreadItems.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "tiles/GlyphRenderer.h"
#include "tiles/HighlightedText.h"
#include "tiles/Shadows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace SpreadTexts {

QString itemCount(int count)
{
    if (count == 0)
        return QCoreApplication::translate("SpreadItems", "Empty");
    // The singular is a text of its own, so that English never reads "1 items".
    if (count == 1)
        return QCoreApplication::translate("SpreadItems", "1 item");
    return QCoreApplication::translate("SpreadItems", "%n items", nullptr, count);
}

QString more(int count)
{
    return QCoreApplication::translate("SpreadItems", "%n more in the file manager", nullptr, count);
}

// Picks the largest unit that fits the distance and cuts the fraction off, so 90 seconds ago reads
// "1 minute ago". Both arguments are in seconds on the same clock; a date later than `now` takes
// the wording for the future.
QString relativeDate(double date, double now)
{
    const double delta = now - date;
    const bool past = delta >= 0;
    const double seconds = std::abs(delta);
    auto say = [past](const char* ago, const char* ahead, int n) {
        return QCoreApplication::translate("SpreadItems", past ? ago : ahead, nullptr, n);
    };
    // Seconds, minutes and hours can be one: their singular is a text of its own.
    auto sayOne = [past, &say](const char* agoOne, const char* aheadOne, const char* ago, const char* ahead, int n) {
        if (n == 1)
            return QCoreApplication::translate("SpreadItems", past ? agoOne : aheadOne);
        return say(ago, ahead, n);
    };
    // Months and years are average lengths, not calendar ones: 30 days is still under a month and
    // reads "4 weeks ago", and 365 days is still under a year and reads "11 months ago".
    constexpr double minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30.44 * day, year = 365.25 * day;
    // Less than a second either way is "now", so the count of seconds below starts at 1.
    if (seconds < 1)
        return QCoreApplication::translate("SpreadItems", "now");
    if (seconds < minute)
        return sayOne("1 second ago", "in 1 second", "%n seconds ago", "in %n seconds", int(seconds));
    if (seconds < hour)
        return sayOne("1 minute ago", "in 1 minute", "%n minutes ago", "in %n minutes", int(seconds / minute));
    if (seconds < day)
        return sayOne("1 hour ago", "in 1 hour", "%n hours ago", "in %n hours", int(seconds / hour));
    if (seconds < week) {
        // Counted in spans of 24 hours, not by midnight: 30 hours ago is "yesterday", while 20
        // hours ago stays in hours even if the date has changed since.
        const int n = int(seconds / day);
        if (n == 1)
            return past ? QCoreApplication::translate("SpreadItems", "yesterday")
                        : QCoreApplication::translate("SpreadItems", "tomorrow");
        return say("%n days ago", "in %n days", n);
    }
    if (seconds < month) {
        const int n = int(seconds / week);
        if (n == 1)
            return past ? QCoreApplication::translate("SpreadItems", "last week")
                        : QCoreApplication::translate("SpreadItems", "next week");
        return say("%n weeks ago", "in %n weeks", n);
    }
    if (seconds < year) {
        const int n = std::max(1, int(seconds / month));
        if (n == 1)
            return past ? QCoreApplication::translate("SpreadItems", "last month")
                        : QCoreApplication::translate("SpreadItems", "next month");
        return say("%n months ago", "in %n months", n);
    }
    const int n = int(seconds / year);
    if (n == 1)
        return past ? QCoreApplication::translate("SpreadItems", "last year")
                    : QCoreApplication::translate("SpreadItems", "next year");
    return say("%n years ago", "in %n years", n);
}

} // namespace SpreadTexts

namespace {

using Palette::withAlpha;

// Shadows cast at rest and while hot, blended by how hot the item is: each style is blurred once.
void blendedShadow(QPainter& p, const QRectF& rect, qreal radius, const ShadowStyle& rest, const ShadowStyle& hot,
    qreal h)
{
    // At h = 0.25 the resting shadow is drawn at 0.75 of the painter's opacity and the hot one at
    // 0.25. The clamp keeps an h outside 0 to 1 from giving a negative share, and at either end
    // only one shadow is drawn.
    const qreal k = std::clamp(h, 0.0, 1.0);
    const qreal opacity = p.opacity();
    if (k < 1) {
        p.setOpacity(opacity * (1 - k));
        Shadows::drawRoundedRect(p, rect, radius, rest);
    }
    if (k > 0) {
        p.setOpacity(opacity * k);
        Shadows::drawRoundedRect(p, rect, radius, hot);
    }
    p.setOpacity(opacity);
}

// The soft shadow of an image's own shape, blurred once per image.
QImage imageShadow(const QImage& image, qreal sigmaPixels, QColor color, int pad)
{
    // The picture grows by `pad` pixels on each side to give the blur room to spread; the caller
    // has to shift the result back by as much.
    QImage alpha(image.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    alpha.fill(Qt::transparent);
    {
        QPainter p(&alpha);
        p.drawImage(pad, pad, image);
        // SourceIn keeps the coverage just drawn and replaces its colours, which turns the image
        // into a flat silhouette of `color`.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(alpha.rect(), color);
    }
    Drawing::blur(alpha, sigmaPixels);
    return alpha;
}

void drawIcon(QPainter& p, const QImage& icon, const QRectF& box)
{
    if (icon.isNull())
        return;
    // Fitted whole into the box, centred across and standing on its bottom edge: a 64 × 32 icon in
    // a 66 × 66 box becomes 66 × 33 in the lower half.
    const QSizeF fitted = icon.deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(
        box.center().x() - fitted.width() / 2, box.bottom() - fitted.height(), fitted.width(), fitted.height());
    // The shadow of the icon's shape, made at the target's pixel size.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QSize pixels = (target.size() * dpr).toSize();
    const QImage scaled = icon.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Three sigmas in device pixels, the reach of the blur. Below, `pad / dpr` turns it back into
    // logical units, so the shadow lines up with the icon but for its drop of 1.
    const int pad = int(std::ceil(3 * Drawing::sigmaForRadius(2) * dpr));
    QImage shadow = imageShadow(scaled, Drawing::sigmaForRadius(2) * dpr, QColor(0, 0, 0, 64), pad);
    shadow.setDevicePixelRatio(dpr);
    p.drawImage(target.topLeft() + QPointF(0, 1) - QPointF(pad / dpr, pad / dpr), shadow);
    p.drawImage(target, scaled);
}

void drawPlayBadge(QPainter& p, const QPointF& centre)
{
    const qreal d = 20; // the symbol of an 18 pt font
    const QRectF disc(centre.x() - d / 2, centre.y() - d / 2, d, d);
    Shadows::drawRoundedRect(p, disc, d / 2, ShadowStyle { QColor(0, 0, 0, 84), 2, QPointF() });
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 89));
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen's width of 1.6, so the ring's outer edge falls on the edge of the
    // disc.
    p.drawEllipse(disc.adjusted(0.8, 0.8, -0.8, -0.8));
    QPainterPath triangle;
    const qreal s = d * 0.36;
    // The tip reaches further from the centre than the left side does, about 3.7 against 2.7,
    // because a triangle centred by its box looks pushed to the left.
    triangle.moveTo(centre.x() - s * 0.38, centre.y() - s * 0.5);
    triangle.lineTo(centre.x() + s * 0.52, centre.y());
    triangle.lineTo(centre.x() - s * 0.38, centre.y() + s * 0.5);
    triangle.closeSubpath();
    p.fillPath(triangle, Qt::white);
}

// Scales `image` to fill `box` (cropping what overflows), drawn inside the painter's clip.
void drawFilled(QPainter& p, const QImage& image, const QRectF& box, qreal opacity)
{
    if (image.isNull() || opacity <= 0)
        return;
    // A 100 × 50 image in a 66 × 58 box is drawn 116 × 58, and the clip cuts 25 off each side. The
    // clip is intersected, so one set by the caller still holds.
    const QSizeF filled = image.size().toSizeF().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - filled.width() / 2, box.center().y() - filled.height() / 2,
        filled.width(), filled.height());
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.setClipRect(box, Qt::IntersectClip);
    p.drawImage(target, image);
    p.restore();
}

} // namespace

QPainterPath DrawerFolder::outline(qreal hot) const
{
    // The same frame and tab that `paint` uses at this heat; change the two together, or the
    // outline no longer matches what is drawn.
    return GlyphShapes::hangingFolder(QRectF(0, -lift * hot, size.width(), size.height()), tab, tabAt);
}

void DrawerFolder::paint(QPainter& p, const SpreadItemLook& look) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = look.hot;
    const QColor tintColor = Appearance::tintColor(tint, look.dark);
    // Sets the mix of tint and white. Each step of depth takes off 0.025, up to six steps, and
    // heat adds 0.08: in the light look at depth 4, fully hot, it is 0.5 - 0.1 + 0.08 = 0.48.
    const qreal k = (look.dark ? 0.6 : 0.5) - 0.025 * std::min(depth, 6) + 0.08 * h;
    const QRectF frame(0, -lift * h, size.width(), size.height());
    // `tab` is a fraction of the height. The shadow's rectangle starts below that strip, so the
    // gap beside the tab casts none.
    const qreal t = tab * frame.height();
    const qreal r = std::min(0.06 * frame.width(), 0.12 * frame.height());

    // Shadow under the body.
    blendedShadow(p, QRectF(frame.x(), frame.y() + t, frame.width(), frame.height() - t), r,
        ShadowStyle { QColor(0, 0, 0, 51), 2, QPointF(0, 1) }, ShadowStyle { QColor(0, 0, 0, 77), 5, QPointF(0, 2) },
        h);

    const QPainterPath shape = GlyphShapes::hangingFolder(frame, tab, tabAt);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, Drawing::oklabMix(tintColor, Qt::white, std::clamp(k, 0.0, 1.0)));
    fill.setColorAt(1, Drawing::oklabMix(tintColor, Qt::white, std::clamp(k - 0.14, 0.0, 1.0)));
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(QColor(255, 255, 255, 179), 0.6));
    if (look.focused)
        p.strokePath(shape, QPen(look.accent, 2.5));

    // The label row in the top strip, the part still seen when another drawer hangs in front.
    const QColor ink = Drawing::oklabMix(tintColor, Qt::black, 0.6);
    const QRectF row(frame.x() + 12, frame.y() + 9, frame.width() - 24, 22);
    const QFont countFont = TypeScale::font(QApplication::font(), TypeScale::countMedium);
    const QString count = SpreadTexts::itemCount(subfolder.itemCount);
    // The count is measured first and kept whole; the name gets the rest less a gap of 8 and is
    // shortened in the middle. In a folder 200 wide the row is 176, so a count 50 wide leaves the
    // name 118.
    const qreal countWidth = std::ceil(QFontMetricsF(countFont).horizontalAdvance(count));
    p.setFont(countFont);
    p.setPen(withAlpha(ink, 0.7));
    p.drawText(QRectF(row.right() - countWidth, row.y(), countWidth, row.height()), Qt::AlignVCenter | Qt::AlignRight,
        count);
    const QFont nameFont = TypeScale::font(QApplication::font(), TypeScale::headline);
    const qreal nameWidth = std::max(0.0, row.width() - countWidth - 8);
    p.setFont(nameFont);
    p.setPen(ink);
    p.drawText(QRectF(row.x(), row.y(), nameWidth, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(nameFont).elidedText(subfolder.name, Qt::ElideMiddle, nameWidth));
    p.restore();
}

void SpreadPaper::paint(QPainter& p, const SpreadItemLook& look) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal h = look.hot;
    const QRectF frame(QPointF(0, 0), size);
    const QPainterPath back = Drawing::continuousRoundedRect(frame, 14);
    const QColor label = Appearance::systemColor(SystemColor::Label, look.dark);
    if (h > 0)
        p.fillPath(back, withAlpha(label, 0.06 * std::clamp(h, 0.0, 1.0)));

    // The face, in an 84 × 84 frame under the 7 of top padding, turned, grown and lifted about
    // its bottom centre while hot.
    const QRectF faceBox((size.width() - 84) / 2, 7, 84, 84);
    const QPointF pivot(faceBox.center().x(), faceBox.bottom());
    p.save();
    // Painter transforms apply to the drawing in reverse order: the pivot goes to the origin, the
    // face is scaled and turned there, then set back 3 higher at full heat. The tilt uses a
    // clamped heat, so a value above 1 does not turn the face past upright, though it still grows
    // and lifts.
    p.translate(pivot + QPointF(0, -3 * h));
    p.rotate(tilt * (1 - std::clamp(h, 0.0, 1.0)));
    p.scale(1 + 0.08 * h, 1 + 0.08 * h);
    p.translate(-pivot);
    const qreal thumbOpacity = std::clamp(look.thumbnailOpacity, 0.0, 1.0);
    // The icon test comes first, so even a picture file is drawn as an icon while its thumbnail is
    // one. Other pictures and movies get a print with a white border, and the rest a page.
    if (thumbnail && thumbnail->isIcon) {
        drawIcon(p, thumbnail->image, QRectF(faceBox.center().x() - 33, faceBox.bottom() - 66, 66, 66));
    } else if (file.isPicture) {
        const QRectF print(faceBox.center().x() - 37, faceBox.bottom() - 75, 74, 75);
        Shadows::drawRoundedRect(p, print, 2, ShadowStyle { QColor(0, 0, 0, 71), 2.5, QPointF(0, 1.5) });
        const QPainterPath paper = Drawing::continuousRoundedRect(print, 2);
        p.fillPath(paper, Qt::white);
        // Leaves a border of 4 at the left, top and right of the 74 × 75 print and 13 at the
        // bottom. The grey ground shows until the thumbnail has faded in over it.
        const QRectF ground(print.x() + 4, print.y() + 4, 66, 58);
        p.fillRect(ground, QColor::fromRgbF(0.86, 0.86, 0.86));
        if (thumbnail)
            drawFilled(p, thumbnail->image, ground, thumbOpacity);
        if (file.isMovie)
            drawPlayBadge(p, ground.center());
    } else {
        const QRectF page(faceBox.center().x() - 30, faceBox.bottom() - 80, 60, 80);
        Shadows::drawRoundedRect(p, page, 3, ShadowStyle { QColor(0, 0, 0, 71), 2.5, QPointF(0, 1.5) });
        const QPainterPath sheet = Drawing::continuousRoundedRect(page, 3);
        p.fillPath(sheet, Qt::white);
        p.save();
        // Cuts the thumbnail to the sheet's rounded corners and drops what hangs below its bottom
        // edge.
        p.setClipPath(sheet, Qt::IntersectClip);
        // The placeholder lines fade out as the thumbnail fades in. The test for more than 0 also
        // guards the division that restores the opacity afterwards.
        const qreal linesOpacity = thumbnail ? 1 - thumbOpacity : 1;
        if (linesOpacity > 0) {
            p.setOpacity(p.opacity() * linesOpacity);
            // Six bars, 3 high with gaps of 5, run from 10 to 53 down the page; the widest leave a
            // margin of 8 on both sides.
            const qreal widths[] = { 30, 44, 44, 44, 44, 26 };
            qreal y = page.y() + 10;
            for (qreal w : widths) {
                p.fillPath(Drawing::capsule(QRectF(page.x() + 8, y, w, 3)), QColor::fromRgbF(0.86, 0.86, 0.86));
                y += 3 + 5;
            }
            p.setOpacity(p.opacity() / linesOpacity);
        }
        if (thumbnail && !thumbnail->image.isNull()) {
            const QSizeF image = thumbnail->image.size().toSizeF();
            // Fitted to the page's width from the top: an 800 × 600 image is 45 high on the 60
            // wide page and leaves white paper below it.
            const qreal height = image.width() > 0 ? page.width() * image.height() / image.width() : 0;
            p.setOpacity(p.opacity() * thumbOpacity);
            p.drawImage(QRectF(page.x(), page.y(), page.width(), height), thumbnail->image);
        }
        p.restore();
        // Drawn after the clip and the fading are undone, and inset by half the pen, so the
        // hairline keeps its full width within the page's edge.
        p.strokePath(Drawing::continuousRoundedRect(page.adjusted(0.25, 0.25, -0.25, -0.25), 3),
            QPen(QColor(0, 0, 0, 31), 0.5));
    }
    // Ends the turning and growing, so the name and the date stay still while the face moves.
    p.restore();

    // The name in at most two lines, then the date.
    HighlightedText::Style nameStyle;
    nameStyle.font = TypeScale::font(QApplication::font(), TypeScale::captionMedium);
    nameStyle.color = label;
    nameStyle.tint = label;
    nameStyle.maxLines = 2;
    nameStyle.elide = Qt::ElideMiddle;
    nameStyle.alignment = Qt::AlignHCenter | Qt::AlignTop;
    const qreal textWidth = size.width() - 6;
    // Measured with the same text, style and width as the painting below, since the date is placed
    // under this height: the name starts at 7 + 84 + 5 = 96, and if it is 14 high the date starts
    // at 115.
    const HighlightedText::Fitted fitted = HighlightedText::fit(file.name, {}, nameStyle, textWidth);
    const qreal nameTop = faceBox.bottom() + 5;
    HighlightedText::paint(p, QRectF(3, nameTop, textWidth, fitted.size.height()), file.name, {}, nameStyle);
    const QFont dateFont = TypeScale::font(QApplication::font(), TypeScale::footnote);
    p.setFont(dateFont);
    p.setPen(Appearance::systemColor(SystemColor::SecondaryLabel, look.dark));
    const QRectF dateBox(3, nameTop + fitted.size.height() + 5, textWidth, QFontMetricsF(dateFont).height());
    p.drawText(dateBox, Qt::AlignHCenter | Qt::AlignTop,
        QFontMetricsF(dateFont).elidedText(dateText, Qt::ElideRight, textWidth));

    if (look.focused) {
        // The ring is inset by half its pen so that it stays within the item, and the corner
        // radius shrinks by the same 1.25 to keep it parallel to the backing's edge.
        p.setBrush(Qt::NoBrush);
        p.strokePath(Drawing::continuousRoundedRect(frame.adjusted(1.25, 1.25, -1.25, -1.25), 14 - 1.25),
            QPen(look.accent, 2.5));
    }
    p.restore();
}
