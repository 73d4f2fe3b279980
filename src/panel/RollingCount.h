#pragma once

#include <QColor>
#include <QWidget>

class AnimatedValue;

// A count that rolls when it changes: the characters that differ roll up, the old ones out at
// the top and the new ones in from below, while the rest stays put. Right-aligned.
class RollingCount : public QWidget {
    Q_OBJECT
public:
    explicit RollingCount(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // Rolls on its own spring when `animated` and a text was shown before.
    void setText(const QString& text, bool animated);
    bool isRolling() const;
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_previous;
    QColor m_color;
    AnimatedValue* m_roll;
};
