#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The glass the panel and what stands on it are made of: a pane, filled lighter towards its
// top, perhaps with a sheen or a tint over it, a hairline round its edge and light along its
// upper rim. Each kind of glass is a named preset here, with all its numbers; a view picks one
// and paints it (its shadow, where it has one, the view draws first).
class Glass {
public:
    // Where the pointer is, for the glass of a button.
    enum class Pointer { Away, Over, Down };

    // How far down the panel window's glass changes (its fill and the light on its rim); below
    // it every row is the same.
    static constexpr int kWindowShadedHeight = 160;
    // The corner radius of an overlay's card.
    static constexpr qreal kSheetRadius = 28;

    // The panel window's glass: the window colour, a little lighter towards the top, a hairline
    // round it and light on its rim, its corners rounded by `radius`. See-through only over the
    // compositing manager's blur.
    static Glass window(const QColor& window, bool seeThrough, qreal radius);
    // A pane raised over the window (the header's search capsule and round buttons): pale,
    // lighter at the top, with a rim of light; `on` tints it with `accent`.
    static Glass raised(bool dark, bool on = false, const QColor& accent = {});
    // The card of an overlay (the theme editor): the window colour nearly opaque, a sheen over
    // its upper half and a fine light border, drawn over the card's content (paintBorder).
    static Glass sheet(bool dark);
    // A button's plate (PanelButton::Look::Glass): white, more of it under the pointer and
    // pressed, with a hairline.
    static Glass plate(bool dark, Pointer pointer);
    // A button's plate on a sheet (PanelButton::Look::CardGlass), where white would not show:
    // a touch of `label` under a lit rim.
    static Glass sheetPlate(bool dark, Pointer pointer, const QColor& label);

    // The pane's outline for `rect`.
    QPainterPath shape(const QRectF& rect) const;
    // The pane in `rect`: its fill, sheen and tint, hairline and rim.
    void paint(QPainter& painter, const QRectF& rect) const;
    // What lies over the pane's content (a sheet's border); nothing for the other kinds.
    void paintBorder(QPainter& painter, const QRectF& rect) const;

private:
    enum class Outline { Capsule, RoundedRect, ContinuousRoundedRect };

    // A vertical gradient from the pane's top to `pixels` plus `share` of its height below it;
    // one colour where `bottom` is invalid.
    struct Shade {
        Shade() = default;
        Shade(const QColor& colour)
            : top(colour)
        {
        }
        Shade(const QColor& top, const QColor& bottom, qreal pixels = 0, qreal share = 1)
            : top(top)
            , bottom(bottom)
            , pixels(pixels)
            , share(share)
        {
        }

        QColor top;
        QColor bottom;
        qreal pixels = 0;
        qreal share = 1;
    };
    // A line round the pane, `inset` inside its edge.
    struct Line {
        qreal width = 0;
        qreal inset = 0;
        Shade shade;
    };

    Glass(Outline outline, qreal radius, qreal inset);
    QPainterPath outline(const QRectF& pane, qreal inset) const;
    QBrush brush(const Shade& shade, const QRectF& pane) const;
    void stroke(QPainter& painter, const QRectF& pane, const Line& line) const;

    Outline m_outline;
    qreal m_radius;
    // How far inside the rect given the pane lies.
    qreal m_inset;
    Shade m_fill;
    Shade m_sheen;
    QColor m_tint;
    Line m_hairline;
    Line m_rim;
    Line m_border;
};
