// The tile's painting, and its drawing beyond its own bounds on the lift layer.

#include "tiles/FolderTileView.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "model/AppModel.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/HighlightedText.h"
#include "tiles/HomonymLabel.h"
#include "tiles/Levitate.h"
#include "tiles/LocationLabel.h"
#include "tiles/PictureBudget.h"
#include "tiles/Shadows.h"
#include "tiles/TileLiftLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace {

// The plate's shadow under the pointer, and the insertion mark beside a tile a kept folder
// would go before: 4 left of the contents' leading edge, so in the gap the contents' 6 pt shift
// leaves.
constexpr qreal kHoverShadowRadius = 10;
constexpr QPointF kHoverShadowOffset { 0, 6 };
constexpr QSizeF kMarkSize { 3, 82 };
constexpr qreal kMarkLeft = -4;
constexpr qreal kMarkGlowRadius = 4;
// The selection ring: a 2 pt border inside the plate with a glow of radius 6 in the tint; it
// comes in from 1.06 of its size. Its glow reaches kRingGlow beyond the plate (three standard
// deviations of the blur, and the 3 % the ring is larger at the start).
constexpr qreal kRingWidth = 2;
constexpr qreal kRingGlowRadius = 6;
constexpr qreal kRingStartScale = 1.06;
constexpr qreal kRingGlow = 12;
// The "from …" line grows in from 0.8 of its size.
constexpr qreal kOriginLineStartScale = 0.8;

} // namespace

// ---- Painting ----

qreal FolderTileView::ringClearance(qreal top, qreal bottom) const
{
    // The ring's inner edge, its corners taken as quarter circles, and a little air.
    constexpr qreal stroke = 1.5;
    constexpr qreal air = 1.5;
    const QRectF ring = plateRect();
    const qreal radius = kCornerRadius;
    qreal dy = 0;
    if (bottom > ring.bottom() - radius)
        dy = std::min(bottom, ring.bottom()) - (ring.bottom() - radius);
    if (top < ring.top() + radius)
        dy = std::max(dy, ring.top() + radius - std::max(top, ring.top()));
    const qreal inward = radius - std::sqrt(std::max(0.0, radius * radius - dy * dy));
    return stroke + air + inward;
}

void FolderTileView::paintLabels(QPainter& painter, const QRectF& area)
{
    const bool dark = Appearance::instance()->isDark();
    const QString name = m_folder.displayName();
    HighlightedText::Style style = nameStyle(name, nameOptions(), font());
    style.color = Appearance::systemColor(SystemColor::Label, dark);
    style.tint = Palette::match(m_tint);
    const qreal width = area.width();
    const qreal measure = nameMeasure(nameOptions(), width);
    const HighlightedText::Fitted fitted = HighlightedText::fit(name, m_highlightedIndices, style, measure);
    const qreal nameH = fitted.size.height();
    if (!isRenaming())
        HighlightedText::paint(painter, QRectF(area.left() + (width - measure) / 2, area.top(), measure, nameH), name,
            m_highlightedIndices, style);
    const qreal subTop = area.top() + (isRenaming() ? 22 : nameH) + kSpacing;
    const QRectF sub(area.left(), subTop, width, 14);
    const QFont small = TypeScale::font(font(), TypeScale::footnote);
    // `margin`: room kept free on either side of the line. A wider desktop font ("from To sort"
    // in DejaVu Sans) first gets a little smaller, as the name does; where `symbolGivesWay`,
    // the symbol then goes (the words say it all) before the text gets smaller still; the text
    // is cut only below that.
    auto symbolLine = [&](const QString& symbol, const QString& text, const QColor& color, QFont f, qreal margin = 0,
                          bool symbolGivesWay = false) {
        const qreal line = width - 2 * margin;
        constexpr qreal gap = 3;
        const int size = f.pixelSize();
        QList<std::pair<bool, int>> tries; // (with the symbol, pixel size)
        for (int pixels = size; pixels >= (symbolGivesWay ? size - 1 : 8); --pixels)
            tries.append({ true, pixels });
        if (symbolGivesWay) {
            for (int pixels = size; pixels >= 8; --pixels)
                tries.append({ false, pixels });
        }
        bool withSymbol = true;
        for (const auto& [symbolShown, pixels] : std::as_const(tries)) {
            withSymbol = symbolShown;
            f = TypeScale::font(f, pixels, f.weight());
            const qreal needed = QFontMetricsF(f).horizontalAdvance(text) + (withSymbol ? Symbols::boxSize(10) + gap : 0);
            if (needed <= line)
                break;
        }
        const qreal symbolSize = withSymbol ? Symbols::boxSize(10) : 0;
        const qreal room = line - (withSymbol ? symbolSize + gap : 0);
        const QFontMetricsF metrics(f);
        const QString shown = metrics.elidedText(text, Qt::ElideMiddle, room);
        const qreal textWidth = metrics.horizontalAdvance(shown);
        const qreal total = (withSymbol ? symbolSize + gap : 0) + textWidth;
        const qreal x = area.left() + (width - total) / 2;
        if (withSymbol)
            Symbols::draw(painter, QRectF(x, sub.top(), symbolSize, sub.height()), symbol, color, 10);
        painter.setFont(f);
        painter.setPen(color);
        painter.drawText(QRectF(x + total - textWidth, sub.top(), textWidth + 1, sub.height()),
            Qt::AlignLeft | Qt::AlignVCenter, shown);
    };
    if (isMissing()) {
        symbolLine(
            m_folder.volumePath() ? QStringLiteral("externaldrive.badge.xmark") : QStringLiteral("questionmark.folder"),
            missingText(), Appearance::systemColor(SystemColor::SecondaryLabel, dark), small);
    } else if (const qreal line = std::clamp(m_originLineAmount->value(), 0.0, 1.0);
               line > 0.001 && !m_shownOrigin.isEmpty()) {
        // It comes and goes fading, from and to 0.8 of its size (only fading with motion
        // reduced).
        painter.save();
        painter.setOpacity(painter.opacity() * line);
        const qreal scale = MotionPreference::instance()->reduceMotion()
            ? 1
            : kOriginLineStartScale + (1 - kOriginLineStartScale) * line;
        painter.translate(sub.center());
        painter.scale(scale, scale);
        painter.translate(-sub.center());
        const QFont bold = TypeScale::font(font(), TypeScale::footnoteStrong);
        // The line lies inside the dashed ring, low in the tile where the ring's corners turn
        // in: it keeps clear of the ring. The labels are drawn from (6, below the glyph).
        const qreal labelsTop = glyphFrame().bottom() + kSpacing;
        const qreal ink = QFontMetricsF(bold).capHeight() / 2 + 1;
        const qreal middle = labelsTop + sub.center().y();
        const qreal margin = std::max(0.0, ringClearance(middle - ink, middle + ink) - 6);
        symbolLine(
            QStringLiteral("arrow.turn.down.right"), tr("from ") + m_shownOrigin, tintColor(), bold, margin, true);
        painter.restore();
    } else if (homonym() && m_homonymLabel) {
        const QSize hint = m_homonymLabel->sizeHint();
        // Whichever form fits, centred under the name.
        const int w = std::min(int(width),
            int(std::ceil(HomonymLabel::shownWidth(m_homonymLabel->homonym(), font(), width))));
        m_homonymLabel->resize(w, hint.height());
        m_homonymLabel->render(
            &painter, QPointF(sub.left() + (width - w) / 2, sub.top()).toPoint(), QRegion(), QWidget::DrawChildren);
    } else if (m_showsParent && m_locationLabel) {
        const QSize hint = m_locationLabel->sizeHint();
        const int w = std::min(int(width), hint.width());
        m_locationLabel->resize(w, hint.height());
        m_locationLabel->render(
            &painter, QPointF(sub.left() + (width - w) / 2, sub.top()).toPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void FolderTileView::paintLabelsAt(QPainter& painter, const QRectF& area)
{
    // Grown, shrunk or turned (hover, press, a sort's float), a picture of the text would be
    // resampled and its letters would jag: the text is drawn at the pose itself.
    const QTransform& world = painter.worldTransform();
    if (world.type() > QTransform::TxTranslate) {
        painter.save();
        paintLabels(painter, area);
        painter.restore();
        return;
    }
    // Otherwise drawn once into a picture and reused, at whole device pixels as the glyph is,
    // so the two move together.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    const QSize pixels = (area.size() * dpr).toSize();
    if (!m_labelsValid || m_labels.devicePixelRatio() != dpr || m_labels.size() != pixels) {
        QPixmap labels(pixels);
        labels.setDevicePixelRatio(dpr);
        labels.fill(Qt::transparent);
        QPainter p(&labels);
        p.setRenderHint(QPainter::Antialiasing);
        paintLabels(p, QRectF(QPointF(0, 0), area.size()));
        p.end();
        m_labels = labels;
        m_labelsValid = true;
    }
    const QPointF device = world.map(area.topLeft()) * dpr;
    const QPointF snapped(std::round(device.x()) / dpr, std::round(device.y()) / dpr);
    painter.drawPixmap(world.inverted().map(snapped), m_labels);
}

void FolderTileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTile(painter);
}

QTransform FolderTileView::contentTransform() const
{
    const qreal scale = contentScale();
    const QPointF offset = contentOffset();
    QTransform content;
    content.translate(width() / 2.0 + offset.x(), height() / 2.0 + offset.y());
    content.scale(scale, scale);
    content.translate(-width() / 2.0, -height() / 2.0);
    if (m_levitate->isActive())
        content = content * m_levitate->transform(rect());
    return content;
}

void FolderTileView::paintTile(QPainter& painter)
{
    if (!drawsBeyondItself()) {
        paintContents(painter);
        return;
    }
    // Lifted, the tile and the layer each draw part of the same picture: drawn once per change,
    // and the two parts meet exactly. The glow's plus-lighter blend lights the plate it lies
    // on, as within the plate's own layer.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    const QRect area = liftBounds().toAlignedRect();
    if (!m_liftPictureValid || m_liftArea != area || m_liftPicture.devicePixelRatio() != dpr) {
        QPixmap picture(area.size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.translate(-area.topLeft());
        paintContents(p);
        p.end();
        m_liftPicture = picture;
        m_liftArea = area;
        m_liftPictureValid = true;
    }
    painter.drawPixmap(area.topLeft(), m_liftPicture);
}

void FolderTileView::paintContents(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::instance()->isDark();
    const double now = MotionClock::now();
    const qreal hover = std::clamp(m_hoverAmount->valueAt(now), 0.0, 1.0);
    const qreal files = std::clamp(m_filesAmount->valueAt(now), 0.0, 1.0);
    const bool selected = isSelected();
    const qreal lit = std::max({ hover, files, selected ? 1.0 : 0.0 });
    const QColor tint = tintColor();
    const QTransform content = contentTransform();

    const QRectF plate = plateRect();
    const QPainterPath plateShape = Drawing::continuousRoundedRect(plate, kCornerRadius);

    painter.save();
    painter.setTransform(content, true);
    if (lit > 0.001) {
        // Around the plate only: under the translucent plate it would wash it grey.
        if (hover > 0.001)
            Shadows::drawRoundedRectOutside(painter, plate, kCornerRadius,
                ShadowStyle { QColor::fromRgbF(0, 0, 0, float(0.12 * hover)), kHoverShadowRadius, kHoverShadowOffset });
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, float((dark ? 0.1 : 0.45) * lit)));
        painter.drawPath(plateShape);
        if (hover > 0.001) {
            const QPointF centre(m_hoverPoint.x(), m_hoverPoint.y());
            QRadialGradient glow(centre, 70);
            glow.setColorAt(0, QColor::fromRgbF(1, 1, 1, float((dark ? 0.22 : 0.5) * hover)));
            glow.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            painter.setBrush(glow);
            painter.drawPath(plateShape);
            painter.restore();
        }
        const qreal border = std::max(hover, files);
        if (border > 0.001) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float((dark ? 0.18 : 0.6) * border)), 0.75));
            painter.drawPath(Drawing::continuousRoundedRect(
                plate.adjusted(0.375, 0.375, -0.375, -0.375), kCornerRadius - 0.375));
        }
    }

    painter.save();
    if (isMissing())
        painter.setOpacity(0.55);
    // The glyph grows about its centre while files hover over it or are taken in.
    const bool swallowing = m_model->swallowingFolderID() == m_folder.id;
    const qreal glyphScale = swallowing ? 1.18 : 1 + 0.12 * files;
    const QRectF frame = glyphFrame();
    painter.save();
    if (!qFuzzyCompare(glyphScale, 1.0)) {
        painter.translate(frame.center());
        painter.scale(glyphScale, glyphScale);
        painter.translate(-frame.center());
    }
    m_glyph->paint(painter, frame, dark);
    painter.restore();

    paintLabelsAt(painter, QRectF(6, frame.bottom() + kSpacing, width() - 12, height() - frame.bottom() - kSpacing));
    painter.restore();

    // The dashed ring of a folder the last sort moved fades as the selection ring comes.
    const qreal originRing = std::clamp(m_originRingAmount->valueAt(now), 0.0, 1.0);
    if (originRing > 0.001) {
        QColor edge = tint;
        edge.setAlphaF(float(0.55 * originRing));
        QPen pen(edge, 1.5);
        pen.setDashPattern({ 4 / 1.5, 3 / 1.5 });
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        painter.drawPath(Drawing::continuousRoundedRect(
            plate.adjusted(0.75, 0.75, -0.75, -0.75), kCornerRadius - 0.75));
    }
    const qreal ring = std::clamp(m_ringAmount->valueAt(now), 0.0, 1.0);
    if (ring > 0.001)
        paintSelectionRing(painter, plate, ring);

    // The insertion mark moves with the contents as they make room for it; it fades in growing
    // from 0.4 of its size.
    const qreal reorder = std::clamp(m_reorderAmount->valueAt(now), 0.0, 1.0);
    if (reorder > 0.001) {
        const QRectF mark = markRect();
        painter.save();
        painter.setOpacity(reorder);
        const qreal markScale = 0.4 + 0.6 * reorder;
        painter.translate(mark.center());
        painter.scale(markScale, markScale);
        painter.translate(-mark.center());
        QColor glow = tint;
        glow.setAlphaF(0.8f);
        Shadows::drawRoundedRect(painter, mark, mark.width() / 2, ShadowStyle { glow, kMarkGlowRadius, QPointF() });
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(mark, mark.width() / 2, mark.width() / 2);
        painter.restore();
    }
    painter.restore();
}

void FolderTileView::paintSelectionRing(QPainter& painter, const QRectF& plate, qreal amount)
{
    const QColor tint = tintColor();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    const qreal inset = kRingWidth / 2;
    const QPainterPath ring
        = Drawing::continuousRoundedRect(plate.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset);
    // The glow is the ring's own shadow, blurred on both sides of it.
    const qreal margin = std::ceil(3 * Drawing::sigmaForRadius(kRingGlowRadius));
    // Tiles of a size and tint share one glow, on the views' picture budget: moving the
    // selection blurs nothing anew.
    static BudgetedCache<QString, QPixmap> glows(PictureBudget::shared(), { -1, 16 });
    const QString key
        = QStringLiteral("%1x%2@%3/%4").arg(plate.width()).arg(plate.height()).arg(dpr).arg(tint.rgba());
    QPixmap glowPicture;
    if (const QPixmap* known = glows.find(key)) {
        glowPicture = *known;
    } else {
        const QSizeF logical = plate.size() + QSizeF(2 * margin, 2 * margin);
        QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.translate(margin - plate.left(), margin - plate.top());
            QColor glow = tint;
            glow.setAlphaF(0.6f);
            p.setPen(QPen(glow, kRingWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(ring);
        }
        Drawing::blur(image, Drawing::sigmaForRadius(kRingGlowRadius) * dpr);
        image.setDevicePixelRatio(dpr);
        glowPicture = QPixmap::fromImage(std::move(image));
        glows.insert(key, glowPicture, qint64(glowPicture.width()) * glowPicture.height() * 4);
    }
    // It comes in from a little larger, as it fades in (only fading with motion reduced).
    painter.save();
    const qreal scale = MotionPreference::instance()->reduceMotion() ? 1 : kRingStartScale + (1 - kRingStartScale) * amount;
    painter.translate(plate.center());
    painter.scale(scale, scale);
    painter.translate(-plate.center());
    painter.setOpacity(painter.opacity() * amount);
    painter.drawPixmap(plate.topLeft() - QPointF(margin, margin), glowPicture);
    QColor edge = tint;
    edge.setAlphaF(0.9f);
    painter.setPen(QPen(edge, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
    painter.restore();
}

QRectF FolderTileView::markRect() const
{
    return QRectF(kMarkLeft, (height() - kMarkSize.height()) / 2, kMarkSize.width(), kMarkSize.height());
}

QRectF FolderTileView::insertionMarkRect() const
{
    return contentTransform().mapRect(markRect());
}

// ---- Drawing beyond the tile ----

bool FolderTileView::drawsBeyondItself() const
{
    const double now = MotionClock::now();
    const auto on = [now](const AnimatedValue* value) { return value->isAnimating() || std::abs(value->valueAt(now)) > 0.001; };
    return on(m_hoverAmount) || on(m_pressAmount) || on(m_filesAmount) || on(m_reorderAmount) || on(m_ringAmount)
        || m_glyph->isAnimating() || m_glyph->pose().peek > 0.001 || m_model->swallowingFolderID() == m_folder.id;
}

QRectF FolderTileView::liftBounds() const
{
    const QRectF plate = plateRect();
    QRectF area = plate.adjusted(-kRingGlow, -kRingGlow, kRingGlow, kRingGlow);
    area |= Shadows::bounds(plate, ShadowStyle { Qt::black, kHoverShadowRadius, kHoverShadowOffset });
    // The glyph as large as it grows (taking files in), with what it draws beyond its frame.
    const QRectF frame = glyphFrame();
    const QSizeF grown = frame.size() * 1.18;
    area |= GlyphRenderer::bounds(
        QRectF(frame.center() - QPointF(grown.width(), grown.height()) / 2, grown));
    const qreal glow = Shadows::margin(ShadowStyle { Qt::black, kMarkGlowRadius, QPointF() });
    area |= markRect().adjusted(-glow, -glow, glow, glow);
    return contentTransform().mapRect(area).adjusted(-1, -1, 1, 1);
}

void FolderTileView::redraw()
{
    m_liftPictureValid = false;
    QWidget::update();
    syncLift();
}

void FolderTileView::redraw(const QRect& rect)
{
    m_liftPictureValid = false;
    QWidget::update(rect);
    syncLift();
}

void FolderTileView::syncLift()
{
    if (drawsBeyondItself()) {
        if (!m_liftLayer)
            m_liftLayer = TileLiftLayer::of(this);
        if (m_liftLayer)
            m_liftLayer->lift(this);
    } else {
        m_liftPicture = QPixmap();
        if (m_liftLayer) {
            m_liftLayer->drop(this);
            m_liftLayer = nullptr;
        }
    }
}

void FolderTileView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_labelsValid = false;
    placeNameField();
}

void FolderTileView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        invalidateLabels();
    QWidget::changeEvent(event);
}
