/*
 * Runs two independent motions for one symbol, a cross-fade when it changes and a breathing fade,
 * and asks the owner to repaint as they advance. setSymbol() and setBreathing() create the
 * animation objects on first use, while draw() and breath() only read where those stand. draw()
 * does not apply breath(), so whoever paints has to combine the two.
 */
#include "kit/SymbolMotion.h"

#include "kit/AnimatedValue.h"
#include "kit/Motion.h"
#include "platform/Symbols.h"

#include <QPainter>
#include <QWidget>
#include <QtMath>
#include <cmath>

namespace {

constexpr double kReplaceSeconds = 0.22;
constexpr double kBreathSeconds = 1.2; // one fade out and back

} // namespace

SymbolMotion::SymbolMotion(QWidget* owner)
    : m_owner(owner)
{
}

SymbolMotion::~SymbolMotion()
{
    // They call back into this, and would otherwise outlive it until the owner's children go.
    delete m_replace;
    delete m_breath;
}

bool SymbolMotion::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return false;
    // A change during a fade restarts it: going from A to B to C, B becomes the outgoing symbol at
    // full strength and A is dropped.
    m_previous = m_symbol;
    m_symbol = symbol;
    if (m_owner->isVisible()) {
        if (!m_replace) {
            QWidget* owner = m_owner;
            m_replace = new AnimatedValue(owner, 1, [owner] { owner->update(); });
            // A new symbol is what the person asked to see: it plays with motion reduced too.
            m_replace->setMovesWhenMotionReduced(true);
        }
        m_replace->launch(0, 1, AnimatedValue::Timing { kReplaceSeconds, Easing::easeInOut() });
    }
    return true;
}

void SymbolMotion::setBreathing(bool breathing)
{
    if (!m_breath) {
        m_breath = new FrameDriver(m_owner, 30, FrameDriver::ReduceMotion::Stops, [this](double now) {
            m_phase = now;
            m_owner->update();
        });
    }
    m_breath->setWanted(breathing);
}

double SymbolMotion::breath() const
{
    if (!m_breath || !m_breath->isRunning())
        return 1.0;
    // The cosine swings around 0.675: phase 0 gives 1, 0.6 s gives 0.35, and 1.2 s is back at 1.
    return 0.675 + 0.325 * std::cos(2 * M_PI * std::fmod(m_phase, kBreathSeconds) / kBreathSeconds);
}

void SymbolMotion::draw(QPainter& painter, const QRectF& box, const QColor& ink, double pixels) const
{
    // Without an earlier symbol there is nothing to fade from, so the first one appears at full
    // size. Halfway through a change both are drawn at 0.85 of the size and half the opacity.
    if (m_replace && m_replace->isAnimating() && !m_previous.isEmpty()) {
        const double p = m_replace->value();
        const qreal opacity = painter.opacity();
        painter.setOpacity(opacity * (1 - p));
        Symbols::draw(painter, box, m_previous, ink, pixels * (1 - 0.3 * p));
        painter.setOpacity(opacity * p);
        Symbols::draw(painter, box, m_symbol, ink, pixels * (0.7 + 0.3 * p));
        painter.setOpacity(opacity);
        return;
    }
    Symbols::draw(painter, box, m_symbol, ink, pixels);
}
