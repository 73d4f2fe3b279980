#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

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
