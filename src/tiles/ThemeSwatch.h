#pragma once

#include "library/Theme.h"

#include <QAbstractButton>

// A colour swatch of the theme editor: a disc in the badge's gradient, ringed while it is the
// theme's tint. The theme decides which swatch is checked, never the click.
class ThemeSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ThemeSwatch(ThemeTint tint, QWidget* parent = nullptr);
    ThemeTint tint() const { return m_tint; }

    static constexpr qreal kDiscSize = 22;
    static constexpr int kPadding = 4;

protected:
    void nextCheckState() override { }
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeTint m_tint;
};
