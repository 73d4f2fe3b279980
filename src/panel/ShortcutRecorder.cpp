#include "panel/ShortcutRecorder.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/TypeScale.h"
#include "model/HotKeyCenter.h"
#include "model/Springs.h"
#include "platform/HotKeyCodes.h"
#include "platform/KeyEventCodes.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kBezelHeight = 26;
constexpr double kBezelRadius = 6;
constexpr int kTextPadding = 14;

constexpr quint32 kBackspace = 51;
constexpr quint32 kForwardDelete = 117;
constexpr quint32 kEscape = 53;

// Ctrl, Alt or Super: a key with one of these is a hot key.
constexpr quint64 kCommandKeys = HotKeyCodes::ControlFlag | HotKeyCodes::OptionFlag | HotKeyCodes::CommandFlag;

} // namespace

ShortcutRecorder::ShortcutRecorder(HotKeyCenter& hotKeys, std::shared_ptr<Scheduler> scheduler, QWidget* parent)
    : QAbstractButton(parent)
    , m_hotKeys(hotKeys)
    , m_scheduler(std::move(scheduler))
    , m_shake(new AnimatedValue(this, 0, [this] { update(); }))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TypeScale::font(font(), TypeScale::bodyMedium));
    setText(title());
    connect(this, &QAbstractButton::clicked, this, &ShortcutRecorder::toggleRecording);
    // The shake tells of a refused key: it is seen with motion reduced too.
    m_shake->setMovesWhenMotionReduced(true);
}

ShortcutRecorder::~ShortcutRecorder()
{
    stopRecording();
}

void ShortcutRecorder::setCombo(const std::optional<KeyCombo>& combo)
{
    if (m_combo == combo)
        return;
    m_combo = combo;
    setText(title());
    updateGeometry();
    update();
}

QString ShortcutRecorder::title() const
{
    if (m_isRecording)
        return tr("Type the shortcut…");
    if (!m_combo)
        return tr("None");
    return m_combo->displayString();
}

QSize ShortcutRecorder::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Wide enough for the prompt too, so the row does not jump when recording starts.
    const int text = qMax(metrics.horizontalAdvance(title()), metrics.horizontalAdvance(tr("Type the shortcut…")));
    const int bezel = qMax(kMinimumWidth, text + 2 * kTextPadding);
    return { bezel + 2 * kShakeRoom, qMax(kBezelHeight, metrics.height() + 8) + 2 };
}

void ShortcutRecorder::toggleRecording()
{
    if (m_isRecording)
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorder::startRecording()
{
    if (m_isRecording)
        return;
    m_isRecording = true;
    m_hotKeys.setSuspended(true);
    // Every key press of the program comes here first, and shortcuts are held back.
    qApp->installEventFilter(this);
    setText(title());
    update();
    emit recordingChanged(true);
}

void ShortcutRecorder::stopRecording()
{
    // Also when nothing is being recorded: then it only clears the state again.
    if (qApp)
        qApp->removeEventFilter(this);
    const bool wasRecording = std::exchange(m_isRecording, false);
    m_hotKeys.setSuspended(false);
    if (!wasRecording)
        return;
    setText(title());
    update();
    emit recordingChanged(false);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_isRecording)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed for the recorder, so no shortcut of the program fires.
        event->accept();
        return true;
    case QEvent::KeyPress: handle(*static_cast<QKeyEvent*>(event)); return true;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::Close:
        // The person went elsewhere: the hot key must work again.
        if (watched == window())
            stopRecording();
        return false;
    default: return false;
    }
}

void ShortcutRecorder::handle(const QKeyEvent& event)
{
    // Shift, Ctrl, Alt, Super and the lock keys alone are no keys to record.
    if (KeyEventCodes::isModifierOnly(event))
        return;
    const quint64 flags = HotKeyCodes::modifierFlags(event.modifiers()) & HotKeyCodes::allModifierFlags;
    const std::optional<quint32> code = KeyEventCodes::keyCode(event);

    if (code == kBackspace || code == kForwardDelete) {
        m_combo.reset();
        setText(title());
        emit comboChanged(m_combo);
        stopRecording();
        return;
    }
    if (code == kEscape) {
        stopRecording();
        return;
    }
    if (code && ((flags & kCommandKeys) != 0 || KeyCombo::isFunctionKey(*code))) {
        m_combo = KeyCombo { *code, flags };
        emit comboChanged(m_combo);
        stopRecording();
        updateGeometry();
        return;
    }
    // Recording goes on.
    refuse();
}

void ShortcutRecorder::refuse()
{
    setRejected(true);
    QApplication::beep();
    // Each refused key clears the flag after its own time, as the shake asks.
    m_scheduler->after(kRejectedDuration, this, [this] { setRejected(false); });
    emit refused();
}

void ShortcutRecorder::setRejected(bool rejected)
{
    if (m_rejected == rejected)
        return;
    m_rejected = rejected;
    // The spring starts again from where the button is, keeping its speed.
    m_shake->animateTo(rejected ? kShakeOffset : 0, Springs::shortcutShake);
}

double ShortcutRecorder::shakeOffset() const
{
    return m_shake->value();
}

QRectF ShortcutRecorder::bezelRect() const
{
    const double height = qMin<double>(this->height() - 2, qMax(kBezelHeight, fontMetrics().height() + 8));
    return { kShakeRoom + 0.5, (this->height() - height) / 2.0 + 0.5, width() - 2.0 * kShakeRoom - 1, height - 1 };
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Whole device pixels, so the text stays sharp while it swings.
    const double ratio = devicePixelRatioF();
    painter.translate(std::round(shakeOffset() * ratio) / ratio, 0);

    const QPalette& pal = palette();
    const bool dark = Appearance::isDarkPalette(pal);
    const QRectF bezel = bezelRect();

    QColor fill;
    QColor border;
    QColor text;
    if (m_isRecording) {
        fill = pal.color(QPalette::Highlight);
        border = fill.darker(dark ? 100 : 112);
        text = pal.color(QPalette::HighlightedText);
    } else {
        fill = dark ? pal.color(QPalette::Window).lighter(165) : pal.color(QPalette::Base);
        border = pal.color(QPalette::WindowText);
        border.setAlphaF(dark ? 0.16 : 0.2);
        text = pal.color(QPalette::ButtonText);
        // "None" is a value, a little quieter than a shortcut; the placeholder colour made it
        // read as a disabled control on the dark bezel.
        if (!m_combo)
            text.setAlphaF(dark ? 0.75 : 0.7);
    }
    if (isDown())
        fill = fill.darker(dark ? 85 : 108);
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.5);
        text.setAlphaF(text.alphaF() * 0.45);
    }

    if (!dark && !m_isRecording) {
        // A hairline of shade under the bezel, as raised buttons have.
        QColor shade(0, 0, 0, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(bezel.translated(0, 1), kBezelRadius, kBezelRadius);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(bezel, kBezelRadius, kBezelRadius);

    if (hasFocus() && !m_isRecording && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = pal.color(QPalette::Highlight);
        ring.setAlphaF(0.55);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(bezel.adjusted(-1.5, -1.5, 1.5, 1.5), kBezelRadius + 1.5, kBezelRadius + 1.5);
    }

    painter.setPen(text);
    painter.setFont(font());
    const QString shown = fontMetrics().elidedText(title(), Qt::ElideMiddle, int(bezel.width()) - 2 * 6);
    painter.drawText(bezel, Qt::AlignCenter, shown);
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    // Leaving the screen ends recording.
    stopRecording();
    QAbstractButton::hideEvent(event);
}

void ShortcutRecorder::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}
