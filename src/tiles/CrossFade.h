#pragma once

#include <QObject>
#include <functional>

class AnimatedValue;
class QWidget;

// A short 0 → 1 cross-fade from an old look to a new one (a symbol being replaced), over
// 220 ms, ease-in-out; a fade, so it runs with motion reduced too. A hidden owner shows the new
// look at once.
class CrossFade : public QObject {
    Q_OBJECT
public:
    CrossFade(QWidget* owner, std::function<void()> repaint);
    void start();
    // How much of the old look still shows: 1 at the start, 0 when done.
    qreal oldOpacity() const;

    static constexpr int kDurationMs = 220;

private:
    AnimatedValue* m_amount;
};
