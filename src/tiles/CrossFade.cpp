#include "tiles/CrossFade.h"

#include "kit/AnimatedValue.h"
#include "kit/Motion.h"

#include <QWidget>

CrossFade::CrossFade(QWidget* owner, std::function<void()> repaint)
    : QObject(owner)
    , m_amount(new AnimatedValue(owner, 1, std::move(repaint)))
{
    // Ours, not the owner's: the fade goes with the object that reads it.
    m_amount->setParent(this);
    m_amount->setMovesWhenMotionReduced(true);
}

void CrossFade::start()
{
    m_amount->launch(0, 1, AnimatedValue::Timing { kDurationMs / 1000.0, Easing::easeInOut() });
}

qreal CrossFade::oldOpacity() const
{
    return 1 - m_amount->value();
}
