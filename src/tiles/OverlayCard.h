#pragma once

#include <QMargins>
#include <QWidget>

#include "kit/Glass.h"
#include "tiles/Shadows.h"

// The card of a floating overlay (the theme editor): the sheet of glass (Glass::sheet: a
// continuous rounded rectangle filled with the window colour, nearly opaque, a soft white sheen
// over its upper half, a hairline border over the content) on a deep soft shadow. The widget
// reserves room around the card for the shadow (shadowMargins()); its contents margins keep
// children inside the card, and cardRect() is where the card is. Children near the corners
// should keep ~8 pt clear of them.
class OverlayCard : public QWidget {
    Q_OBJECT
public:
    explicit OverlayCard(QWidget* parent = nullptr);

    QRectF cardRect() const;
    static QMargins shadowMargins();
    static ShadowStyle shadow();
    static constexpr qreal kRadius = Glass::kSheetRadius;

    // Paints the card's back (shadow, fill, sheen) and its front (the border) for `card` in the
    // current appearance: for views that draw the chrome themselves.
    static void paintBack(QPainter& painter, const QRectF& card, bool dark);
    static void paintBorder(QPainter& painter, const QRectF& card, bool dark);

    // The size of the card plus the shadow room.
    QSize sizeForCard(const QSize& card) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Border;
    Border* m_border = nullptr;
};
