/*
 * Keeps a button's state and animations, and leaves its size, hit area and drawing to the look
 * functions. Setters store a value and request what it affects, a new layout, a repaint or both.
 * The bounce, presence and scale animations are created at first use, so a null pointer means that
 * none has been needed yet. paintEvent applies the presence to the painter before paintLook draws,
 * and a click opens a menu if setMenu has supplied its content.
 */
#include "kit/PanelButton.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Motion.h"
#include "model/Springs.h"
#include "platform/Symbols.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace {

constexpr double bounceSeconds = 0.36;
constexpr qreal targetedScale = 1.02;

// A 0 → 1 progress, run afresh along a timed curve. Symbols that change and bounce are what the
// person asked to see, so they play with motion reduced too.
AnimatedValue* newProgress(QWidget* owner)
{
    // Starts at 1, the end of the run, so the symbol rests until launch sends it from 0.
    auto* progress = new AnimatedValue(owner, 1, [owner] { owner->update(); });
    progress->setMovesWhenMotionReduced(true);
    return progress;
}

} // namespace

PanelButton::PanelButton(const QString& title, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setText(title);
    setCursor(look == Look::Clear ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    switch (look) {
    case Look::Tinted: m_titleStyle = TypeScale::captionStrong; break;
    case Look::Close: m_symbolPixels = 10; break;
    case Look::Dashed: m_titleStyle = TypeScale::headline; break;
    default: break;
    }
    if (look == Look::Circle || look == Look::Close || look == Look::Clear)
        setFixedSize(lookSize());
    else if (look == Look::Dashed)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Has to follow the general settings above, because it takes back their cursor and focus
    // policy.
    if (isFormLook() || look == Look::Tab) {
        // Among standard widgets it behaves as theirs do.
        unsetCursor();
        setFocusPolicy(look == Look::Tab ? Qt::TabFocus : Qt::StrongFocus);
        setTitleStyle(TypeScale::body);
        if (look == Look::Tab) {
            // Checkable and auto-exclusive together make tabs with the same parent act as a group:
            // checking one unchecks the others.
            setCheckable(true);
            setAutoExclusive(true);
            setTitleStyle(TypeScale::caption);
        }
    }
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // The content is tested at the click, so setMenu may be called at any time after construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_menuContent)
            popUpMenu();
    });
}

PanelButton::~PanelButton() = default;

void PanelButton::setHelp(const QString& help)
{
    setToolTip(help);
    // Assistive tools get the help text as the button's name, which matters for a button with only
    // a symbol.
    setAccessibleName(help);
}

void PanelButton::setSymbol(const QString& symbol)
{
    if (!m_symbol.setSymbol(symbol))
        return;
    updateGeometry();
    update();
}

void PanelButton::setSymbolPixels(qreal pixels)
{
    m_symbolPixels = pixels;
    updateGeometry();
    update();
}

void PanelButton::setInk(Ink ink)
{
    m_ink = ink;
    update();
}

void PanelButton::setTitleStyle(TextStyle style)
{
    m_titleStyle = style;
    updateGeometry();
    update();
}

void PanelButton::setLarge(bool large)
{
    m_large = large;
    updateGeometry();
    update();
}

void PanelButton::setHeight(qreal height)
{
    m_height = height;
    updateGeometry();
}

void PanelButton::setDestructive(bool destructive)
{
    m_destructive = destructive;
    update();
}

void PanelButton::setLabelPadding(qreal padding)
{
    m_labelPadding = padding;
    updateGeometry();
}

void PanelButton::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    emit lookChanged();
    update();
}

void PanelButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // A bounce each time the busy state changes, a breath all along while busy.
    if (isVisible()) {
        if (!m_bounce)
            m_bounce = newProgress(this);
        m_bounce->launch(0, 1, AnimatedValue::Timing { bounceSeconds, QEasingCurve::Linear });
    }
    m_symbol.setBreathing(busy);
    update();
}

void PanelButton::setShown(bool shown, bool animated)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!m_presence) {
        // Starts at the opposite of the target, the state being left: a first setShown(false) runs
        // from 1 to 0.
        m_presence = new AnimatedValue(this, shown ? 0 : 1, [this] { update(); });
        // Reads m_shown when the run ends instead of capturing `shown`, so a hide reversed halfway
        // leaves the button visible.
        m_presence->setOnFinish([this] { setVisible(m_shown); });
    }
    if (!animated) {
        m_presence->jumpTo(shown ? 1 : 0);
        setVisible(shown);
        return;
    }
    // The widget must stay visible while it fades in either direction; when going, it is hidden
    // only by the finish handler.
    setVisible(true);
    m_presence->animateTo(shown ? 1 : 0, Springs::clearButton);
}

qreal PanelButton::presence() const
{
    if (!m_presence)
        return m_shown ? 1 : 0;
    return m_presence->value();
}

void PanelButton::setMenu(std::function<void(QMenu&)> content)
{
    m_menuContent = std::move(content);
}

QMenu* PanelButton::makeMenu(QWidget* parent) const
{
    // Ownership goes to `parent`; with a null one the caller must delete the menu. Without content
    // the menu is returned empty.
    auto* menu = new QMenu(parent);
    if (m_menuContent)
        m_menuContent(*menu);
    return menu;
}

void PanelButton::popUpMenu()
{
    QMenu* menu = makeMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QSize size = menu->sizeHint();
    // Lines up the right edges, 6 pixels below the button: a button 30 wide and a menu 180 wide
    // give an x of -150.
    menu->popup(mapToGlobal(QPoint(width() - size.width(), height() + 6)));
}

void PanelButton::setDropTarget(bool dropTarget)
{
    if (m_dropTarget == dropTarget)
        return;
    m_dropTarget = dropTarget;
    updateGeometry();
    update();
}

void PanelButton::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    if (!m_scale)
        m_scale = new AnimatedValue(this, 1, [this] { update(); });
    m_scale->animateTo(targeted ? targetedScale : 1, Springs::newThemeScale);
    update();
}

qreal PanelButton::currentScale() const
{
    return m_scale ? m_scale->value() : 1;
}

QSize PanelButton::sizeHint() const
{
    return lookSize();
}

QSize PanelButton::minimumSizeHint() const
{
    return lookMinimumSize();
}

bool PanelButton::hitButton(const QPoint& pos) const
{
    // QAbstractButton asks this for mouse input, so lookHit decides which part of the rectangle
    // takes clicks.
    return lookHit(pos);
}

void PanelButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PanelButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PanelButton::changeEvent(QEvent* event)
{
    // Being enabled is part of the look, so listeners are told of it as they are in setOn.
    if (event->type() == QEvent::EnabledChange)
        emit lookChanged();
    QAbstractButton::changeEvent(event);
}

void PanelButton::paintEvent(QPaintEvent*)
{
    if (m_presence && presence() <= 0.001)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_presence) {
        // Coming or going: grown from and shrunk to its centre as it fades.
        const QPointF centre = QRectF(rect()).center();
        const qreal amount = presence();
        const double scale = std::max(0.001, amount);
        // Read from the last call up: the centre moves to the origin, the drawing is scaled there
        // and then moved back.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        // Only the opacity is clamped: a presence above 1 would enlarge the drawing while it stays
        // fully opaque.
        painter.setOpacity(std::clamp(amount, 0.0, 1.0));
    }
    paintLook(painter);
}

QFont PanelButton::titleFont() const
{
    return TypeScale::font(font(), m_titleStyle);
}

