#pragma once

#include <QLinearGradient>
#include <QWidget>

class FrameDriver;

// Text filled with the intelligence palette twice over (14 colours), in a gradient twice as wide
// as the text that slides leftwards once every 4 s. It redraws at most 30 times a second while
// animating and visible; otherwise it shows the gradient as it stands. The font is the widget's.
class IntelligenceText : public QWidget {
    Q_OBJECT
public:
    explicit IntelligenceText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setAnimating(bool animating);
    bool isAnimating() const;
    void setAlignment(Qt::Alignment alignment);

    // The sliding fill over `box` at time t: usable for any shape drawn with the same look.
    static QLinearGradient gradient(const QRectF& box, double t);
    // The gradient's phase at time t, 0 to 1 every 4 s.
    static double phase(double t);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    bool m_animating = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    FrameDriver* m_driver;
};
