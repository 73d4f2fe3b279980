#pragma once

#include "model/Spring.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

class AnimatedValue;

namespace ViewTransitions {

// How a view looks at the far end of its entrance or exit, relative to itself at rest.
struct Pose {
    qreal opacity = 0;
    qreal scale = 1; // about the centre
    QPointF offset; // points
    QPointF sizeOffset; // in the view's own widths and heights, added to the offset
};

// What an entrance or exit becomes when motion is reduced: nothing (the view is simply there or
// gone), or a fade in place (the pose's opacity only, on the plain fade spring).
enum class WhenReduced { Instant, Fades };

// Whether a change to `widget` would be seen moving: it is on screen and motion is not reduced.
bool canAnimate(const QWidget* widget);

// Brings `widget` in from `from` to itself on `spring`, setting off after `delay` seconds (it
// stays at `from` meanwhile), drawn from one picture through a short-lived effect that goes once
// it is in place. Does nothing (the widget is simply there) when the change cannot be seen, or
// while the widget already carries an effect.
void enter(QWidget* widget, const Pose& from, const Spring& spring, WhenReduced reduced = WhenReduced::Instant,
    double delay = 0);
// Whether `widget` is still coming in.
bool isEntering(const QWidget* widget);

// Leaves a picture of `widget` where it stands and takes it to `to` on `spring`, then drops it.
// The caller hides or deletes the widget itself right after: what leaves no longer takes clicks.
// The picture is transparent for the mouse and goes at once if its parent is hidden. It is laid
// in the widget's parent, or in `layer` (an ancestor of the widget) where the widget stands, for
// the caller to stack. Returns the picture, none when the change cannot be seen.
QWidget* leave(QWidget* widget, const Pose& to, const Spring& spring, WhenReduced reduced = WhenReduced::Instant,
    QWidget* layer = nullptr);
// The pictures of views leaving inside `parent` (for tests).
int leavingCount(const QWidget* parent);

} // namespace ViewTransitions

// Moves a container's children from where they stood to where its layout puts them, on a spring,
// so that tiles glide to their new places when the list they show changes.
//
//     glide.capture();
//     ... change the layout's items ...
//     layout->activate();
//     glide.glide(spring);
class LayoutGlide : public QObject {
    Q_OBJECT
public:
    explicit LayoutGlide(QWidget* container);

    // Remembers where every child stands now; call before the layout changes.
    void capture();
    // Each captured child the layout moved starts again from its old place. Without a spring,
    // or when the container cannot be seen moving, the children stay where the layout put them.
    void glide(std::optional<Spring> spring);
    bool isGliding() const;

signals:
    // Children moved on this frame; `area` covers where they were and where they are now.
    void moved(const QRegion& area);

private:
    struct Item {
        QPointer<QWidget> widget;
        QPoint target;
        QPointF from;
        QPoint placed;
    };
    void frame(qreal progress);
    void stop();

    QWidget* m_container;
    QHash<QWidget*, QPoint> m_captured;
    QList<Item> m_items;
    // 0 … 1 from where the children stood to their places.
    AnimatedValue* m_progress;
    bool m_restarting = false;
};
