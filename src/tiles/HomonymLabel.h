#pragma once

#include "kit/TypeScale.h"
#include "library/Homonym.h"

#include <QWidget>

// Tells apart folders whose names collide: the distinguishing part in a pill, then the rest of
// the path when there is room (and a rest), else the pill alone, shrinking at its start if it
// must.
class HomonymLabel : public QWidget {
    Q_OBJECT
public:
    enum class Form { PillAndRest, Pill, ShrunkPill };

    explicit HomonymLabel(const Homonym& homonym = {}, QWidget* parent = nullptr);

    Homonym homonym() const { return m_homonym; }
    void setHomonym(const Homonym& homonym);

    // The first form that fits `width`.
    static Form form(const Homonym& homonym, const QFont& baseFont, qreal width);
    // How much of `width` that form takes, and the label's height: for views that centre it.
    static qreal shownWidth(const Homonym& homonym, const QFont& baseFont, qreal width);
    static qreal height(const Homonym& homonym, const QFont& baseFont);
    // Paints the form that fits `box`, from its left edge, on one row.
    static void paint(QPainter& painter, const QRectF& box, const Homonym& homonym, const QFont& baseFont);
    // The rest of the path; the pill in its own style, the same size.
    static constexpr TextStyle kRestStyle = TypeScale::footnote;
    static constexpr qreal kSize = kRestStyle.pixels;
    static constexpr qreal kSpacing = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Homonym m_homonym;
};
