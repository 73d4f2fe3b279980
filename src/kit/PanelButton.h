#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

class QPainter;

// A capsule button with an optional symbol before its title: "glass" (a translucent plate with a
// hairline edge), "card glass" (a touch of the text colour under a lit rim, for a near-opaque
// card, where the plain glass would not show) or "prominent" (filled with the accent colour,
// white title), regular or large. In a window of standard widgets (the settings) it takes the
// looks of a form: "form" (a rounded bezel with room round its title, its title in red when
// destructive), "form default" (the bezel filled with the accent colour, for a dialog's default
// answer) and "tab" (a symbol over a small title, on a soft plate while checked). These follow
// the window's own palette, take the keyboard focus and keep the standard arrow pointer.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Glass, CardGlass, Prominent, Form, FormDefault, Tab };

    PanelButton(const QString& title, Look look, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setLarge(bool large);
    // The capsule's height: 28 by default, 34 when large.
    void setHeight(qreal height);
    // A glass button whose action cannot be taken back: its title in red.
    void setDestructive(bool destructive);
    bool isDestructive() const { return m_destructive; }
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
    bool isFormLook() const { return m_look == Look::Form || m_look == Look::FormDefault; }
    QSize formSizeHint() const;
    QSize tabSizeHint() const;
    void paintForm(QPainter& painter);
    void paintTab(QPainter& painter);
    // The colour of a form button's title: its palette's text, red when destructive, white on
    // the accent; dimmed when disabled, yet still read at 4:1 against the bezel.
    QColor formInk() const;

    Look m_look;
    QString m_symbol;
    bool m_large = false;
    qreal m_height = 0; // 0: as regular or large say
    bool m_destructive = false;
    qreal m_labelPadding = 0;
    qreal m_titlePixels = 13;
    QFont::Weight m_weight = QFont::Medium;
    bool m_hovered = false;
};
