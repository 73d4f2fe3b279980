#pragma once

#include "model/Spring.h"
#include "tiles/FolderGlyph.h"

#include <QObject>
#include <functional>
#include <optional>

class FrameDriver;
class QWidget;

// One number of a view moving to its target on a spring (a fade, a scale), read at any moment
// of the motion clock. Frames run only while it moves and its view is visible; with reduced
// motion, or without a spring, it jumps. `changed` runs on every frame and on every jump.
class SpringTrack : public QObject {
    Q_OBJECT
public:
    SpringTrack(QWidget* owner, qreal initial, std::function<void()> changed);

    qreal value() const;
    qreal target() const { return m_value.to; }
    void animateTo(qreal target, const std::optional<Spring>& spring);
    bool isMoving() const { return m_value.running; }

private:
    void frame(double now);

    SpringValue m_value;
    FrameDriver* m_driver;
    std::function<void()> m_changed;
};
