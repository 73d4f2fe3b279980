#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QWidget>
#include <vector>

class AnimatedValue;
class FrameDriver;

// A glowing rainbow outline that slowly turns (110° a second) around the edge of its rectangle:
// three strokes inside a continuous rounded rectangle, a wide soft one, a narrower soft one and a
// sharp hairline. Lay it over the view it frames; it takes no pointer events and no focus.
//
// The blurred strokes are rendered once per size as a mask, with each pixel's angle around the
// centre; a frame only looks the turned palette up for the pixels of the edge band, so it costs a
// fraction of a millisecond. It redraws at most 60 times a second, only while active, visible and
// motion is not reduced; turning it on or off fades it over 0.5 s.
class IntelligenceGlow : public QWidget {
    Q_OBJECT
public:
    explicit IntelligenceGlow(QWidget* parent = nullptr);
    ~IntelligenceGlow() override;

    // The seven colours of the intelligence effects, the last repeating the first.
    static const QList<QColor>& palette();
    // The palette laid evenly along the line from `from` to `to`.
    static QLinearGradient paletteGradient(const QPointF& from, const QPointF& to);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // The glow's current opacity (0 when off, 1 when on, between while fading).
    qreal glowOpacity() const;
    // Skips the fade: for screenshots and tests.
    void finishFade();
    bool isAnimating() const;

    // The colour of the turning gradient at `angle` (degrees clockwise from the right) at time t.
    static QColor colorAt(qreal angleDegrees, double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Field {
        QSize pixels;
        qreal dpr = 0;
        qreal radius = -1;
        int band = 0; // device pixels from each edge that can hold any glow
        std::vector<quint32> offsets; // pixel index into the frame
        std::vector<quint16> angles; // 0..kSteps-1, clockwise from the right
        std::vector<quint8> alphas;
        QImage frame;
        double renderedAt = -1;
    };

    void ensureField(qreal dpr);
    void renderFrame(double t);
    QRegion bandRegion() const;
    void frameTick();

    bool m_active = false;
    qreal m_cornerRadius = 0;
    AnimatedValue* m_fade;
    FrameDriver* m_driver;
    Field m_field;
};
