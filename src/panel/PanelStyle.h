#pragma once

#include "insights/ContentKind.h"
#include "library/Theme.h"
#include "tiles/Appearance.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

// What the panel's rows, banners and first-run views share: fonts in logical pixels, the
// colours of text levels, cuts counted in user-perceived characters, and the two button looks.
namespace PanelStyle {

// The widget's family at `pixels` logical pixels and the given weight.
QFont font(const QFont& base, qreal pixels, QFont::Weight weight = QFont::Normal);

QColor primary();
QColor secondary();
QColor tertiary();
QColor accent();

// User-perceived characters (grapheme clusters).
int graphemeCount(const QString& text);
QString firstGraphemes(const QString& text, int count);
QString lastGraphemes(const QString& text, int count);

// The folder glyph without contents (one blank sheet), its flap falling open as `openness` goes
// to 1, in `tint` with its saturation scaled by `saturation`; `box` is fitted at 1.2:1.
void paintFolder(QPainter& painter, const QRectF& box, const QColor& tint, qreal openness = 0, qreal saturation = 1);

// A colour with its saturation scaled by `factor` (0 grey, 1 unchanged).
QColor saturated(const QColor& color, qreal factor);

} // namespace PanelStyle

// A capsule button with an optional symbol before its title: "glass" (a translucent plate with a
// hairline edge) or "prominent" (filled with the accent colour, white title), regular or large.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Glass, Prominent };

    PanelButton(const QString& title, Look look, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setLarge(bool large);
    // Extra room left and right of the label.
    void setLabelPadding(qreal padding);
    void setTitlePixels(qreal pixels, QFont::Weight weight);
    Look look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont titleFont() const;

    Look m_look;
    QString m_symbol;
    bool m_large = false;
    qreal m_labelPadding = 0;
    qreal m_titlePixels = 13;
    QFont::Weight m_weight = QFont::Medium;
    bool m_hovered = false;
};

namespace PanelStyle {
// The faint white plates and hairlines of the panel, given by their opacity over the dark
// glass; over the light glass the same plate needs more white, and a hairline turns dark.
QColor plate(qreal darkOpacity);
QColor hairline(qreal darkOpacity);
} // namespace PanelStyle
