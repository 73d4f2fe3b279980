/*
 * Lays out and paints a theme card's header and turns the pointer's work on it into dragging,
 * renaming or opening the editor. follow() and followRenaming() compare the card's state with what
 * is shown and set animated values going. parts() turns that state and those values into
 * rectangles, which painting, hit testing and the accessibility marks share, so all of them agree
 * in mid-animation. Changes only mark the cached picture as outdated, and the next paint event
 * draws it again. The card's refreshHeader() calls follow(), while the values' callbacks call
 * refreshHeader(); m_following breaks that circle.
 */
#include "tiles/ThemeCardHeader.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Opacity.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/InlineNameField.h"
#include "tiles/IntelligenceGlow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <cmath>

namespace {

using Palette::withAlpha;

constexpr qreal kHeaderPadding = 4;
constexpr qreal kHeaderSpacing = 9;
constexpr qreal kEditButtonSize = 24;
constexpr qreal kLockSize = 9;
constexpr double kHoverSeconds = 0.15;

// A part of the header that the header paints itself, as assistive technology sees it: it
// draws nothing and takes no pointer (the header does), it only names the part and, for a
// button, lets it be pressed.
class UnseenButton : public QAbstractButton {
public:
    explicit UnseenButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // QAbstractButton leaves this method pure virtual, so an empty one is needed for the class to
    // be created at all.
    void paintEvent(QPaintEvent*) override { }
};

} // namespace

ThemeCardView::Header::Header(ThemeCardView* card)
    : QWidget(card)
    , m_card(card)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_editMark = new UnseenButton(this);
    m_editMark->setAccessibleName(ThemeCardView::tr("Edit Theme…"));
    // As a click on the drawn button does.
    connect(m_editMark, &QAbstractButton::clicked, this, [this] { m_card->openEditor(); });
    m_lockMark = new QLabel(this);
    m_lockMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lockMark->setAccessibleName(ThemeCardView::tr("Locked"));
    // A fade, also with motion reduced.
    m_hoverAmount = new AnimatedValue(this, 0, [this] { invalidate(); });
    m_hoverAmount->setMovesWhenMotionReduced(true);
    // While follow() moves the marks, the card refreshes the header itself afterwards.
    const auto changed = [this] {
        // On later animation frames the flag is off, and the refresh lays out the header again,
        // name field included, because a growing mark shifts its neighbours.
        if (!m_following)
            m_card->refreshHeader();
    };
    m_lockAmount = new AnimatedValue(this, 0, changed);
    m_newAmount = new AnimatedValue(this, 0, changed);
    m_countChange = new AnimatedValue(this, 0, changed);
    // Once the old count is forgotten, parts() stops reserving room for it.
    m_countChange->setOnFinish([this] { m_leavingCount.clear(); });
    // The name and the name field cross-fade as renaming starts and ends.
    m_renameAmount = new AnimatedValue(this, 0, [this] {
        followFieldOpacity();
        invalidate();
    });
    m_renameAmount->setMovesWhenMotionReduced(true); // a fade
    m_renameAmount->setOnFinish([this] {
        // Reached with the name fully back. A finish at 1 means that the field is showing, and
        // leaves the picture alone.
        if (m_renameAmount->target() <= 0)
            m_leavingField = QPixmap();
    });
}

void ThemeCardView::Header::followRenaming(const QPixmap& leavingField, const QRectF& fieldRect)
{
    const bool renaming = m_card->isRenaming();
    // The picture and its place are stored together, and only when renaming has ended; starting to
    // rename passes none.
    if (!renaming && !leavingField.isNull()) {
        m_leavingField = leavingField;
        m_leavingFieldRect = fieldRect;
    }
    // Both directions share one value, so ending a rename halfway fades back from where it stands.
    m_renameAmount->animateTo(renaming ? 1 : 0, Springs::cardRename);
    followFieldOpacity();
    invalidate();
}

qreal ThemeCardView::Header::renameAmount() const
{
    return m_renameAmount->value();
}

qreal ThemeCardView::Header::hoverAmount() const
{
    return m_hoverAmount->value();
}

void ThemeCardView::Header::followFieldOpacity()
{
    InlineNameField* field = m_card->nameField();
    if (!field)
        return;
    // A spring may run past its target, while an opacity has to stay between 0 and 1.
    const qreal amount = std::clamp(m_renameAmount->value(), 0.0, 1.0);
    // Shown, the field draws itself with nothing in between.
    Opacity::apply(field, m_card->isRenaming() ? amount : 1);
}

void ThemeCardView::Header::follow(std::optional<Spring> spring)
{
    // Restored on every way out of the method, to whatever the flag was before.
    const QScopedValueRollback following(m_following, true);
    auto toward = [&](AnimatedValue* amount, bool shown) {
        const qreal target = shown ? 1 : 0;
        // Compares targets, not values: a lock at 0.4 on its way to 1 already has the target 1 and
        // is left alone. This matters because each animation frame comes back here through
        // refreshHeader(), and would otherwise restart or cut short the motion.
        if (amount->target() != target)
            amount->animateTo(target, spring);
    };
    toward(m_lockAmount, m_card->theme().isLocked);
    toward(m_newAmount, m_card->isNew());
    const QString count = QString::number(m_card->folders().size());
    if (count != m_count) {
        // The first count has nothing to replace and appears at once. Going from 12 to 13 inside
        // an animation keeps "12" as the leaving text and runs the change from 0 to 1.
        if (spring && !m_count.isEmpty()) {
            m_leavingCount = m_count;
            m_countChange->launch(0, 1, *spring);
        } else {
            m_leavingCount.clear();
            // At 1 paintCount() draws the new number alone.
            m_countChange->jumpTo(1);
        }
        m_count = count;
    }
    // Comes last, since the marks' places depend on the count and the amounts set above.
    placeMarks();
}

void ThemeCardView::Header::placeMarks()
{
    const Parts p = parts();
    m_editMark->setVisible(!p.edit.isEmpty());
    m_editMark->setGeometry(p.edit.toAlignedRect());
    // Follows the theme and not the fade: an unlocked theme loses its mark at once, though the
    // drawn lock is still fading. A lock that is just starting has an empty rectangle, and gets
    // its mark on a later frame.
    m_lockMark->setVisible(m_card->theme().isLocked && !p.lock.isEmpty());
    m_lockMark->setGeometry(p.lock.toAlignedRect());
}

void ThemeCardView::Header::invalidate()
{
    // Drawing waits for the paint event, so several changes in a row cost one new picture.
    m_valid = false;
    update();
}

void ThemeCardView::Header::setHovering(bool hovering, bool animated)
{
    // The card asks for the animation only while it is visible; otherwise the value goes straight
    // to its end.
    if (animated)
        m_hoverAmount->animateTo(hovering ? 1 : 0, AnimatedValue::Timing { kHoverSeconds, Easing::easeOut() });
    else
        m_hoverAmount->jumpTo(hovering ? 1 : 0);
}

QSize ThemeCardView::Header::sizeHint() const
{
    return QSize(200, int(kBadgeSize));
}

QSize ThemeCardView::Header::minimumSizeHint() const
{
    return QSize(int(kBadgeSize + 2 * kHeaderPadding), int(kBadgeSize));
}

QFont ThemeCardView::Header::nameFont() const
{
    return TypeScale::font(font(), TypeScale::title3);
}

ThemeCardView::Header::Parts ThemeCardView::Header::parts() const
{
    // Rectangles left unset stay empty, which is how callers tell that a part is absent.
    Parts parts;
    const qreal h = height();
    qreal x = kHeaderPadding;
    const qreal right = width() - kHeaderPadding;
    parts.badge = QRectF(x, (h - kBadgeSize) / 2, kBadgeSize, kBadgeSize);
    x = parts.badge.right() + kHeaderSpacing;
    if (!m_card->isInbox())
        parts.edit = QRectF(right - kEditButtonSize, (h - kEditButtonSize) / 2, kEditButtonSize, kEditButtonSize);
    // In a header 300 wide the edit button spans 272 to 296 and the name's room ends at 263; the
    // inbox has no button, so there it ends at 296.
    const qreal end = m_card->isInbox() ? right : parts.edit.left() - kHeaderSpacing;
    parts.field = QRectF(x, 0, std::max(0.0, end - x), h);

    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF countMetrics(TypeScale::font(font(), TypeScale::calloutMedium));
    parts.countText = QString::number(m_card->folders().size());
    qreal countWidth = countMetrics.horizontalAdvance(parts.countText);
    // Reserves the wider of the two numbers while they roll: from 100 to 99 the room stays that of
    // "100" until the roll is over, so the new count's neighbours do not jump at its start.
    if (!m_leavingCount.isEmpty())
        countWidth = std::max(countWidth, countMetrics.horizontalAdvance(m_leavingCount));
    // A mark on its way in or out takes its share of the room, so what follows slides.
    const double now = MotionClock::now();
    // Both marks are read at the same instant, so their shares of the room belong to one frame.
    // The clamp keeps an overshooting spring from taking more than a mark's full width.
    parts.lockAmount = std::clamp(m_lockAmount->valueAt(now), 0.0, 1.0);
    parts.newAmount = std::clamp(m_newAmount->valueAt(now), 0.0, 1.0);
    const qreal lockWidth = parts.lockAmount > 0 ? Symbols::boxSize(kLockSize) : 0;
    const QFontMetricsF newMetrics(TypeScale::font(font(), TypeScale::footnoteBold));
    const QString newText = ThemeCardView::tr("New");
    // The text is centred in its capsule, so the extra 14 gives 7 on either side.
    const qreal newWidth = parts.newAmount > 0 ? std::ceil(newMetrics.horizontalAdvance(newText)) + 14 : 0;
    qreal fixed = countWidth;
    // At an amount of 0.5 the lock claims 4.5 of its 9 spacing and half its box, and the name gets
    // the rest.
    if (lockWidth > 0)
        fixed += (kHeaderSpacing + lockWidth) * parts.lockAmount;
    if (newWidth > 0)
        fixed += (kHeaderSpacing + newWidth) * parts.newAmount;
    // The count and the marks are served first, and the name is elided to what remains. In a very
    // narrow header that is 0, never a negative width.
    const qreal available = std::max(0.0, end - x - kHeaderSpacing - fixed);
    parts.shownName = nameMetrics.elidedText(m_card->theme().name, Qt::ElideRight, available);
    // Rounding up keeps a fractional width from cutting the last letter, and the minimum stops
    // that rounding from going past the room there is.
    const qreal nameWidth = std::min(available, std::ceil(nameMetrics.horizontalAdvance(parts.shownName)));
    const qreal nameHeight = std::ceil(nameMetrics.height());
    parts.name = QRectF(x, (h - nameHeight) / 2, nameWidth, nameHeight);
    x = parts.name.right() + kHeaderSpacing;
    const qreal countHeight = std::ceil(countMetrics.height());
    parts.count = QRectF(x, (h - countHeight) / 2 + 0.5, countWidth, countHeight);
    x = parts.count.right();
    if (lockWidth > 0) {
        x += kHeaderSpacing * parts.lockAmount;
        // The rectangle has its full size from the start; only the steps of x are scaled.
        // Appearing shrinks the drawing inside it, so scaling the rectangle too would shrink the
        // mark twice.
        parts.lock = QRectF(x, (h - lockWidth) / 2, lockWidth, lockWidth);
        x += lockWidth * parts.lockAmount;
    }
    if (newWidth > 0) {
        x += kHeaderSpacing * parts.newAmount;
        const qreal newHeight = std::ceil(newMetrics.height()) + 4;
        parts.badgeNew = QRectF(x, (h - newHeight) / 2, newWidth, newHeight);
    }
    return parts;
}

void ThemeCardView::Header::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    const bool dark = Appearance::instance()->isDark();
    // Comparing device sizes also catches a move to a screen with another pixel ratio. The
    // appearance is compared because its colours are baked into the picture.
    if (!m_valid || m_picture.size() != size() * dpr || m_dark != dark) {
        m_picture = QPixmap(size() * dpr);
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        paintHeader(p, dark);
        m_valid = true;
        m_dark = dark;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void ThemeCardView::Header::resizeEvent(QResizeEvent*)
{
    m_valid = false;
    // The width decides where everything stands, so the marks and the name field have to be placed
    // again too.
    m_card->refreshHeader();
}

void ThemeCardView::Header::enterEvent(QEnterEvent*)
{
    // Goes by way of the card, which keeps the hover state and calls setHovering() only when it
    // changes.
    m_card->setHoveringHeader(true);
}

void ThemeCardView::Header::leaveEvent(QEvent*)
{
    m_card->setHoveringHeader(false);
}

void ThemeCardView::Header::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing happens yet: a press becomes a drag once it moves far enough, or a click on release.
    m_pressed = true;
    m_pressPoint = event->position();
}

void ThemeCardView::Header::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton)
        && (event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so that neither a further move starts a second drag nor
        // the release counts as a click. With a start distance of 10, moving 6 across and 5 down
        // is enough, as the two are added.
        m_pressed = false;
        m_card->startDrag();
    }
}

void ThemeCardView::Header::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const Parts p = parts();
    // Only the point of release decides. The name reacts within the same margin as its hover
    // highlight, and not at all while it is being renamed.
    if (!m_card->isInbox() && p.edit.contains(event->position())) {
        m_card->openEditor();
    } else if (!m_card->isRenaming() && p.name.adjusted(-4, -1, 4, 1).contains(event->position())) {
        m_card->startRename();
    }
}

// A mark growing in from nothing about its centre as it fades in (only fading with motion
// reduced), for as long as the object lives.
class ThemeCardView::Header::Appearing {
public:
    Appearing(QPainter& p, const QRectF& rect, qreal amount)
        : m_painter(p)
    {
        p.save();
        // Multiplied into the opacity already set, so a mark half in during a half-finished rename
        // is drawn at 0.25.
        p.setOpacity(p.opacity() * amount);
        if (amount < 1 && !MotionPreference::instance()->reduceMotion()) {
            // Scaling by exactly 0 would give a transform that cannot be inverted.
            const qreal scale = std::max(amount, 0.00001);
            p.translate(rect.center());
            p.scale(scale, scale);
            p.translate(-rect.center());
        }
    }
    // Undoes the transform and the opacity, so the object needs a name and must outlive the
    // drawing it applies to; a temporary would end before it.
    ~Appearing() { m_painter.restore(); }

    QPainter& m_painter;
};

void ThemeCardView::Header::paintCount(QPainter& p, const Parts& parts, bool dark)
{
    p.setFont(TypeScale::font(font(), TypeScale::calloutMedium));
    p.setPen(Appearance::systemColor(SystemColor::SecondaryLabel, dark));
    const qreal t = std::clamp(m_countChange->value(), 0.0, 1.0);
    // At rest there is one number to draw, without clipping or movement.
    if (m_leavingCount.isEmpty() || t >= 1) {
        p.drawText(parts.count, Qt::AlignLeft | Qt::AlignVCenter, parts.countText);
        return;
    }
    // With a count 20 high the rise is 12: at t = 0.25 the old number is 3 up at opacity 0.75, and
    // the new one is still 9 below its place at 0.25. With motion reduced both stay put and only
    // fade.
    const qreal rise = MotionPreference::instance()->reduceMotion() ? 0 : parts.count.height() * 0.6;
    p.save();
    // Keeps the moving numbers within about the height of their own line.
    p.setClipRect(parts.count.adjusted(-2, -2, 8, 2));
    p.setOpacity(1 - t);
    p.drawText(parts.count.translated(0, -rise * t), Qt::AlignLeft | Qt::AlignVCenter, m_leavingCount);
    p.setOpacity(t);
    p.drawText(parts.count.translated(0, rise * (1 - t)), Qt::AlignLeft | Qt::AlignVCenter, parts.countText);
    p.restore();
}

void ThemeCardView::Header::paintHeader(QPainter& p, bool dark)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Parts parts = this->parts();
    // The badge is the card's to draw: its shadow reaches below the header.

    const qreal hover = std::clamp(m_hoverAmount->value(), 0.0, 1.0);
    const qreal renaming = std::clamp(m_renameAmount->value(), 0.0, 1.0);
    // The closed field exists only as this picture now, and fades as the name returns.
    if (!m_leavingField.isNull() && renaming > 0.001) {
        p.setOpacity(renaming);
        p.drawPixmap(m_leavingFieldRect.topLeft(), m_leavingField);
        p.setOpacity(1);
    }
    // Name, count, lock and "New" give way to the field together: with renaming at 0.3 they are
    // drawn at 0.7.
    if (renaming < 0.999) {
        p.save();
        p.setOpacity(1 - renaming);
        const QColor label = Appearance::systemColor(SystemColor::Label, dark);
        if (!m_card->isInbox() && hover > 0) {
            // The highlight stands out 4 pt beside the text so the text itself stays put.
            p.setPen(Qt::NoPen);
            // The highlight fades with the pointer: 0.035 halfway in, 0.07 at the full hover.
            p.setBrush(withAlpha(label, 0.07 * hover));
            p.drawPath(Drawing::continuousRoundedRect(parts.name.adjusted(-4, -1, 4, 1), 6));
        }
        p.setFont(nameFont());
        p.setPen(label);
        p.drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownName);

        paintCount(p, parts, dark);

        if (!parts.lock.isEmpty()) {
            const Appearing appearing(p, parts.lock, parts.lockAmount);
            Symbols::draw(p, parts.lock, QStringLiteral("lock.fill"),
                Appearance::systemColor(SystemColor::TertiaryLabel, dark), kLockSize);
        }

        if (!parts.badgeNew.isEmpty()) {
            const Appearing appearing(p, parts.badgeNew, parts.newAmount);
            p.setPen(Qt::NoPen);
            p.setBrush(IntelligenceGlow::paletteGradient(parts.badgeNew.topLeft(), parts.badgeNew.topRight()));
            p.drawPath(Drawing::capsule(parts.badgeNew));
            p.setFont(TypeScale::font(font(), TypeScale::footnoteBold));
            p.setPen(Qt::white);
            p.drawText(parts.badgeNew, Qt::AlignCenter, ThemeCardView::tr("New"));
        }
        p.restore();
    }

    // Stands outside the renaming fade, so hovering shows the edit button while the name field is
    // open as well.
    if (!parts.edit.isEmpty() && hover > 0) {
        p.setOpacity(hover);
        Symbols::draw(p, parts.edit, QStringLiteral("ellipsis"),
            Appearance::systemColor(SystemColor::SecondaryLabel, dark), TypeScale::calloutMedium.pixels);
        p.setOpacity(1);
    }
}
