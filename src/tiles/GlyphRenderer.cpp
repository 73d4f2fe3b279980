/*
 * Draws a folder glyph: a back panel, papers or hanging subfolders in it, a flap that leans
 * forward, a tinted shadow and a count badge. setInputs turns a change of inputs into targets for
 * the springs, whose steps emit changed; pose then samples the springs, and paint turns that pose
 * into pixels. paint looks in the glyph's own cached picture first, then, at rest, in the store
 * shared by all glyphs, and calls render only when both miss. render and paint place their images
 * by the same bounds, so the two have to agree on the peek amount. Most lengths are fractions of
 * the frame's width or height, so the glyph scales with its frame.
 */
#include "tiles/GlyphRenderer.h"

#include "kit/TypeScale.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"

#include <QCoreApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace ContentKinds {

// The system colours depend on the appearance, while the two greys for folders and other files are
// the same in light and dark.
QColor color(ContentKind kind, bool dark)
{
    switch (kind) {
    case ContentKind::Folders: return QColor::fromRgbF(0.62f, 0.62f, 0.62f);
    case ContentKind::Images: return Appearance::systemColor(SystemColor::Orange, dark);
    case ContentKind::Videos: return Appearance::systemColor(SystemColor::Purple, dark);
    case ContentKind::Audio: return Appearance::systemColor(SystemColor::Pink, dark);
    case ContentKind::Documents: return Appearance::systemColor(SystemColor::Blue, dark);
    case ContentKind::Code: return Appearance::systemColor(SystemColor::Green, dark);
    case ContentKind::Archives: return Appearance::systemColor(SystemColor::Brown, dark);
    case ContentKind::Other: return QColor::fromRgbF(0.82f, 0.82f, 0.82f);
    }
    // Reached for a value that no case names; it then gets the grey of Other.
    return QColor::fromRgbF(0.82f, 0.82f, 0.82f);
}

} // namespace ContentKinds

namespace GlyphShapes {

// The body starts 12 % down and the tab covers the top 30 % of the height, so they overlap: in a
// frame 80 high, from 9.6 to 24. That hides the tab's lower corners inside the body.
QPainterPath back(const QRectF& r)
{
    const qreal radius = 0.09 * r.width();
    QPainterPath path = Drawing::continuousRoundedRect(
        QRectF(r.x(), r.y() + 0.12 * r.height(), r.width(), 0.88 * r.height()), radius);
    path.addPath(
        Drawing::continuousRoundedRect(QRectF(r.x(), r.y(), 0.44 * r.width(), 0.3 * r.height()), 0.8 * radius));
    // With Qt's default odd-even rule the strip where tab and body overlap would be left as a
    // hole.
    path.setFillRule(Qt::WindingFill);
    return path;
}

// `top` is the share of the height left free above the flap: 0.4 in a frame 80 high starts it 32
// down and makes it 48 high. The corner radius comes from the width, as the back's does, so the
// lower corners of both match.
QPainterPath front(const QRectF& r, qreal top)
{
    return Drawing::continuousRoundedRect(
        QRectF(r.x(), r.y() + top * r.height(), r.width(), (1 - top) * r.height()), 0.09 * r.width());
}

// `tab` is the tab's height as a share of the height of `r`, and `tabAt` places it from 0 at the
// left to 1 at the right. The tab's shape is made twice as high as what shows, so that its lower
// half merges into the body.
QPainterPath hangingFolder(const QRectF& r, qreal tab, qreal tabAt)
{
    const qreal W = r.width();
    const qreal H = r.height();
    const qreal radius = std::min(0.06 * W, 0.12 * H);
    const qreal t = tab * H;
    QPainterPath path = Drawing::continuousRoundedRect(QRectF(r.x(), r.y() + t, W, H - t), radius);
    const qreal w = std::min(0.36 * W, 96.0);
    const qreal inset = 0.06 * W;
    // For a folder 100 wide the tab is 36 wide and the inset 6, which leaves 52 to travel: `tabAt`
    // 1 puts it at 58, ending 6 before the right edge.
    const qreal x = r.x() + inset + (W - 2 * inset - w) * std::clamp(tabAt, 0.0, 1.0);
    // One outline, so that a stroked edge does not cross the tab.
    return path.united(Drawing::continuousRoundedRect(QRectF(x, r.y(), w, 2 * t), 0.7 * radius)).simplified();
}

} // namespace GlyphShapes

namespace {

qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

QColor mixWhite(const QColor& c, qreal p)
{
    return Drawing::oklabMix(c, Qt::white, p);
}

QColor mixBlack(const QColor& c, qreal p)
{
    return Drawing::oklabMix(c, Qt::black, p);
}

using Palette::withAlpha;

// A small shadow under a shape without a blur pass: the shape offset, twice, fading out.
void softShadow(QPainter& p, const QPainterPath& shape, qreal alpha, qreal radius, QPointF offset)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Where the two copies overlap their alphas build up to nearly `alpha`: 0.18 is drawn as 0.09
    // twice, which gives about 0.17. The strip covered by one copy alone stays at half, and that
    // is the fade.
    p.setBrush(QColor::fromRgbF(0, 0, 0, float(alpha / 2)));
    p.drawPath(shape.translated(offset + QPointF(0, radius / 2)));
    p.drawPath(shape.translated(offset));
    p.restore();
}

// Cheaper soft shadow for a rounded rectangle: a few concentric rounded rectangles.
void softRectShadow(QPainter& p, const QRectF& rect, qreal radius, qreal alpha, qreal blur, QPointF offset)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Four faint layers half a pixel apart already make a soft edge; smoothing each as well
    // would only hand Qt's raster engine more spans than it fills alone (it then splits
    // every fill over its thread pool and waits).
    p.setRenderHint(QPainter::Antialiasing, false);
    const int steps = 3;
    for (int i = steps; i >= 0; --i) {
        // With a blur of 1.5 the layers grow by 1.5, 1, 0.5 and 0, the largest first.
        const qreal grow = blur * i / steps;
        // The alpha is split over the four layers: 0.25 becomes 0.0625 each, about 0.23 where all
        // of them overlap and 0.0625 at the outermost rim.
        p.setBrush(QColor::fromRgbF(0, 0, 0, float(alpha / (steps + 1))));
        p.drawPath(
            Drawing::continuousRoundedRect(rect.adjusted(-grow, -grow, grow, grow).translated(offset), radius + grow));
    }
    p.restore();
}

// Where a paper lies in the fan: `fx` moves its centre sideways by a share of the frame's width,
// `angle` turns it in degrees, clockwise when positive.
struct PaperPose {
    qreal fx = 0;
    qreal angle = 0;
};

// The pose of paper `i` when `n` are shown. A single paper stands straight, two lean apart
// unevenly, and of three the first stays upright between the others. An index past the count still
// gets some pose, which drawPapers does not use.
PaperPose paperPose(int i, int n)
{
    if (n == 2)
        return i == 0 ? PaperPose { 0.08, 4 } : PaperPose { -0.2, -9 };
    if (n >= 3) {
        if (i == 1)
            return { -0.25, -11 };
        if (i == 2)
            return { 0.25, 11 };
    }
    return { 0, 0 };
}

// The top of the front paper as a share of the frame's height. Without a cover, a fuller folder's
// papers stand higher: fullness 0 gives 0.06, 0.5 gives 0.04 and 1 gives 0.02. With a cover it is
// fixed.
qreal paperTop(const GlyphContents& c)
{
    return c.cover.isNull() ? 0.02 + 0.04 * (1 - c.fullness) : 0.06;
}

// Draws one sheet in `r` in one of four ways: an icon by its own outline with no paper behind it,
// a picture that fills the sheet, a page preview enlarged from its top left, or blank white paper
// when there is no image.
void drawSheet(QPainter& p, const QRectF& r, const GlyphContents::Paper& paper)
{
    if (!paper.image.isNull() && paper.isIcon) {
        const QSizeF fitted = QSizeF(paper.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        const QRectF target(r.center().x() - fitted.width() / 2, r.top(), fitted.width(), fitted.height());
        softRectShadow(p, target.adjusted(1, 1, -1, -1), 2, 0.25, 1.5, QPointF(0, 0.8));
        p.drawImage(target, paper.image);
        return;
    }
    const qreal radius = std::max(0.08 * r.width(), 2.0);
    const QPainterPath shape = Drawing::continuousRoundedRect(r, radius);
    softRectShadow(p, r, radius, 0.25, 1.5, QPointF(0, 0.8));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(shape);
    if (!paper.image.isNull()) {
        // The clip cuts what the image draws beyond the sheet, and the restore below lifts it
        // again before the outline is stroked.
        p.setClipPath(shape, Qt::IntersectClip);
        const QSizeF size = paper.image.size();
        if (paper.isPicture) {
            // Expanding covers the sheet and crops the rest: a 200 by 100 picture on a 40 by 60
            // sheet becomes 120 by 60, and 40 are cut off at either side.
            const QSizeF filled = size.scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(r.center().x() - filled.width() / 2, r.center().y() - filled.height() / 2,
                            filled.width(), filled.height()),
                paper.image);
        } else {
            // At 1.8 times the sheet's width and shifted left by 0.08 of it, the sheet shows the
            // page from about 4 % to 60 % of its width, which skips some margin and makes the
            // content larger.
            const qreal w = 1.8 * r.width();
            const qreal h = size.width() > 0 ? w * size.height() / size.width() : 0;
            p.drawImage(QRectF(r.left() - 0.08 * r.width(), r.top(), w, h), paper.image);
        }
    }
    p.restore();
    p.save();
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 0.5));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the hairline lies wholly within the sheet.
    p.drawPath(Drawing::continuousRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), radius));
    p.restore();
}

// Draws the papers while their number changes from `pose.fromCount` to the count now shown,
// `pose.papers` being the progress from 0 to 1. Peeking lifts, enlarges and spreads them at the
// same time. The papers come from the new contents, also for places that are fading out.
void drawPapers(QPainter& p, const QRectF& f, const GlyphContents& c, const GlyphPose& pose)
{
    const qreal W = f.width();
    const qreal H = f.height();
    const QList<GlyphContents::Paper> papers = GlyphRenderer::shownPapers(c);
    const int n = int(papers.size());
    const int from = pose.fromCount;
    const qreal blend = pose.papers;
    const qreal S = c.cover.isNull() ? 0.58 * W : 0.46 * W;
    const qreal top = lerp(pose.fromTop, paperTop(c), blend) * H;
    // Opening has the last word: at `open` 1 the lift is 0.1 H whatever the peek, while at `open`
    // 0 it rises with the peek up to 0.18 H.
    const qreal lift = lerp(lerp(0, 0.18 * H, pose.peek), 0.1 * H, pose.open);
    const qreal angleScale = 1 + 0.3 * pose.peek;
    const qreal scale = 1 + 0.55 * pose.peek;
    const qreal spread = 1 + 0.8 * pose.peek;
    // Runs over up to three papers rather than `n`, as one that is leaving still has to be drawn
    // while it fades. It goes from back to front, so paper 0 ends on top.
    for (int i = std::min(int(c.papers.size()), 3) - 1; i >= 0; --i) {
        // Going from three papers to one, at `blend` 0.25 papers 1 and 2 are at 0.75 and paper 0
        // stays at 1.
        const qreal opacity = lerp(i < from ? 1 : 0, i < n ? 1 : 0, blend);
        if (opacity <= 0.001)
            continue;
        const PaperPose a = paperPose(i, std::max(from, 1));
        const PaperPose b = paperPose(i, std::max(n, 1));
        // A paper present before and after slides between its two poses; one present on a single
        // side keeps that side's pose and just fades. From one to two papers, halfway, paper 0 is
        // at 0.04 W and 2 degrees, while paper 1 fades in at its final -0.2 W and -9 degrees.
        const PaperPose pp { lerp(i < from ? a.fx : b.fx, i < n ? b.fx : a.fx, blend),
            lerp(i < from ? a.angle : b.angle, i < n ? b.angle : a.angle, blend) };
        const QSizeF size = i == 0 ? QSizeF(S, 0.78 * H) : QSizeF(0.84 * S, 0.6864 * H);
        const qreal y = f.top() + top + (i == 0 ? 0 : 0.08 * H) - lift;
        const qreal cx = f.center().x() + pp.fx * W * spread;
        // The paper turns and grows about the middle of its lower edge, so its foot keeps its
        // place in the folder while the top fans out.
        const QPointF bottom(cx, y + size.height());
        p.save();
        p.setOpacity(p.opacity() * std::clamp(opacity, 0.0, 1.0));
        p.translate(bottom);
        p.rotate(pp.angle * angleScale);
        p.scale(scale, scale);
        drawSheet(p, QRectF(-size.width() / 2, -size.height(), size.width(), size.height()), c.papers[i]);
        p.restore();
    }
}

// Draws up to three subfolders as hanging folders, the first in front and lowest, each further one
// a step higher behind it. Peeking widens the step from 0.07 H to 0.25 H, which opens room for the
// names.
void drawHanging(QPainter& p, const QRectF& f, const QStringList& all, const QColor& tint, const GlyphPose& pose)
{
    const qreal W = f.width();
    const qreal H = f.height();
    const QStringList names = all.mid(0, 3);
    const qreal step = lerp(0.07 * H, 0.25 * H, pose.peek);
    const qreal top = lerp(0.22 * H, 0.32 * H, pose.peek) - 0.1 * H * pose.open;
    const qreal scale = 1 + 0.4 * pose.peek;
    const QSizeF size(0.94 * W, 0.5 * H);
    const qreal tab = 0.07 * H;
    // The height free for a name between a folder's tab and the folder in front: nothing at rest,
    // 0.18 H at full peek.
    const qreal label = step - 0.07 * H;
    p.save();
    // The group scales about its bottom centre.
    p.translate(f.center().x(), f.bottom());
    p.scale(scale, scale);
    p.translate(-f.center().x(), -f.bottom());
    for (int i = int(names.size()) - 1; i >= 0; --i) {
        const QRectF r(f.center().x() - size.width() / 2, f.top() + top - i * step, size.width(), size.height());
        // hangingFolder wants the tab as a share of this folder's height, not the glyph's: 0.07 H
        // of 0.5 H is 0.14. Tabs alternate between left and right, so neighbours do not cover each
        // other's.
        const QPainterPath shape = GlyphShapes::hangingFolder(r, tab / size.height(), i % 2 == 0 ? 0 : 1);
        softShadow(p, shape, 0.18, 0.6, QPointF(0, 0.6));
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, mixWhite(tint, 0.62 - 0.14 * i));
        fill.setColorAt(1, mixWhite(tint, 0.46 - 0.14 * i));
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.75f), 0.5));
        p.setBrush(fill);
        p.drawPath(shape);
        if (pose.peek > 0.01) {
            qreal px = 0.27 * size.height();
            QFont font = TypeScale::font(QFont(), px, QFont::DemiBold);
            // The minimum of 1 keeps the box from having no height, or a negative one, when the
            // peek is still small or its spring swings back.
            const QRectF box(r.left() + 0.05 * size.width(), r.top() + tab, size.width() * 0.9, std::max(1.0, label));
            QFontMetricsF metrics(font);
            // A name that is too wide is first set at 68 % of the size, and elided only if it is
            // still too wide.
            if (metrics.horizontalAdvance(names[i]) > box.width()) {
                font = TypeScale::font(font, px * 0.68, QFont::DemiBold);
                metrics = QFontMetricsF(font);
            }
            p.save();
            p.setOpacity(p.opacity() * std::clamp(pose.peek, 0.0, 1.0));
            p.setFont(font);
            p.setPen(mixBlack(tint, 0.55));
            p.drawText(
                box, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(names[i], Qt::ElideRight, box.width()));
            p.restore();
        }
    }
    p.restore();
}

// Draws the shares of the content kinds as coloured pieces in a capsule near the flap's lower
// edge. The caller has to pass at least one part.
void drawStrip(QPainter& p, const QRectF& f, const QList<GlyphContents::StripPart>& parts, bool dark)
{
    const qreal W = f.width();
    const qreal H = f.height();
    const qreal width = 0.62 * W;
    const qreal height = std::max(0.065 * H, 2.5);
    const QRectF row(f.center().x() - width / 2, f.bottom() - 0.09 * H - height, width, height);
    const QRectF back = row.adjusted(-0.8, -0.8, 0.8, 0.8);
    softRectShadow(p, back, back.height() / 2, 0.15, 1, QPointF(0, 0.5));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.92f));
    p.drawPath(Drawing::capsule(back));
    // The pieces are plain rectangles; this clip rounds the ends of the row and cuts a last piece
    // that runs past it.
    p.setClipPath(Drawing::capsule(row), Qt::IntersectClip);
    // The gaps of 0.6 between pieces are taken off first: a row 62 wide with three parts leaves
    // 60.8 to share, so a half gets 30.4.
    const qreal available = width - 0.6 * (parts.size() - 1);
    qreal x = row.left();
    for (const GlyphContents::StripPart& part : parts) {
        // A tiny share still gets 1.5, so the pieces together can exceed the row; the loop stops
        // once its right end is reached.
        const qreal w = std::max(part.share * available, 1.5);
        p.setBrush(ContentKinds::color(part.kind, dark));
        p.drawRect(QRectF(x, row.top(), w, height));
        x += w + 0.6;
        if (x >= row.right())
            break;
    }
    p.restore();
}

// Paints the flap from its fill upwards: cover, highlight, emoji, strip. The tint must be valid
// here, which drawStack sees to. A cover takes the place of the emoji, while the strip lies over
// either.
void drawFront(QPainter& p, const QRectF& f, const GlyphInputs& in, bool dark)
{
    const qreal H = f.height();
    const QPainterPath front = GlyphShapes::front(f);
    QLinearGradient fill(QPointF(0, f.top() + 0.4 * H), QPointF(0, f.bottom()));
    fill.setColorAt(0, mixWhite(in.tint, 0.45));
    fill.setColorAt(1, in.tint);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(front);
    const bool hasCover = in.contents && !in.contents->cover.isNull();
    if (hasCover) {
        p.save();
        p.setClipPath(front, Qt::IntersectClip);
        const QRectF area(f.left(), f.bottom() - 0.6 * H, f.width(), 0.6 * H);
        const QImage& cover = in.contents->cover;
        const QSizeF filled = QSizeF(cover.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(area.center().x() - filled.width() / 2, area.center().y() - filled.height() / 2,
                        filled.width(), filled.height()),
            cover);
        // The tint comes in over the lower half of the cover, up to 45 % at its foot, where the
        // strip lies.
        QLinearGradient shade(QPointF(0, area.center().y()), QPointF(0, area.bottom()));
        shade.setColorAt(0, withAlpha(in.tint, 0));
        shade.setColorAt(1, withAlpha(in.tint, 0.45));
        p.fillRect(area, shade);
        p.restore();
    }
    // Highlight along the top edge.
    QLinearGradient edge(QPointF(0, f.top() + 0.4 * H), QPointF(0, f.top() + 0.7 * H));
    edge.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.7f));
    edge.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    p.setBrush(Qt::NoBrush);
    // The pen itself carries the gradient, so the outline fades out on its way down and is gone at
    // 0.7 H.
    p.setPen(QPen(QBrush(edge), 1));
    p.drawPath(GlyphShapes::front(f.adjusted(0.5, 0.5, -0.5, -0.5)));
    if (!in.emoji.isEmpty() && !hasCover) {
        const QFont font = TypeScale::font(QFont(), 0.32 * H);
        p.setFont(font);
        p.setPen(Qt::black);
        const QPointF centre = f.center() + QPointF(0, 0.18 * H);
        p.drawText(QRectF(centre.x() - H / 2, centre.y() - H / 4, H, H / 2), Qt::AlignCenter, in.emoji);
    }
    if (in.contents && !in.contents->strip.isEmpty())
        drawStrip(p, f, in.contents->strip, dark);
}

// Draws the badge at the top right corner, with `amount` as its progress. The opacity is clamped
// but the scale is not, so a spring that overshoots 1 makes the badge swell for a moment.
void drawBadge(QPainter& p, const QRectF& f, qint64 count, qreal amount, bool dark)
{
    const qreal H = f.height();
    const QFont font = TypeScale::font(QFont(), std::max(0.22 * H, 8.0), QFont::Bold);
    const QString text = GlyphRenderer::badgeText(count);
    const QFontMetricsF metrics(font);
    const qreal height = std::max(0.34 * H, metrics.height());
    const qreal width = std::max(0.34 * H, metrics.horizontalAdvance(text) + 2 * 0.08 * H);
    // The right edge stays 0.12 H beyond the frame whatever the text, so a longer count widens the
    // badge to the left.
    const QRectF r(f.right() - width + 0.12 * H, f.top() + 0.02 * H, width, height);
    p.save();
    p.setOpacity(p.opacity() * std::clamp(amount, 0.0, 1.0));
    p.translate(r.center());
    // Keeps the scale above 0: at 0 the transform could not be inverted, and a spring swinging
    // below it would mirror the badge.
    const qreal s = std::max(amount, 0.00001);
    p.scale(s, s);
    p.translate(-r.center());
    const QColor red = Appearance::systemColor(SystemColor::Red, dark);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, mixWhite(red, 0.18));
    fill.setColorAt(1, red);
    softRectShadow(p, r, r.height() / 2, 0.18, 1, QPointF(0, 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(Drawing::capsule(r));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85f), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Drawing::capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

// The flap leans about its bottom edge: the top comes towards the viewer and down.
QTransform flapTransform(const QRectF& f, qreal degrees)
{
    // An upright flap leaves the painter's transform as it was, without a perspective part.
    if (qFuzzyIsNull(degrees))
        return {};
    // A turn about the horizontal axis through the bottom edge, seen in perspective from a
    // viewer 3 W away: heights shrink by the cosine, and rows nearer the viewer grow.
    const qreal radians = qDegreesToRadians(degrees);
    const qreal distance = 3 * f.width();
    // Measured from the hinge, y is negative upwards, so a negative angle makes the divisor
    // smaller than 1 and the row larger. With a frame 100 wide at -32 degrees, a point 48 above
    // the hinge has a divisor of about 0.915: it lands about 44.5 above, and its row is about 1.09
    // times as wide.
    const QTransform turn(1, 0, 0, 0, std::cos(radians), -std::sin(radians) / distance, 0, 0, 1);
    return QTransform::fromTranslate(-f.center().x(), -f.bottom()) * turn
        * QTransform::fromTranslate(f.center().x(), f.bottom());
}

// The stack without shadow: back, contents, front.
void drawStack(QPainter& p, const QRectF& f, const GlyphInputs& in, const GlyphPose& pose, bool dark)
{
    const qreal H = f.height();
    const QColor tint = in.tint.isValid() ? in.tint : QColor(10, 132, 255);
    // A copy with the fallback tint filled in, as drawFront reads the tint from its inputs.
    GlyphInputs inputs = in;
    inputs.tint = tint;
    QLinearGradient backFill(f.topLeft(), f.bottomLeft());
    backFill.setColorAt(0, mixBlack(tint, 0.12));
    backFill.setColorAt(1, mixBlack(tint, 0.28));
    p.setPen(Qt::NoPen);
    p.setBrush(backFill);
    p.drawPath(GlyphShapes::back(f));

    const qreal visible = 1 - std::clamp(pose.emptied, 0.0, 1.0);
    if (visible > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * visible);
        // While the folder is emptied its contents sink by up to 0.3 H as they fade, going down
        // behind the flap that is painted after them.
        p.translate(0, 0.3 * H * pose.emptied);
        // Absent contents get a plain placeholder sheet. Contents that are there but hold nothing
        // go to drawPapers, which then draws no sheet.
        if (!in.contents) {
            const QSizeF size(0.8 * f.width(), 0.56 * H);
            const qreal up = lerp(0.02 * H, 0.1 * H, pose.open);
            const QRectF sheet(f.center().x() - size.width() / 2, f.center().y() - size.height() / 2 - up, size.width(),
                size.height());
            p.setBrush(QColor::fromRgbF(1, 1, 1, 0.92f));
            p.drawPath(Drawing::continuousRoundedRect(sheet, 0.05 * f.width()));
        } else if (!in.contents->subfolders.isEmpty()) {
            drawHanging(p, f, in.contents->subfolders, tint, pose);
        } else {
            drawPapers(p, f, *in.contents, pose);
        }
        p.restore();
    }

    // The later states override the earlier ones by degrees: a full peek leans the flap -12
    // degrees, and with `open` at 0.5 on top of it the flap is halfway to -32, at -22.
    const qreal angle = lerp(lerp(-12 * pose.peek, -26, pose.emptied), -32, pose.open);
    p.save();
    p.setTransform(flapTransform(f, angle), true);
    drawFront(p, f, inputs, dark);
    p.restore();
}

// Turns the image grey and fades it in place. It needs 32-bit premultiplied pixels: grey and alpha
// are scaled by the same factor, so the grey cannot exceed the alpha, as the format demands.
void desaturate(QImage& image, qreal opacity)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (!a)
                continue;
            // Integer weights that add up to 32: an opaque (200, 100, 50) gives grey 126, which at
            // opacity 0.45 is stored as 56 with alpha 114.
            const int g = (qRed(px) * 11 + qGreen(px) * 16 + qBlue(px) * 5) / 32;
            const int na = int(a * opacity);
            const int ng = int(g * opacity);
            line[x] = qRgba(ng, ng, ng, na);
        }
    }
}

} // namespace

// ---- Renderer ----

GlyphRenderer::GlyphRenderer(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
    // The same callback serves all five springs, so whoever listens to changed hears of their
    // steps as well as of new inputs.
    const auto changed = [this] { emit this->changed(); };
    m_open = new AnimatedValue(owner, 0, changed);
    m_peek = new AnimatedValue(owner, 0, changed);
    m_emptied = new AnimatedValue(owner, 0, changed);
    m_badge = new AnimatedValue(owner, 0, changed);
    m_papers = new AnimatedValue(owner, 0, changed);
    // Once the papers have arrived, their present state becomes the start of the next change.
    m_papers->setOnFinish([this] { settlePapers(); });
}

GlyphRenderer::~GlyphRenderer() = default;

int GlyphRenderer::shownPaperCount(const std::optional<GlyphContents>& contents)
{
    if (!contents || !(contents->fullness > 0))
        return 0;
    const int k = contents->fullness < 0.16 ? 1 : contents->fullness < 0.34 ? 2 : 3;
    return std::min(k, int(contents->papers.size()));
}

QList<GlyphContents::Paper> GlyphRenderer::shownPapers(const std::optional<GlyphContents>& contents)
{
    return contents ? contents->papers.mid(0, shownPaperCount(contents)) : QList<GlyphContents::Paper> {};
}

// 99 is written out, and from 100 on the text is "99+", which bounds the badge's width.
QString GlyphRenderer::badgeText(qint64 count)
{
    return count < 100 ? QCoreApplication::translate("FolderGlyph", "%1").arg(count)
                       : QCoreApplication::translate("FolderGlyph", "99+");
}

bool GlyphRenderer::showsBadge(const GlyphInputs& in)
{
    return in.contents && in.contents->newCount > 0 && !in.isMissing && !in.isPeeking && !in.isEmptied;
}

// Takes new inputs and sets the springs going towards them; equal inputs return early, with no
// redraw. The old inputs are copied before they are replaced, since the badge's spring and the
// papers' blend depend on what changed.
void GlyphRenderer::setInputs(const GlyphInputs& inputs, bool animated)
{
    if (inputs == m_inputs)
        return;
    const bool animate = animated && !MotionPreference::instance()->reduceMotion();
    auto with = [animate](Spring s) { return animate ? std::optional<Spring>(s) : std::nullopt; };
    const GlyphInputs old = m_inputs;
    m_inputs = inputs;
    m_open->animateTo(inputs.isOpen ? 1 : 0, with(Springs::glyphOpen));
    m_peek->animateTo(inputs.isPeeking ? 1 : 0, with(Springs::glyphPeek));
    m_emptied->animateTo(inputs.isEmptied ? 1 : 0, with(Springs::glyphEmptied));
    // When emptying starts or ends, the badge moves with the contents' spring, otherwise with the
    // one for peeking.
    const Spring badgeSpring = old.isEmptied != inputs.isEmptied ? Springs::glyphEmptied : Springs::glyphPeek;
    m_badge->animateTo(showsBadge(inputs) ? 1 : 0, with(badgeSpring));
    const int oldCount = shownPaperCount(old.contents);
    const int newCount = shownPaperCount(inputs.contents);
    // The blend needs papers on both sides: with contents that were absent, or with subfolders
    // shown in place of papers, there is nothing to blend between.
    if (oldCount != newCount && animate && old.contents && inputs.contents && old.contents->subfolders.isEmpty()
        && inputs.contents->subfolders.isEmpty()) {
        // The start count and top are set while the target is 0, where settlePapers leaves them
        // alone, and before the run to 1 reads them.
        m_papers->jumpTo(0);
        m_fromCount = oldCount;
        m_fromTop = paperTop(*old.contents);
        m_papers->animateTo(1, Springs::glyphPapers);
    } else if (!m_papers->isAnimating()) {
        m_papers->jumpTo(1);
        settlePapers();
    }
    // The key of the cached picture covers size, appearance and pose but not the inputs, so
    // without this a change that leaves the pose alone, such as a new tint, would go on showing
    // the old picture.
    m_cache.clear();
    emit changed();
}

// Samples all springs at one reading of the clock, so the parts of a frame belong to the same
// moment.
GlyphPose GlyphRenderer::pose() const
{
    const double now = MotionClock::now();
    GlyphPose pose;
    pose.open = m_open->valueAt(now);
    pose.peek = m_peek->valueAt(now);
    pose.emptied = m_emptied->valueAt(now);
    pose.badge = m_badge->valueAt(now);
    pose.papers = m_papers->valueAt(now);
    pose.fromCount = m_fromCount;
    pose.fromTop = m_fromTop;
    return pose;
}

bool GlyphRenderer::isAnimating() const
{
    return m_open->isAnimating() || m_peek->isAnimating() || m_emptied->isAnimating() || m_badge->isAnimating()
        || m_papers->isAnimating();
}

void GlyphRenderer::settlePapers()
{
    // At a target of 0 a blend is just being set up, and settling would overwrite the values it is
    // to start from.
    if (m_papers->target() < 1)
        return;
    m_fromCount = shownPaperCount(m_inputs.contents);
    m_fromTop = m_inputs.contents ? paperTop(*m_inputs.contents) : 0;
}

// The area a glyph at `f` may draw in, with room for shadow, badge and raised papers. A frame of
// 100 by 80 gets 180 by 176 at rest and 240 by 176 at full peek. The origin of the images depends
// on it, so drawing and blitting must pass the same peek.
QRectF GlyphRenderer::bounds(const QRectF& f, qreal peek)
{
    const qreal W = f.width();
    const qreal H = f.height();
    // Peeking papers fan out 1.8 times as far, turned further and grown by 1.55: the outer ones
    // reach about 0.58 W past the sides (a spring's overshoot included).
    const qreal side = 0.4 + 0.3 * std::clamp(peek, 0.0, 1.0);
    return f.adjusted(-side * W, -0.8 * H, side * W, 0.4 * H);
}

void GlyphRenderer::render(
    QPainter& painter, const QRectF& f, const GlyphInputs& in, const GlyphPose& pose, bool dark, qreal dpr)
{
    // The stack goes into an image of its own so that its shadow can be made from its alpha and
    // the missing look can take its colour away.
    const QRectF area = bounds(f, pose.peek);
    // toSize rounds to the nearest pixel and may round down; the extra pixel keeps the last row
    // and column.
    const QSize pixels((area.size() * dpr).toSize() + QSize(1, 1));
    QImage stack(pixels, QImage::Format_ARGB32_Premultiplied);
    stack.setDevicePixelRatio(dpr);
    stack.fill(Qt::transparent);
    {
        QPainter p(&stack);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(-area.topLeft());
        drawStack(p, f, in, pose, dark);
    }
    if (in.isMissing)
        desaturate(stack, 0.45);

    // Shadow of the tint at 35 %, radius 0.12 H, offset 0.06 H, blurred at half resolution.
    const qreal H = f.height();
    QImage alpha = stack.convertToFormat(QImage::Format_Alpha8)
                       .scaled(pixels / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Plain pixels from here on: the scaled copy keeps the stack's pixel ratio, and drawn at it
    // the mask would cover only part of the shadow, leaving the rest a solid block of colour.
    alpha.setDevicePixelRatio(1);
    // The radius is in logical units, so the sigma is multiplied by the pixel ratio, and halved
    // because the mask has half the resolution.
    Drawing::blur(alpha, Drawing::sigmaForRadius(0.12 * H) * dpr / 2);
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    QColor shade = in.isMissing ? QColor(128, 128, 128) : (in.tint.isValid() ? in.tint : QColor(10, 132, 255));
    shade.setAlphaF(float(0.35 * (in.isMissing ? 0.45 : 1.0)));
    shadow.fill(shade);
    {
        // The blurred alpha cuts the colour out.
        QPainter p(&shadow);
        // Keeps the colour in proportion to the mask: a shade of alpha 0.35 under a mask of 0.5
        // ends at about 0.175.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QRect(QPoint(0, 0), shadow.size()), alpha);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the half-size shadow back over the stack's full area, moved down; the smooth
    // scaling set above softens it further.
    painter.drawImage(QRectF(area.topLeft() + QPointF(0, 0.06 * H), QSizeF(pixels) / dpr), shadow);
    painter.drawImage(area.topLeft(), stack);
    painter.restore();
    // The badge goes straight to the painter, over the finished stack, so it adds nothing to the
    // tinted shadow. It is drawn by `pose.badge` rather than by showsBadge, so that it can still
    // shrink away after it is no longer wanted.
    if (in.contents && in.contents->newCount > 0 && pose.badge > 0.001 && !in.isMissing) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        drawBadge(painter, f, in.contents->newCount, pose.badge, dark);
        painter.restore();
    }
}

// ---- Pictures shared between glyphs ----

namespace {

// A glyph's inputs with its pictures named by identity (QImage::cacheKey, as the contents
// compare them) rather than held: a drawing kept here must not keep alive the decoded
// pictures of papers and covers that no glyph shows any more.
struct SharedGlyphKey {
    GlyphInputs inputs; // its pictures left out
    QList<qint64> pictures; // the papers', then the cover's; 0 for none
    GlyphPose pose;
    bool dark = false;
    qreal dpr = 1;
    QSizeF frame;

    bool operator==(const SharedGlyphKey&) const = default;

    // Works on a copy of the inputs, so clearing the images here leaves the glyph's own in place.
    // A null image is noted as 0, which keeps the later pictures in their positions.
    static SharedGlyphKey of(const GlyphInputs& in, const GlyphPose& pose, bool dark, qreal dpr, const QSizeF& frame)
    {
        SharedGlyphKey key { in, {}, pose, dark, dpr, frame };
        if (key.inputs.contents) {
            GlyphContents& c = *key.inputs.contents;
            for (GlyphContents::Paper& paper : c.papers) {
                key.pictures.append(paper.image.isNull() ? 0 : paper.image.cacheKey());
                paper.image = QImage();
            }
            key.pictures.append(c.cover.isNull() ? 0 : c.cover.cacheKey());
            c.cover = QImage();
        }
        return key;
    }

    // Takes in just the number of strip parts and subfolders, and leaves out `pose.fromTop`.
    // Different keys can therefore share a hash, and find has to compare the whole key.
    size_t hash() const
    {
        size_t seed = qHashMulti(0, inputs.tint.rgba(), inputs.emoji, inputs.isOpen, inputs.isMissing,
            inputs.isPeeking, inputs.isEmptied, dark, dpr, frame.width(), frame.height());
        if (inputs.contents) {
            const GlyphContents& c = *inputs.contents;
            seed = qHashMulti(seed, c.fullness, c.newCount, c.papers.size(), c.strip.size(), c.subfolders.size());
            seed = qHashRange(pictures.begin(), pictures.end(), seed);
        }
        return qHashMulti(seed, pose.open, pose.peek, pose.emptied, pose.badge, pose.papers, pose.fromCount);
    }
};

// Pictures by what they show. A picture that some glyph still holds costs nothing more here;
// of the ones no glyph holds any longer, only the newest few are kept.
class SharedGlyphPictures {
public:
    // Walks the entries under the same hash and returns the one whose key is equal, marked as just
    // used. A miss gives a null pixmap.
    QPixmap find(const SharedGlyphKey& key)
    {
        const size_t hash = key.hash();
        for (auto it = m_pictures.find(hash); it != m_pictures.end() && it.key() == hash; ++it) {
            if (it->key == key) {
                it->used = ++m_clock;
                return it->picture;
            }
        }
        return {};
    }

    // Does not look for an equal entry, so call it after find has missed.
    void insert(const SharedGlyphKey& key, const QPixmap& picture)
    {
        m_pictures.insert(key.hash(), { key, picture, ++m_clock });
        // Pruning waits until 64 more entries than the last prune left have gathered: after one
        // that left 100, the next comes with entry 165. Pictures still held by glyphs thus do not
        // cause a full pass at each insertion.
        if (m_pictures.size() > m_prunedAt + kSpare)
            prune();
    }

    void clear()
    {
        m_pictures.clear();
        // Left at its old value, this would let the emptied store grow past its former size before
        // it pruned again.
        m_prunedAt = 0;
    }

private:
    static constexpr qsizetype kSpare = 64;

    struct Entry {
        SharedGlyphKey key;
        QPixmap picture;
        // The clock's count at the last find or insert; no two entries share one, so it orders
        // them by age.
        quint64 used = 0;
    };

    void prune()
    {
        // Held only here: the oldest go until kSpare of them are left.
        QList<quint64> unheld;
        for (const Entry& entry : std::as_const(m_pictures)) {
            // A pixmap is detached when nobody else shares its data, so here that means no glyph
            // holds it. The picture being inserted is still held by paint and cannot be dropped.
            if (entry.picture.isDetached())
                unheld.append(entry.used);
        }
        if (unheld.size() > kSpare) {
            // A partial sort that moves the 64 newest stamps to the end, the oldest of them first.
            // With 70 unheld pictures, the 6 with lower stamps go.
            std::nth_element(unheld.begin(), unheld.end() - kSpare, unheld.end());
            const quint64 keepFrom = *(unheld.end() - kSpare);
            m_pictures.removeIf([keepFrom](const auto& it) {
                return it.value().picture.isDetached() && it.value().used < keepFrom;
            });
        }
        m_prunedAt = m_pictures.size();
    }

    QMultiHash<size_t, Entry> m_pictures;
    qsizetype m_prunedAt = 0;
    quint64 m_clock = 0;
};

// One store for all renderers, made on first use. It has no lock, as QPixmap belongs to the GUI
// thread.
SharedGlyphPictures& sharedPictures()
{
    static SharedGlyphPictures pictures;
    return pictures;
}

} // namespace

void GlyphRenderer::dropSharedPictures()
{
    sharedPictures().clear();
}

// Draws the glyph at `frame`, which may lie anywhere: the picture is made for a frame at the
// origin and then placed, so moving a glyph renders nothing anew. The painter must be active, as
// its device gives the pixel ratio.
void GlyphRenderer::paint(QPainter& painter, const QRectF& frame, bool dark)
{
    const qreal dpr = painter.device()->devicePixelRatioF();
    const GlyphPose now = pose();
    // Contains the whole pose, so a step of a spring misses the cache and draws a new frame, while
    // repaints at rest reuse the picture.
    const CachedPicture::Key drawn = qHashMulti(0, frame.width(), frame.height(), dark, now.open, now.peek,
        now.emptied, now.badge, now.papers, now.fromCount, now.fromTop);
    if (!m_cache.holds(dpr, drawn)) {
        // A glyph at rest looks like every other glyph with the same inputs: the board's tile of
        // a folder and its search result share one picture. Frames of a running spring are
        // drawn for this glyph alone.
        const bool resting = !isAnimating();
        const SharedGlyphKey key = SharedGlyphKey::of(m_inputs, now, dark, dpr, frame.size());
        QPixmap picture = resting ? sharedPictures().find(key) : QPixmap();
        if (picture.isNull()) {
            const QRectF local(QPointF(0, 0), frame.size());
            const QRectF area = bounds(local, now.peek);
            QImage image((area.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(-area.topLeft());
                render(p, local, m_inputs, now, dark, dpr);
            }
            picture = QPixmap::fromImage(std::move(image));
            // Counts pictures really drawn; one found in the shared store does not add to it.
            ++m_renderCount;
            if (resting)
                sharedPictures().insert(key, picture);
        }
        m_cache.keep(picture, drawn);
    }
    const QRectF area = bounds(frame, now.peek);
    // At whole device pixels, untransformed, so the blit takes the fast path.
    const QTransform& t = painter.worldTransform();
    if (t.type() <= QTransform::TxTranslate) {
        const QPointF device = t.map(area.topLeft()) * dpr;
        // Rounds in device pixels and goes back to logical units: at a pixel ratio of 2, x 10.3 is
        // 20.6 pixels, becomes 21 and is drawn at 10.5. The painter applies its translation again,
        // hence the inverse on the next line.
        const QPointF snapped(std::round(device.x()) / dpr, std::round(device.y()) / dpr);
        painter.drawPixmap(t.inverted().map(snapped), m_cache.kept());
    } else {
        painter.save();
        // Under a scale or rotation the picture is resampled anyway, so it is smoothed rather than
        // snapped to pixels.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(area.topLeft(), m_cache.kept());
        painter.restore();
    }
}
