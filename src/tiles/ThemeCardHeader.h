#pragma once

#include "model/Springs.h"
#include "tiles/ThemeCardView.h"

#include <QPixmap>
#include <QWidget>
#include <optional>

class AnimatedValue;
class QAbstractButton;
class QLabel;

// The card's header: badge, name (or the name field), count, lock, "New" and the edit button,
// drawn from one cached picture per state. It is the card's drag handle.
class ThemeCardView::Header : public QWidget {
public:
    explicit Header(ThemeCardView* card);

    // Brings the cross-fade of the name and its field to the card's state. `leavingField` is
    // the picture of the field that just closed, fading out where it stood.
    void followRenaming(const QPixmap& leavingField = {}, const QRectF& fieldRect = {});

    // How far renaming is in: 0 the name, 1 the field.
    qreal renameAmount() const;
    qreal hoverAmount() const;

    void followFieldOpacity();

    // Brings the lock mark, the "New" badge and the count to the card's state. Inside a change's
    // animation the marks grow in from nothing and shrink away, and a new count rolls in over
    // the old one; otherwise they change at once.
    void follow(std::optional<Spring> spring);

    // The edit button and the lock mark where they are drawn, for assistive technology.
    void placeMarks();

    void invalidate();
    void setHovering(bool hovering, bool animated);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QFont nameFont() const;

    struct Parts {
        QRectF badge;
        QRectF name; // the text's own box
        QString shownName;
        QRectF count;
        QString countText;
        QRectF lock;
        QRectF badgeNew;
        // How far the lock mark and "New" are in: 0 … 1.
        qreal lockAmount = 0;
        qreal newAmount = 0;
        QRectF edit;
        QRectF field; // where the name field goes while renaming
    };

    Parts parts() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Appearing;

    // The count; a new number rolls up into place over the old one as that one leaves upwards.
    void paintCount(QPainter& p, const Parts& parts, bool dark);
    void paintHeader(QPainter& p, bool dark);

    ThemeCardView* m_card;
    QPixmap m_picture;
    bool m_valid = false;
    bool m_dark = false;
    AnimatedValue* m_hoverAmount;
    bool m_pressed = false;
    QPointF m_pressPoint;
    AnimatedValue* m_lockAmount;
    AnimatedValue* m_newAmount;
    AnimatedValue* m_countChange;
    AnimatedValue* m_renameAmount;
    QPixmap m_leavingField;
    QRectF m_leavingFieldRect;
    bool m_following = false;
    QString m_count;
    QString m_leavingCount;
    QAbstractButton* m_editMark;
    QLabel* m_lockMark;
};
