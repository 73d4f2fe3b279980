#pragma once

#include "kit/CachedPicture.h"

#include <QAbstractButton>

class AnimatedValue;

// "New Theme" at the end of a theme column: a dashed rounded outline around the label that a
// click turns into a new theme in that column. While folders are dragged it grows taller, a
// place to let them go; over it the outline takes the accent colour and the button swells a
// little.
class NewThemeButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kDropTargetHeight = 88;
    static constexpr qreal kCornerRadius = 24;
    static constexpr qreal kTargetedScale = 1.02;

    explicit NewThemeButton(QWidget* parent = nullptr);

    bool isDropTarget() const { return m_isDropTarget; }
    void setDropTarget(bool dropTarget);
    bool isTargeted() const { return m_isTargeted; }
    void setTargeted(bool targeted);
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);
    // Targeted or hovered.
    bool isHighlighted() const { return m_isTargeted || m_isHovering; }
    // The scale the button is drawn at now (1, or on its way to 1.02 while targeted).
    qreal currentScale() const;

    // The looks the state gives, for tests and pictures.
    qreal fillOpacity() const;
    qreal strokeWidth() const;
    QColor strokeColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool m_isDropTarget = false;
    bool m_isTargeted = false;
    bool m_isHovering = false;
    AnimatedValue* m_scale;
    CachedPicture m_outline;
};
