#include "tiles/CrossFade.h"

#include "kit/Motion.h"

#include <QWidget>

CrossFade::CrossFade(QWidget* owner, std::function<void()> repaint)
    : QObject(owner)
{
    m_animation.setDuration(kDurationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(Easing::easeInOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [repaint] { repaint(); });
    connect(&m_animation, &QVariantAnimation::finished, this, [repaint] { repaint(); });
}

void CrossFade::start(QWidget* owner)
{
    m_animation.stop();
    if (!owner->isVisible())
        return;
    m_animation.start();
}

qreal CrossFade::oldOpacity() const
{
    return m_animation.state() == QAbstractAnimation::Running ? 1 - m_animation.currentValue().toDouble() : 0;
}
