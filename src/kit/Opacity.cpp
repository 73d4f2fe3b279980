/*
 * Fades a widget by adding, updating or removing its opacity effect; the effect itself is the only
 * state, so `of` reads back what `apply` set.
 */
#include "kit/Opacity.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <algorithm>

namespace Opacity {

void apply(QWidget* widget, qreal opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 0.999) {
        // The widget owns its effect, and setting null deletes it.
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

qreal of(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace Opacity
