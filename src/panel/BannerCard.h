#pragma once

#include "kit/TypeScale.h"

#include <QFont>
#include <QWidget>

class QLabel;

// The card behind the two banners: a faint plate with a hairline in the intelligence colours.
class BannerCard : public QWidget {
    Q_OBJECT
public:
    BannerCard(qreal strokeOpacity, QWidget* parent = nullptr);

    static constexpr qreal kRadius = 18;

    // A banner comes in from the top edge, fading in, and leaves the same way, on the spring of
    // the change (or the banners' own). For the panel, which shows and hides the banners.
    static void enterFromTop(QWidget* banner);
    static void leaveToTop(QWidget* banner);

protected:
    void paintEvent(QPaintEvent* event) override;

    // A plain-text label in the banners' type.
    static QLabel* plainLabel(TextStyle style, QWidget* parent);

private:
    qreal m_strokeOpacity;
};
