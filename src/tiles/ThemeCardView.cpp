#include "tiles/ThemeCardView.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Springs.h"
#include "kit/TypeScale.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/FolderMenu.h"
#include "tiles/FolderTileView.h"
#include "tiles/InlineNameField.h"
#include "tiles/IntelligenceGlow.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/Shadows.h"
#include "tiles/ThemeBadge.h"
#include "tiles/TileFlowLayout.h"
#include "tiles/TileNamespace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QScopedValueRollback>
#include <cmath>

namespace {


constexpr qreal kHeaderPadding = 4;
constexpr qreal kHeaderSpacing = 9;
constexpr qreal kEditButtonSize = 24;
constexpr qreal kNameSize = 15;
constexpr qreal kCountSize = 12;
constexpr qreal kLockSize = 9;
constexpr qreal kNewSize = 10;
constexpr double kHoverSeconds = 0.15;
// How far around the name field a press still counts as inside it.
constexpr qreal kFieldSlackX = 8;
constexpr qreal kFieldSlackY = 5;
constexpr qreal kMarkHeight = 4;
constexpr qreal kMarkRise = 9;
constexpr qreal kMarkStartScale = 0.3;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

QColor white(qreal alpha)
{
    return withAlpha(Qt::white, alpha);
}

QLinearGradient paletteGradient(const QPointF& from, const QPointF& to)
{
    QLinearGradient gradient(from, to);
    const QList<QColor>& colours = IntelligenceGlow::palette();
    for (int i = 0; i < colours.size(); ++i)
        gradient.setColorAt(colours.size() == 1 ? 0 : qreal(i) / (colours.size() - 1), colours.at(i));
    return gradient;
}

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
    void paintEvent(QPaintEvent*) override { }
};

void strokeInside(QPainter& p, const QRectF& rect, qreal radius, qreal width, const QBrush& brush)
{
    const qreal h = width / 2;
    p.setPen(QPen(brush, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Drawing::continuousRoundedRect(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
}

} // namespace

// ---- Header ----------------------------------------------------------------------------------

// The header: badge, name (or the name field), count, lock, "New" and the edit button, drawn
// from one cached picture per state. It is the card's drag handle.
class ThemeCardView::Header : public QWidget {
public:
    explicit Header(ThemeCardView* card)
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
            if (!m_following)
                m_card->refreshHeader();
        };
        m_lockAmount = new AnimatedValue(this, 0, changed);
        m_newAmount = new AnimatedValue(this, 0, changed);
        m_countChange = new AnimatedValue(this, 0, changed);
        m_countChange->setOnFinish([this] { m_leavingCount.clear(); });
        // The name and the name field cross-fade as renaming starts and ends.
        m_renameAmount = new AnimatedValue(this, 0, [this] {
            followFieldOpacity();
            invalidate();
        });
        m_renameAmount->setMovesWhenMotionReduced(true); // a fade
        m_renameAmount->setOnFinish([this] {
            if (m_renameAmount->target() <= 0)
                m_leavingField = QPixmap();
        });
    }

    // Brings the cross-fade of the name and its field to the card's state. `leavingField` is
    // the picture of the field that just closed, fading out where it stood.
    void followRenaming(const QPixmap& leavingField = {}, const QRectF& fieldRect = {})
    {
        const bool renaming = m_card->isRenaming();
        if (!renaming && !leavingField.isNull()) {
            m_leavingField = leavingField;
            m_leavingFieldRect = fieldRect;
        }
        m_renameAmount->animateTo(renaming ? 1 : 0, Springs::cardRename);
        followFieldOpacity();
        invalidate();
    }

    // How far renaming is in: 0 the name, 1 the field.
    qreal renameAmount() const { return m_renameAmount->value(); }
    qreal hoverAmount() const { return m_hoverAmount->value(); }

    void followFieldOpacity()
    {
        InlineNameField* field = m_card->nameField();
        if (!field)
            return;
        const qreal amount = std::clamp(m_renameAmount->value(), 0.0, 1.0);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(field->graphicsEffect());
        if (amount >= 1 || !m_card->isRenaming()) {
            // Shown, the field draws itself with nothing in between.
            if (effect)
                field->setGraphicsEffect(nullptr);
            return;
        }
        if (!effect) {
            effect = new QGraphicsOpacityEffect(field);
            field->setGraphicsEffect(effect);
        }
        effect->setOpacity(amount);
    }

    // Brings the lock mark, the "New" badge and the count to the card's state. Inside a change's
    // animation the marks grow in from nothing and shrink away, and a new count rolls in over
    // the old one; otherwise they change at once.
    void follow(std::optional<Spring> spring)
    {
        const QScopedValueRollback following(m_following, true);
        auto toward = [&](AnimatedValue* amount, bool shown) {
            const qreal target = shown ? 1 : 0;
            if (amount->target() != target)
                amount->animateTo(target, spring);
        };
        toward(m_lockAmount, m_card->theme().isLocked);
        toward(m_newAmount, m_card->isNew());
        const QString count = QString::number(m_card->folders().size());
        if (count != m_count) {
            if (spring && !m_count.isEmpty()) {
                m_countChange->jumpTo(0);
                m_leavingCount = m_count;
                m_countChange->animateTo(1, spring);
            } else {
                m_leavingCount.clear();
                m_countChange->jumpTo(1);
            }
            m_count = count;
        }
        placeMarks();
    }

    // The edit button and the lock mark where they are drawn, for assistive technology.
    void placeMarks()
    {
        const Parts p = parts();
        m_editMark->setVisible(!p.edit.isEmpty());
        m_editMark->setGeometry(p.edit.toAlignedRect());
        m_lockMark->setVisible(m_card->theme().isLocked && !p.lock.isEmpty());
        m_lockMark->setGeometry(p.lock.toAlignedRect());
    }

    void invalidate()
    {
        m_valid = false;
        update();
    }

    void setHovering(bool hovering, bool animated)
    {
        if (animated)
            m_hoverAmount->animateTo(hovering ? 1 : 0, AnimatedValue::Timing { kHoverSeconds, Easing::easeOut() });
        else
            m_hoverAmount->jumpTo(hovering ? 1 : 0);
    }

    QSize sizeHint() const override { return QSize(200, int(kBadgeSize)); }
    QSize minimumSizeHint() const override { return QSize(int(kBadgeSize + 2 * kHeaderPadding), int(kBadgeSize)); }

    QFont nameFont() const { return TypeScale::font(font(), kNameSize, QFont::DemiBold); }

    struct Parts {
        QRectF badge;
        QRectF name; // the text's own box
        QString shownName;
        QRectF count;
        QString countText;
        QRectF lock;
        QRectF badgeNew;
        // How far the lock mark and "New" are in: 0 … 1.
        qreal lockAmount = 0;
        qreal newAmount = 0;
        QRectF edit;
        QRectF field; // where the name field goes while renaming
    };

    Parts parts() const
    {
        Parts parts;
        const qreal h = height();
        qreal x = kHeaderPadding;
        const qreal right = width() - kHeaderPadding;
        parts.badge = QRectF(x, (h - kBadgeSize) / 2, kBadgeSize, kBadgeSize);
        x = parts.badge.right() + kHeaderSpacing;
        if (!m_card->isInbox())
            parts.edit = QRectF(right - kEditButtonSize, (h - kEditButtonSize) / 2, kEditButtonSize, kEditButtonSize);
        const qreal end = m_card->isInbox() ? right : parts.edit.left() - kHeaderSpacing;
        parts.field = QRectF(x, 0, std::max(0.0, end - x), h);

        const QFontMetricsF nameMetrics(nameFont());
        const QFontMetricsF countMetrics(TypeScale::font(font(), kCountSize, QFont::Medium));
        parts.countText = QString::number(m_card->folders().size());
        qreal countWidth = countMetrics.horizontalAdvance(parts.countText);
        if (!m_leavingCount.isEmpty())
            countWidth = std::max(countWidth, countMetrics.horizontalAdvance(m_leavingCount));
        // A mark on its way in or out takes its share of the room, so what follows slides.
        const double now = MotionClock::now();
        parts.lockAmount = std::clamp(m_lockAmount->valueAt(now), 0.0, 1.0);
        parts.newAmount = std::clamp(m_newAmount->valueAt(now), 0.0, 1.0);
        const qreal lockWidth = parts.lockAmount > 0 ? Symbols::boxSize(kLockSize) : 0;
        const QFontMetricsF newMetrics(TypeScale::font(font(), kNewSize, QFont::Bold));
        const QString newText = ThemeCardView::tr("New");
        const qreal newWidth = parts.newAmount > 0 ? std::ceil(newMetrics.horizontalAdvance(newText)) + 14 : 0;
        qreal fixed = countWidth;
        if (lockWidth > 0)
            fixed += (kHeaderSpacing + lockWidth) * parts.lockAmount;
        if (newWidth > 0)
            fixed += (kHeaderSpacing + newWidth) * parts.newAmount;
        const qreal available = std::max(0.0, end - x - kHeaderSpacing - fixed);
        parts.shownName = nameMetrics.elidedText(m_card->theme().name, Qt::ElideRight, available);
        const qreal nameWidth = std::min(available, std::ceil(nameMetrics.horizontalAdvance(parts.shownName)));
        const qreal nameHeight = std::ceil(nameMetrics.height());
        parts.name = QRectF(x, (h - nameHeight) / 2, nameWidth, nameHeight);
        x = parts.name.right() + kHeaderSpacing;
        const qreal countHeight = std::ceil(countMetrics.height());
        parts.count = QRectF(x, (h - countHeight) / 2 + 0.5, countWidth, countHeight);
        x = parts.count.right();
        if (lockWidth > 0) {
            x += kHeaderSpacing * parts.lockAmount;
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

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal dpr = devicePixelRatioF();
        const bool dark = Appearance::instance()->isDark();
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

    void resizeEvent(QResizeEvent*) override
    {
        m_valid = false;
        m_card->refreshHeader();
    }

    void enterEvent(QEnterEvent*) override { m_card->setHoveringHeader(true); }
    void leaveEvent(QEvent*) override { m_card->setHoveringHeader(false); }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        m_pressed = true;
        m_pressPoint = event->position();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_pressed && (event->buttons() & Qt::LeftButton)
            && (event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_pressed = false;
            m_card->startDrag();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressed) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        m_pressed = false;
        const Parts p = parts();
        if (!m_card->isInbox() && p.edit.contains(event->position())) {
            m_card->openEditor();
        } else if (!m_card->isRenaming() && p.name.adjusted(-4, -1, 4, 1).contains(event->position())) {
            m_card->startRename();
        }
    }

private:
    // A mark growing in from nothing about its centre as it fades in (only fading with motion
    // reduced), for as long as the object lives.
    class Appearing {
    public:
        Appearing(QPainter& p, const QRectF& rect, qreal amount)
            : m_painter(p)
        {
            p.save();
            p.setOpacity(p.opacity() * amount);
            if (amount < 1 && !MotionPreference::instance()->reduceMotion()) {
                const qreal scale = std::max(amount, 0.00001);
                p.translate(rect.center());
                p.scale(scale, scale);
                p.translate(-rect.center());
            }
        }
        ~Appearing() { m_painter.restore(); }

    private:
        QPainter& m_painter;
    };

    // The count; a new number rolls up into place over the old one as that one leaves upwards.
    void paintCount(QPainter& p, const Parts& parts, bool dark)
    {
        p.setFont(TypeScale::font(font(), kCountSize, QFont::Medium));
        p.setPen(Appearance::systemColor(SystemColor::SecondaryLabel, dark));
        const qreal t = std::clamp(m_countChange->value(), 0.0, 1.0);
        if (m_leavingCount.isEmpty() || t >= 1) {
            p.drawText(parts.count, Qt::AlignLeft | Qt::AlignVCenter, parts.countText);
            return;
        }
        const qreal rise = MotionPreference::instance()->reduceMotion() ? 0 : parts.count.height() * 0.6;
        p.save();
        p.setClipRect(parts.count.adjusted(-2, -2, 8, 2));
        p.setOpacity(1 - t);
        p.drawText(parts.count.translated(0, -rise * t), Qt::AlignLeft | Qt::AlignVCenter, m_leavingCount);
        p.setOpacity(t);
        p.drawText(parts.count.translated(0, rise * (1 - t)), Qt::AlignLeft | Qt::AlignVCenter, parts.countText);
        p.restore();
    }

    void paintHeader(QPainter& p, bool dark)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const Parts parts = this->parts();
        // The badge is the card's to draw: its shadow reaches below the header.

        const qreal hover = std::clamp(m_hoverAmount->value(), 0.0, 1.0);
        const qreal renaming = std::clamp(m_renameAmount->value(), 0.0, 1.0);
        if (!m_leavingField.isNull() && renaming > 0.001) {
            p.setOpacity(renaming);
            p.drawPixmap(m_leavingFieldRect.topLeft(), m_leavingField);
            p.setOpacity(1);
        }
        if (renaming < 0.999) {
            p.save();
            p.setOpacity(1 - renaming);
            const QColor label = Appearance::systemColor(SystemColor::Label, dark);
            if (!m_card->isInbox() && hover > 0) {
                // The highlight stands out 4 pt beside the text so the text itself stays put.
                p.setPen(Qt::NoPen);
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
                p.setBrush(paletteGradient(parts.badgeNew.topLeft(), parts.badgeNew.topRight()));
                p.drawPath(Drawing::capsule(parts.badgeNew));
                p.setFont(TypeScale::font(font(), kNewSize, QFont::Bold));
                p.setPen(Qt::white);
                p.drawText(parts.badgeNew, Qt::AlignCenter, ThemeCardView::tr("New"));
            }
            p.restore();
        }

        if (!parts.edit.isEmpty() && hover > 0) {
            p.setOpacity(hover);
            Symbols::draw(p, parts.edit, QStringLiteral("ellipsis"),
                Appearance::systemColor(SystemColor::SecondaryLabel, dark), kCountSize);
            p.setOpacity(1);
        }
    }

    ThemeCardView* m_card;
    QPixmap m_picture;
    bool m_valid = false;
    bool m_dark = false;
    AnimatedValue* m_hoverAmount;
    bool m_pressed = false;
    QPointF m_pressPoint;
    AnimatedValue* m_lockAmount;
    AnimatedValue* m_newAmount;
    AnimatedValue* m_countChange;
    AnimatedValue* m_renameAmount;
    QPixmap m_leavingField;
    QRectF m_leavingFieldRect;
    bool m_following = false;
    QString m_count;
    QString m_leavingCount;
    QAbstractButton* m_editMark;
    QLabel* m_lockMark;
};

// ---- Empty state -----------------------------------------------------------------------------

// "Drop folders here", and "Add Folders…" as a link except on the inbox card.
class ThemeCardView::EmptyState : public QWidget {
public:
    explicit EmptyState(ThemeCardView* card)
        : QWidget(card)
        , m_card(card)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return QSize(120, int(kEmptyStateHeight)); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Layouts ask the card's stack, not the card, for its height at a width: the stack must
    // answer even when it holds no tiles.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return int(kEmptyStateHeight); }

    QFont textFont() const { return TypeScale::font(font(), TypeScale::callout); }
    QFont linkFont() const { return TypeScale::font(font(), TypeScale::calloutMedium); }

    QRectF linkRect() const
    {
        if (m_card->isInbox())
            return {};
        const QFontMetricsF text(textFont());
        const QFontMetricsF link(linkFont());
        const qreal total = text.height() + 4 + link.height();
        const qreal width = std::ceil(link.horizontalAdvance(ThemeCardView::tr("Add Folders…")));
        return QRectF((this->width() - width) / 2, (height() - total) / 2 + text.height() + 4, width, link.height());
    }

    void click() { m_card->model()->chooseFoldersToAdd(m_card->theme().id); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool dark = Appearance::instance()->isDark();
        const QFontMetricsF text(textFont());
        const QRectF link = linkRect();
        const qreal total = text.height() + (link.isEmpty() ? 0 : 4 + link.height());
        p.setFont(textFont());
        p.setPen(Appearance::systemColor(SystemColor::TertiaryLabel, dark));
        p.drawText(QRectF(0, (height() - total) / 2, width(), text.height()), Qt::AlignCenter,
            ThemeCardView::tr("Drop folders here"));
        if (!link.isEmpty()) {
            QFont font = linkFont();
            font.setUnderline(m_hoverLink);
            p.setFont(font);
            p.setPen(Appearance::systemColor(SystemColor::Blue, dark));
            p.drawText(link, Qt::AlignCenter, ThemeCardView::tr("Add Folders…"));
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const bool over = linkRect().contains(event->position());
        if (over != m_hoverLink) {
            m_hoverLink = over;
            setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
    }

    void leaveEvent(QEvent*) override
    {
        m_hoverLink = false;
        unsetCursor();
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && linkRect().contains(event->position()))
            click();
    }

private:
    ThemeCardView* m_card;
    bool m_hoverLink = false;
};

// ---- Insertion mark --------------------------------------------------------------------------

// The glowing line above a card that a dragged card would land before. It lives beside the
// card (in the card's parent) because it stands above the card's top edge.
class ThemeCardView::InsertionMark : public QWidget {
public:
    static constexpr int kGlow = 12;

    explicit InsertionMark(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setAmount(qreal amount)
    {
        if (qFuzzyCompare(amount, m_amount))
            return;
        m_amount = amount;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_amount <= 0.001)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Appearance::instance()->color(SystemColor::Blue);
        const QRectF line(kGlow, (height() - kMarkHeight) / 2, width() - 2 * kGlow, kMarkHeight);
        const qreal scale = kMarkStartScale + (1 - kMarkStartScale) * std::clamp(m_amount, 0.0, 1.2);
        const QRectF scaled(line.center().x() - line.width() * scale / 2, line.center().y() - line.height() * scale / 2,
            line.width() * scale, line.height() * scale);
        p.setOpacity(std::clamp(m_amount, 0.0, 1.0));
        Shadows::drawRoundedRect(p, scaled, scaled.height() / 2, ShadowStyle { withAlpha(accent, 0.8), 5, QPointF() });
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPath(Drawing::capsule(scaled));
    }

private:
    qreal m_amount = 0;
};

// ---- Drop scale ------------------------------------------------------------------------------

// Draws the card, header and tiles with it, enlarged about its centre. A widget cannot scale its
// children, so the card is drawn through this effect while folders are dragged over it, and
// only then: the children stay where they are for the pointer, which the 1.5 % moves by at most
// a few pixels at the card's edge.
class ThemeCardView::ScaleEffect : public QGraphicsEffect {
public:
    explicit ScaleEffect(ThemeCardView* card)
        : m_card(card)
    {
    }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        const qreal grow = kDropScale - 1;
        const qreal dx = std::ceil(rect.width() * grow / 2) + 1;
        const qreal dy = std::ceil(rect.height() * grow / 2) + 1;
        return rect.adjusted(-dx, -dy, dx, dy);
    }

    void draw(QPainter* painter) override
    {
        const qreal scale = m_card->dropScale();
        if (qFuzzyCompare(scale, 1.0)) {
            drawSource(painter);
            return;
        }
        // Only what the device shows of the card: a card of hundreds of folders is far taller.
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        if (picture.isNull())
            return;
        painter->save();
        const QPointF centre = painter->worldTransform().map(QRectF(m_card->rect()).center());
        painter->setWorldTransform(QTransform());
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    ThemeCardView* m_card;
};

// ---- The card --------------------------------------------------------------------------------

ThemeCardView::ThemeCardView(AppModel* model, const Theme& theme, const QList<FolderItem>& folders, int index,
    TileNamespace* tileNamespace, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
    , m_index(index)
    , m_namespace(tileNamespace)
    , m_drop(model, theme, [this](std::optional<CardDropKind> kind) { setDropKind(kind); })
    , m_dropTarget(model, &m_drop)
    , m_foldersAmount(new AnimatedValue(this, 0, [this] { followDropAmounts(); }))
    , m_cardAmount(new AnimatedValue(this, 0, [this] { followDropAmounts(); }))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setAccessibleName(theme.name);

    auto* stack = new QVBoxLayout(this);
    const int margin = kPadding + kBleed;
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(kStackSpacing);
    m_header = new Header(this);
    stack->addWidget(m_header);
    m_tileArea = new QWidget(this);
    m_tileArea->setAttribute(Qt::WA_NoSystemBackground);
    m_tileArea->setFocusPolicy(Qt::NoFocus);
    m_flow = new TileFlowLayout(kMinTileWidth, kTileSpacing, m_tileArea);
    m_flow->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_tileArea);
    m_empty = new EmptyState(this);
    stack->addWidget(m_empty);

    if (m_namespace)
        m_namespace->capture();
    m_folders = folders;
    rebuildTiles({});
    m_header->follow(std::nullopt);

    m_reveal = new RevealOnPresent(this, index, kRevealStagger, true);
    m_reveal->setPresented(model->isPanelVisible());
    connect(model, &AppModel::isPanelVisibleChanged, this, [this] {
        m_reveal->setPresented(m_model->isPanelVisible());
        if (!m_model->isPanelVisible() && m_isRenaming)
            commitRename();
        if (!m_model->isPanelVisible())
            releaseHiddenPictures();
    });
    connect(model, &AppModel::undoableSortChanged, this, [this] {
        invalidateFace();
        refreshHeader();
    });
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        invalidateFace();
        refreshHeader();
    });
}

ThemeCardView::~ThemeCardView()
{
    removeClickMonitor();
    // The mark belongs to the parent, which may be deleting its children right now.
    if (m_mark) {
        m_mark->hide();
        m_mark->deleteLater();
    }
    if (m_namespace) {
        m_namespace->capture();
        for (FolderTileView* tile : std::as_const(m_tiles))
            m_namespace->remove(tile);
    }
}

void ThemeCardView::setContent(const Theme& theme, const QList<FolderItem>& folders, int index)
{
    if (m_namespace)
        m_namespace->capture();
    const bool faceChanged = theme.tint != m_theme.tint;
    const QList<FolderItem> old = std::exchange(m_folders, folders);
    m_theme = theme;
    m_index = index;
    m_drop.setTheme(theme);
    setAccessibleName(theme.name);
    rebuildTiles(old);
    if (faceChanged)
        invalidateFace();
    refreshHeader();
}

void ThemeCardView::rebuildTiles(const QList<FolderItem>& old)
{
    Q_UNUSED(old);
    QHash<QUuid, FolderTileView*> kept;
    for (const FolderItem& folder : std::as_const(m_folders)) {
        if (FolderTileView* tile = m_tiles.take(folder.id))
            kept.insert(folder.id, tile);
    }
    // Tiles of folders that left this card.
    for (FolderTileView* tile : std::as_const(m_tiles)) {
        if (m_namespace)
            m_namespace->remove(tile);
        delete tile;
    }
    m_tiles.clear();
    while (QLayoutItem* item = m_flow->takeAt(0))
        delete item;

    for (int p = 0; p < m_folders.size(); ++p) {
        const FolderItem& folder = m_folders.at(p);
        FolderTileView* tile = kept.value(folder.id);
        if (tile) {
            if (tile->folder().path != folder.path && m_namespace)
                m_namespace->remove(tile);
            tile->setFolder(folder);
            tile->setTint(m_theme.tint);
        } else {
            tile = new FolderTileView(
                m_model, folder, m_theme.tint, {}, m_index * kTileIndexStride + p, false, m_tileArea);
        }
        m_flow->addWidget(tile);
        m_tiles.insert(folder.id, tile);
        if (m_namespace)
            m_namespace->add(tile);
        tile->show();
    }
    m_tileArea->setVisible(!m_folders.isEmpty());
    m_empty->setVisible(m_folders.isEmpty());
    // The stack caches its heights for width: they change with the tiles.
    m_flow->invalidate();
    m_tileArea->updateGeometry();
    layout()->invalidate();
    updateGeometry();
}

QList<FolderTileView*> ThemeCardView::tiles() const
{
    QList<FolderTileView*> list;
    for (const FolderItem& folder : m_folders) {
        if (FolderTileView* tile = m_tiles.value(folder.id))
            list.append(tile);
    }
    return list;
}

FolderTileView* ThemeCardView::tile(const QUuid& folderID) const
{
    return m_tiles.value(folderID);
}

bool ThemeCardView::isNew() const
{
    const std::optional<SortReport> sort = m_model->undoableSort();
    return sort && sort->newThemeIDs.contains(m_theme.id);
}

QString ThemeCardView::badgeSymbol() const
{
    return ThemeBadge::displayedSymbol(m_theme.symbol);
}

bool ThemeCardView::hasHeightForWidth() const
{
    return true;
}

int ThemeCardView::heightForWidth(int width) const
{
    // Without tiles nothing in the stack depends on the width.
    if (!layout()->hasHeightForWidth())
        return layout()->totalSizeHint().height();
    return layout()->totalHeightForWidth(width);
}

QSize ThemeCardView::sizeHint() const
{
    const QSize hint = layout()->totalSizeHint();
    return QSize(hint.width(), heightForWidth(hint.width()));
}

QSize ThemeCardView::minimumSizeHint() const
{
    return layout()->totalMinimumSize();
}

QWidget* ThemeCardView::header() const
{
    return m_header;
}

QRectF ThemeCardView::nameRect() const
{
    return m_header->parts().name.translated(m_header->pos());
}

QRectF ThemeCardView::editButtonRect() const
{
    const QRectF edit = m_header->parts().edit;
    return edit.isEmpty() ? QRectF() : edit.translated(m_header->pos());
}

void ThemeCardView::refreshHeader()
{
    m_header->follow(AnimationContext::current());
    m_header->invalidate();
    update(m_header->geometry().adjusted(-8, -8, 8, 8));
    if (m_nameField)
        m_nameField->setGeometry(m_header->parts().field.adjusted(-6, 0, 0, 0).toAlignedRect());
}

qreal ThemeCardView::renameAmount() const
{
    return m_header->renameAmount();
}

qreal ThemeCardView::headerHoverAmount() const
{
    return m_header->hoverAmount();
}

void ThemeCardView::setHoveringHeader(bool hovering)
{
    if (hovering == m_isHoveringHeader)
        return;
    m_isHoveringHeader = hovering;
    m_header->setHovering(hovering, isVisible());
}

// ---- Painting --------------------------------------------------------------------------------

qreal ThemeCardView::dropScale() const
{
    return 1 + (kDropScale - 1) * std::max(0.0, m_foldersAmount->value());
}

bool ThemeCardView::isDrawnScaled() const
{
    return m_scaleEffect && graphicsEffect() == m_scaleEffect.data();
}

QRectF ThemeCardView::faceRect() const
{
    const QRectF rest = QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed);
    if (isDrawnScaled())
        return rest;
    const qreal scale = dropScale();
    const QSizeF size(std::min(rest.width() * scale, qreal(width())), std::min(rest.height() * scale, qreal(height())));
    return QRectF(rest.center() - QPointF(size.width(), size.height()) / 2, size);
}

void ThemeCardView::applyDropScale()
{
    const bool scaled = m_foldersAmount->isAnimating() || std::abs(m_foldersAmount->value()) > 0.0005;
    if (scaled && !m_scaleEffect && !graphicsEffect()) {
        // The entrance draws the card through its own effect for its first moments; a drop then
        // grows the face alone.
        m_scaleEffect = new ScaleEffect(this);
        setGraphicsEffect(m_scaleEffect);
    } else if (scaled && !m_scaleEffect && isVisible()) {
        // Once the entrance is over.
        QTimer::singleShot(16, this, [this] { applyDropScale(); });
    } else if (!scaled && isDrawnScaled()) {
        setGraphicsEffect(nullptr);
    }
    if (m_scaleEffect)
        m_scaleEffect->update();
}

void ThemeCardView::invalidateFace()
{
    m_faceValid = false;
    update();
}

void ThemeCardView::releaseHiddenPictures()
{
    // What was scrolled out of sight keeps no pictures while the panel is hidden: scrolling
    // through hundreds of folders would otherwise keep them all. What is in sight keeps them
    // for the next opening's first frame.
    if (Drawing::uncoveredPart(this).isEmpty()) {
        m_face = QPixmap();
        m_faceValid = false;
    }
    for (FolderTileView* tile : std::as_const(m_tiles)) {
        if (Drawing::uncoveredPart(tile).isEmpty())
            tile->releasePictures();
    }
}

void ThemeCardView::paintFace(QPainter& p, const QRectF& r) const
{
    const bool dark = Appearance::instance()->isDark();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Drawing::continuousRoundedRect(r, kCornerRadius);
    const QColor tint = Appearance::tintColor(m_theme.tint, dark);
    // A faint white glass, over which the tint washes in from the top-leading corner and is
    // gone at (0.6, 0.7) of the card. Both in one fill: the tint over the white at the start,
    // the white alone at the end (gradients blend premultiplied, so every point between is
    // the same as the two fills one over the other). A card's face is large, and each fill of
    // it costs Qt's raster engine a round of hand-offs to its thread pool.
    const qreal glass = dark ? 0.055 : 0.38;
    const qreal washAlpha = dark ? 0.2 : 0.14;
    const qreal startAlpha = washAlpha + glass * (1 - washAlpha);
    const auto over = [&](qreal channel) { return (channel * washAlpha + glass * (1 - washAlpha)) / startAlpha; };
    QLinearGradient wash(r.topLeft(), QPointF(r.left() + 0.6 * r.width(), r.top() + 0.7 * r.height()));
    wash.setColorAt(0, QColor::fromRgbF(float(over(tint.redF())), float(over(tint.greenF())), float(over(tint.blueF())),
                           float(startAlpha)));
    wash.setColorAt(1, white(glass));
    p.fillPath(shape, wash);
    QLinearGradient rim(r.topLeft(), r.bottomLeft());
    rim.setColorAt(0, white(dark ? 0.16 : 0.7));
    rim.setColorAt(1, white(0.04));
    strokeInside(p, r, kCornerRadius, 0.75, rim);
    if (isNew()) {
        p.setOpacity(0.7);
        strokeInside(p, r, kCornerRadius, 1.5, paletteGradient(r.topLeft(), r.bottomRight()));
        p.setOpacity(1);
    }
}

bool ThemeCardView::cachesFace() const
{
    // A card of hundreds of folders would keep tens of megabytes (and past 32767 pixels no
    // picture can be made at all): such a card paints its face directly, only where exposed.
    return height() * devicePixelRatioF() <= kLargestCachedFace;
}

QPixmap ThemeCardView::face() const
{
    const qreal dpr = devicePixelRatioF();
    const QSize size = QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed).size().toSize();
    if (m_faceValid && m_face.size() == size * dpr && m_face.devicePixelRatio() == dpr)
        return m_face;
    m_face = QPixmap(size * dpr);
    m_face.setDevicePixelRatio(dpr);
    m_face.fill(Qt::transparent);
    {
        // Ended before the picture is handed out: a pixmap copied while painted on is copied
        // deeply.
        QPainter p(&m_face);
        paintFace(p, QRectF(QPointF(), QSizeF(size)));
    }
    m_faceValid = true;
    return m_face;
}

void ThemeCardView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF target = faceRect();
    const QRectF rest = QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed);
    if (!cachesFace()) {
        m_face = QPixmap();
        m_faceValid = false;
        painter.save();
        painter.setClipRect(event->rect());
        paintFace(painter, target);
        painter.restore();
    } else if (const QPixmap picture = face(); target == rest) {
        painter.drawPixmap(rest.topLeft(), picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, picture, QRectF(QPointF(), picture.size()));
    }
    ThemeBadge::paint(painter, m_header->parts().badge.translated(m_header->pos()), badgeSymbol(), m_theme.tint);
    const qreal folders = std::clamp(m_foldersAmount->value(), 0.0, 1.0);
    if (folders > 0.001) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(folders);
        strokeInside(painter, target, kCornerRadius, 2, Appearance::instance()->tint(m_theme.tint));
    }
}

void ThemeCardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_faceValid = false;
    placeInsertionMark();
}

// ---- Drop feedback ---------------------------------------------------------------------------

void ThemeCardView::setDropKind(const std::optional<CardDropKind>& kind)
{
    if (kind == m_dropKind)
        return;
    m_dropKind = kind;
    m_foldersAmount->animateTo(kind == CardDropKind::folders ? 1 : 0, Springs::dropKind);
    m_cardAmount->animateTo(kind == CardDropKind::card ? 1 : 0, Springs::dropKind);
    if (kind == CardDropKind::card && !m_mark && parentWidget()) {
        m_mark = new InsertionMark(parentWidget());
        m_mark->show();
    }
    followDropAmounts();
}

void ThemeCardView::followDropAmounts()
{
    applyCardOffset();
    applyDropScale();
    placeInsertionMark();
    update();
    if (!m_cardAmount->isAnimating() && !m_dropKind && m_mark)
        delete m_mark.data();
}

void ThemeCardView::applyCardOffset()
{
    const int offset = int(std::lround(kCardDropOffset * m_cardAmount->value()));
    if (offset == m_appliedOffset)
        return;
    m_movingSelf = true;
    move(m_home + QPoint(0, offset));
    m_movingSelf = false;
    m_appliedOffset = offset;
}

void ThemeCardView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_movingSelf)
        return;
    // The parent's layout placed the card: that is its home from now on.
    m_home = pos();
    if (m_appliedOffset != 0) {
        m_appliedOffset = 0;
        applyCardOffset();
    }
    placeInsertionMark();
}

void ThemeCardView::placeInsertionMark()
{
    if (!m_mark)
        return;
    const qreal amount = m_cardAmount->value();
    const int glow = InsertionMark::kGlow;
    const int top = y() - int(kMarkRise) - int(kMarkHeight / 2) - glow;
    m_mark->setGeometry(x() + kBleed - glow, top, width() - 2 * kBleed + 2 * glow, int(kMarkHeight) + 2 * glow);
    m_mark->setAmount(amount);
    m_mark->raise();
}

// ---- Drops -----------------------------------------------------------------------------------

void ThemeCardView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dropTarget.dragEnter(event);
}

void ThemeCardView::dragMoveEvent(QDragMoveEvent* event)
{
    m_dropTarget.dragMove(event);
}

void ThemeCardView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropTarget.dragLeave();
}

void ThemeCardView::dropEvent(QDropEvent* event)
{
    m_dropTarget.drop(event);
}

void ThemeCardView::startDrag()
{
    m_model->drag().setDraggingThemeID(m_theme.id);
    m_model->drag().setDraggingFolderID(std::nullopt);
    auto* drag = new QDrag(this);
    drag->setMimeData(DragSupport::themePayload(m_theme));
    const QPixmap picture = grab();
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(m_header->geometry().center());
    }
    DragSupport::runInternalDrag(drag, m_model);
}

// ---- Renaming --------------------------------------------------------------------------------

QString ThemeCardView::nameDraft() const
{
    return m_nameField ? m_nameField->text() : QString();
}

void ThemeCardView::startRename()
{
    if (isInbox() || m_isRenaming)
        return;
    if (!m_nameField) {
        m_nameField = new InlineNameField(
            tr("Theme name"), m_header->nameFont(), InlineNameField::Look { 7, 0.55, 2, 6 }, m_header);
        connect(m_nameField, &QLineEdit::returnPressed, this, &ThemeCardView::commitRename);
        connect(m_nameField, &InlineNameField::cancelled, this, &ThemeCardView::endRename);
        // A focus that leaves for good commits; the check waits a turn so that a focus
        // passing through (a click that lands back in the field) does not.
        connect(m_nameField, &InlineNameField::focusLost, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (m_isRenaming && m_nameField && !m_nameField->hasFocus())
                    commitRename();
            });
        });
    }
    m_nameField->begin(m_theme.name);
    m_isRenaming = true;
    refreshHeader();
    m_header->followRenaming();
    m_nameField->show();
    // Focus one turn later, once the field is laid out and shown.
    QTimer::singleShot(0, m_nameField, [field = QPointer<InlineNameField>(m_nameField), this] {
        if (field && m_isRenaming)
            field->setFocus(Qt::OtherFocusReason);
    });
    removeClickMonitor();
    qApp->installEventFilter(this);
    m_clickMonitor = true;
}

void ThemeCardView::commitRename()
{
    if (!m_isRenaming)
        return;
    const QString draft = nameDraft();
    m_model->renameTheme(m_theme.id, draft);
    endRename();
}

void ThemeCardView::endRename()
{
    removeClickMonitor();
    if (!m_isRenaming)
        return;
    m_isRenaming = false;
    if (m_nameField) {
        // Hidden before anything else so its focus loss does not commit again.
        InlineNameField* field = m_nameField;
        m_nameField = nullptr;
        field->disconnect(this);
        // It fades out where it stood, as a picture.
        field->setGraphicsEffect(nullptr);
        const QPixmap picture = isVisible() ? field->grab() : QPixmap();
        const QRectF where = field->geometry();
        field->hide();
        field->deleteLater();
        m_header->followRenaming(picture, where);
    } else {
        m_header->followRenaming();
    }
    refreshHeader();
    m_model->requestSearchFocus();
}

void ThemeCardView::removeClickMonitor()
{
    if (!m_clickMonitor)
        return;
    qApp->removeEventFilter(this);
    m_clickMonitor = false;
}

bool ThemeCardView::isInsideNameField(const QPointF& globalPosition) const
{
    if (!m_nameField || !m_nameField->isVisible())
        return false;
    const QRectF field(QPointF(m_nameField->mapToGlobal(QPoint(0, 0))), QSizeF(m_nameField->size()));
    return field.adjusted(-kFieldSlackX, -kFieldSlackY, kFieldSlackX, kFieldSlackY).contains(globalPosition);
}

bool ThemeCardView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_clickMonitor && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // Every press in the application's windows reaches here once per widget it passes; the
        // first (the widget under the pointer) decides.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_isRenaming && !isInsideNameField(mouse->globalPosition()))
            commitRename();
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void ThemeCardView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    removeClickMonitor();
}

void ThemeCardView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refreshHeader();
}

void ThemeCardView::openEditor()
{
    AnimationContext animation(Springs::cardEditor);
    m_model->setEditingThemeID(m_theme.id);
}

// ---- Menu ------------------------------------------------------------------------------------

QMenu* ThemeCardView::makeMenu(QWidget* parent)
{
    if (isInbox())
        return nullptr;
    auto* menu = new DestructiveAwareMenu(parent ? parent : this);
    const QPointer<ThemeCardView> self(this);
    const QUuid id = m_theme.id;
    AppModel* model = m_model;
    menu->addAction(tr("Add Folders…"), this, [model, id] { model->chooseFoldersToAdd(id); });
    menu->addSeparator();
    menu->addAction(tr("Rename"), this, [self] {
        if (self)
            self->startRename();
    });
    menu->addAction(tr("Edit Theme…"), this, [model, id] { model->setEditingThemeID(id); });
    const QColor iconColour = menu->palette().color(QPalette::Text);
    if (m_theme.isLocked) {
        QAction* unlock = menu->addAction(tr("Unlock Theme"), this, [model, id] {
            AnimationContext animation(Springs::cardLock);
            model->setThemeLocked(id, false);
        });
        unlock->setIcon(QIcon(Symbols::pixmap(QStringLiteral("lock.open"), iconColour, 13, devicePixelRatioF())));
    } else {
        QAction* lock = menu->addAction(tr("Lock Theme"), this, [model, id] {
            AnimationContext animation(Springs::cardLock);
            model->setThemeLocked(id, true);
        });
        lock->setIcon(QIcon(Symbols::pixmap(QStringLiteral("lock"), iconColour, 13, devicePixelRatioF())));
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("Delete Theme"), this, [model, id] {
        AnimationContext animation(Springs::cardDeletion);
        model->deleteTheme(id);
    });
    remove->setProperty(DestructiveAwareMenu::destructiveProperty, true);
    return menu;
}

void ThemeCardView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu();
    if (!menu) {
        event->ignore();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
