#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class AnimatedValue;
class AuroraBackground;

// The foot of a scroll view, fading its content into the panel's background while more lies
// below: the background there (the window's colour and the aurora's wash, as the aurora drew it
// in this frame) is laid over the content with a gradient from clear to solid. It lies over the
// scroll view's last 36, takes no input, and is hidden while it is clear. Without an aurora it
// fades into the window's colour alone.
class BottomFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    // Moved while `parent` (the scroll view) is seen.
    BottomFade(AuroraBackground* aurora, QWidget* parent);

    void setAurora(AuroraBackground* aurora);
    // 0 … 1: how much of the fade is on.
    qreal amount() const;
    void setOn(bool on);
    // Jumps to the end of a running change (pictures, tests).
    void finish();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AuroraBackground> m_aurora;
    AnimatedValue* m_amount;
    QImage m_strip;
};
