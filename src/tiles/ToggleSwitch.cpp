/*
 * Draws a switch whose look follows one number, m_knob, which runs from 0 to 1 and sets both the
 * knob's place and the track's colour in paintEvent(). A change of the button's state goes through
 * checkStateSet(), which puts the knob at its end at once. The two ways that slide,
 * nextCheckState() and setCheckedAnimated(), note the knob's value first, change the state, put
 * the value back and animate from there.
 */
#include "tiles/ToggleSwitch.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kTrackWidth = 36;
constexpr int kTrackHeight = 20;
constexpr int kKnobInset = 2;
constexpr double kSlideSeconds = 0.14;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , m_knob(new AnimatedValue(this, 0, [this] { update(); }))
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A switch's knob slides with motion reduced too, as the desktop's own do.
    m_knob->setMovesWhenMotionReduced(true);
}

QSize ToggleSwitch::sizeHint() const
{
    // Room for the focus ring around the track.
    return { kTrackWidth + 4, kTrackHeight + 4 };
}

// The whole widget takes the press, the margin around the track included.
bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void ToggleSwitch::checkStateSet()
{
    // Set from code: the knob jumps.
    m_knob->jumpTo(isChecked() ? 1 : 0);
    update();
}

void ToggleSwitch::nextCheckState()
{
    // A click slides the knob from where it stands.
    const double from = m_knob->value();
    QAbstractButton::nextCheckState();
    // The base call can reach checkStateSet() and leave the knob at its end, so the noted value is
    // put back before the slide starts.
    m_knob->jumpTo(from);
    animateTo(isChecked());
}

void ToggleSwitch::setCheckedAnimated(bool checked)
{
    // With nothing to change, a slide already under way is left to finish.
    if (checked == isChecked())
        return;
    const double from = m_knob->value();
    // This runs checkStateSet(), which jumps the knob, so its place has to be read before and
    // restored after.
    setChecked(checked);
    m_knob->jumpTo(from);
    animateTo(checked);
}

void ToggleSwitch::animateTo(bool checked)
{
    m_knob->animateTo(checked ? 1.0 : 0.0, AnimatedValue::Timing { kSlideSeconds, QEasingCurve(QEasingCurve::OutCubic) });
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Centred, so a widget larger than its hint keeps the track's size: at 40 by 24 the track
    // starts at 2, 2.
    const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const double radius = kTrackHeight / 2.0;
    const double position = std::clamp(m_knob->value(), 0.0, 1.0);
    const QPalette& pal = palette();
    const bool dark = Appearance::isDarkPalette(pal);

    QColor off = pal.color(QPalette::WindowText);
    off.setAlphaF(dark ? 0.22 : 0.14);
    QColor on = pal.color(QPalette::Highlight);
    QColor fill;
    // Alpha is mixed along with the colours, since the off colour is a faint tint of the text
    // colour. Halfway on a light palette with an opaque highlight, alpha is 0.14 + 0.86 * 0.5 =
    // 0.57.
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * position,
        off.greenF() + (on.greenF() - off.greenF()) * position, off.blueF() + (on.blueF() - off.blueF()) * position,
        off.alphaF() + (on.alphaF() - off.alphaF()) * position);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45);

    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const double knobSize = kTrackHeight - 2 * kKnobInset;
    // 36 - 4 - 16 = 16, so the knob's left edge goes from 2 to 18 within the track, and 2 pixels
    // stay free at either end.
    const double travel = kTrackWidth - 2 * kKnobInset - knobSize;
    const QRectF knob(track.left() + kKnobInset + travel * position, track.top() + kKnobInset, knobSize, knobSize);
    // A soft edge under the knob, so it reads as lifted on a pale track.
    QColor shade(0, 0, 0, dark ? 70 : 40);
    painter.setBrush(shade);
    painter.drawEllipse(knob.adjusted(-0.5, 0, 0.5, 1.0));
    QColor knobColor = dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::white);
    if (!isEnabled())
        knobColor = dark ? QColor(0x9a, 0x9a, 0x9a) : QColor(0xfa, 0xfa, 0xfa);
    painter.setBrush(knobColor);
    painter.drawEllipse(knob);

    // Qt sets this attribute on the window when focus moves by keyboard, so a click alone brings
    // no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = pal.color(QPalette::Highlight);
        ring.setAlphaF(0.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
}
