#pragma once

#include <QColor>
#include <QWidget>

class AnimatedValue;

// A one-shot burst of ten little sparkles flying out from the centre and fading, over 0.9 s,
// when the view first comes on screen. Each new instance bursts once; it never resets. Place it
// centred on what it celebrates (it is 2 × (46 + 8) pt square); it takes no pointer events.
class SparkleBurst : public QWidget {
    Q_OBJECT
public:
    explicit SparkleBurst(const QColor& tint = QColor(), QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    bool hasBurst() const { return m_burst; }
    // 0 before the burst, 1 when over; eased.
    qreal progress() const;
    // Pins the burst's progress without animating: for screenshots and tests.
    void setProgress(qreal progress);
    bool isAnimating() const;

    struct Sparkle {
        QPointF offset; // from the centre, at full progress
        qreal pointSize;
        bool bold;
        bool white;
    };
    static Sparkle sparkle(int n);
    static constexpr int kCount = 10;
    static constexpr int kSide = 2 * (46 + 8);

    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    bool m_burst = false;
    AnimatedValue* m_progress;
};
