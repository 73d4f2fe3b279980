#pragma once

#include <QPixmap>
#include <QWidget>

class AnimatedValue;

// The panel's answer to folders dragged in from another program: a dashed accent outline just
// inside the panel's edge and, low in the middle, "Drop to add" on a tinted glass capsule. It
// lies over the whole panel, lets every pointer event and drag through, and fades in and out
// (setShown).
class DropHighlight : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kInset = 6;
    static constexpr qreal kCornerRadius = 24;
    static constexpr qreal kBottomOffset = 54;

    explicit DropHighlight(QWidget* parent = nullptr);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    // 0 gone … 1 fully shown.
    qreal presence() const;
    QString text() const;
    // Where the capsule is drawn, in this widget's coordinates.
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_shown = false;
    AnimatedValue* m_presence;
};
