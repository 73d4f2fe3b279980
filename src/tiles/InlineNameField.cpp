#include "tiles/InlineNameField.h"

#include "kit/Appearance.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr char kNameFieldProperty[] = "cubbyholdNameField";

} // namespace

InlineNameField::InlineNameField(const QString& placeholder, const QFont& font, const Look& look, QWidget* parent)
    : QLineEdit(parent)
    , m_look(look)
{
    markAsNameField(this);
    setFrame(false);
    setPlaceholderText(placeholder);
    setFont(font);
    setTextMargins(m_look.horizontalPadding, 0, m_look.horizontalPadding, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

InlineNameField::~InlineNameField()
{
    watchPresses(false);
}

void InlineNameField::begin(const QString& text)
{
    setText(text);
    selectAll();
    applyLook();
    watchPresses(true);
}

void InlineNameField::stopWatchingPresses()
{
    watchPresses(false);
}

void InlineNameField::setPressSlack(qreal beside, qreal above)
{
    m_slackBeside = beside;
    m_slackAbove = above;
}

bool InlineNameField::isNear(const QPointF& globalPosition) const
{
    const QRectF field(mapToGlobal(QPointF(0, 0)), QSizeF(size()));
    return field.adjusted(-m_slackBeside, -m_slackAbove, m_slackBeside, m_slackAbove).contains(globalPosition);
}

QColor InlineNameField::fill() const
{
    QColor fill = Appearance::instance()->color(SystemColor::WindowBackground);
    fill.setAlphaF(float(m_look.fillOpacity));
    return fill;
}

void InlineNameField::applyLook()
{
    // The alpha goes into the style sheet by itself: a colour's name() would drop it and
    // leave an opaque box.
    const QColor box = fill();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, box);
    colours.setColor(QPalette::Text, Appearance::instance()->color(SystemColor::Label));
    setPalette(colours);
    setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: %1px; padding: %2px 0px; "
                                 "background: rgba(%3, %4, %5, %6); }")
                      .arg(m_look.cornerRadius)
                      .arg(m_look.verticalPadding)
                      .arg(box.red())
                      .arg(box.green())
                      .arg(box.blue())
                      .arg(box.alpha()));
}

void InlineNameField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InlineNameField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    watchPresses(true);
}

void InlineNameField::focusOutEvent(QFocusEvent* event)
{
    // The field's own context menu takes the focus for a moment.
    const bool forGood = event->reason() != Qt::PopupFocusReason;
    if (forGood)
        watchPresses(false);
    QLineEdit::focusOutEvent(event);
    if (forGood)
        emit focusLost();
}

void InlineNameField::hideEvent(QHideEvent* event)
{
    watchPresses(false);
    QLineEdit::hideEvent(event);
}

void InlineNameField::watchPresses(bool watch)
{
    if (watch == m_watchesPresses)
        return;
    m_watchesPresses = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool InlineNameField::eventFilter(QObject* watched, QEvent* event)
{
    // A press reaches here once for each widget it passes on its way up; the first decides.
    // Presses in a menu (the field's own among them) leave the keyboard where it is; a press
    // on a widget that takes no keyboard would too, so the field lets it go itself.
    if (m_watchesPresses && event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible()
        && !QApplication::activePopupWidget()) {
        if (!isNear(static_cast<QMouseEvent*>(event)->globalPosition())) {
            const QPointer<InlineNameField> self(this);
            emit pressedOutside();
            if (self && hasFocus())
                clearFocus();
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void InlineNameField::markAsNameField(QWidget* field)
{
    field->setProperty(kNameFieldProperty, true);
}

bool InlineNameField::nameFieldHasKeyboard()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->isVisible() && focus->property(kNameFieldProperty).toBool();
}
