#pragma once

#include "kit/CachedPicture.h"
#include "kit/SymbolMotion.h"
#include "kit/TypeScale.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <functional>

class AnimatedValue;
class QMenu;

// The one button of the views. Its look says how it is drawn, how large it is and what part of
// it takes the pointer; each look is drawn in one place (`PanelButton_Looks.cpp`). What the
// button does is the same for every look: it never takes the keyboard focus, shows the pointing
// hand, and answers hover and press.
//
// Capsules, a title with an optional symbol before it, regular or large:
// - Glass: a translucent plate with a hairline edge.
// - CardGlass: a touch of the text colour under a lit rim, for a near-opaque card, where the plain
//   glass would not show.
// - Prominent: filled with the accent colour, white title.
// - Tinted: a thin wash of the accent colour, symbol and title in it (the footer's update badge).
// Symbols alone:
// - Symbol: a bare symbol in its ink, darker while pressed.
// - Circle: a symbol in a circle 44 across, on glass its owner draws behind it (the panel header's
//   buttons); hover and press wash the circle, and the symbol takes the accent colour while on.
// - Close: a small close mark on a faint round plate while the pointer is over it.
// - Clear: a faint filled symbol, darker while pressed (the search field's clear button).
// Outlines:
// - Dashed: a dashed rounded outline around a symbol and title, which grows taller while a drop is
//   expected (setDropTarget), and takes the accent colour and swells a little under one
//   (setTargeted).
// In a window of standard widgets (the settings), looks that follow the window's own palette,
// take the keyboard focus and keep the standard arrow pointer:
// - Form: a rounded bezel with room round its title, its title in red when destructive.
// - FormDefault: the bezel filled with the accent colour, for a dialog's default answer.
// - Tab: a symbol over a small title, on a soft plate while checked.
//
// A new look is a name here and a case in each of `PanelButton_Looks.cpp`'s functions.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Glass, CardGlass, Prominent, Tinted, Symbol, Circle, Close, Clear, Dashed, Form, FormDefault, Tab };
    // The ink of a bare symbol (Look::Symbol).
    enum class Ink { Primary, Secondary, Tertiary, Accent };

    PanelButton(const QString& title, Look look, QWidget* parent = nullptr);
    ~PanelButton() override;

    Look look() const { return m_look; }

    // The tool tip and the name assistive technology reads, together.
    void setHelp(const QString& help);

    // The symbol, before the title or alone. A new symbol cross-fades with the old one while the
    // button is seen.
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol.symbol(); }
    // The symbol's size where the look does not take it from the title.
    void setSymbolPixels(qreal pixels);
    void setInk(Ink ink);

    void setTitleStyle(TextStyle style);
    void setLarge(bool large);
    // A capsule's height: 28 by default, 34 when large.
    void setHeight(qreal height);
    // A glass button whose action cannot be taken back: its title in red.
    void setDestructive(bool destructive);
    bool isDestructive() const { return m_destructive; }
    // Extra room left and right of a capsule's label.
    void setLabelPadding(qreal padding);

    // On: the symbol in the accent colour (a mode the button switched on, like pinning).
    bool isOn() const { return m_on; }
    void setOn(bool on);
    // Busy: the symbol bounces as the state changes and breathes all along while busy.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    // Comes and goes with a scale and a fade, on the spring of a small control; at once when
    // `animated` is false. Shown at first.
    void setShown(bool shown, bool animated);
    bool isShown() const { return m_shown; }
    // 0 gone … 1 shown, as drawn now.
    qreal presence() const;

    // A button that opens a menu under itself, its right edge on the button's, built afresh by
    // `content` on each click so its items always show the model as it is.
    void setMenu(std::function<void(QMenu&)> content);
    // The menu as it would open now (for tests and pictures); the caller owns it.
    QMenu* makeMenu(QWidget* parent = nullptr) const;

    // A place to let dragged things go: taller while a drop is expected, highlighted and a
    // little larger while one is over it.
    bool isDropTarget() const { return m_dropTarget; }
    void setDropTarget(bool dropTarget);
    bool isTargeted() const { return m_targeted; }
    void setTargeted(bool targeted);
    // The scale the button is drawn at now (1, or on its way to its targeted scale).
    qreal currentScale() const;
    // Targeted or under the pointer.
    bool isHighlighted() const { return m_targeted || m_hovered; }
    // The dashed outline's colour for the present state.
    QColor outlineColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The button's state changed in a way its owner may draw (on, enabled).
    void lookChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The looks, in PanelButton_Looks.cpp.
    QSize lookSize() const;
    QSize lookMinimumSize() const;
    bool lookHit(const QPoint& pos) const;
    void paintLook(QPainter& painter);
    void paintCapsule(QPainter& painter);
    void paintTinted(QPainter& painter);
    void paintSymbol(QPainter& painter);
    void paintCircle(QPainter& painter);
    void paintClose(QPainter& painter);
    void paintClear(QPainter& painter);
    void paintDashed(QPainter& painter);
    bool isFormLook() const { return m_look == Look::Form || m_look == Look::FormDefault; }
    QSize formSizeHint() const;
    QSize tabSizeHint() const;
    void paintForm(QPainter& painter);
    void paintTab(QPainter& painter);
    // The colour of a form button's title: its palette's text, red when destructive, white on
    // the accent; dimmed when disabled, yet still read at 4:1 against the bezel.
    QColor formInk() const;

    QFont titleFont() const;
    QColor inkColor() const;
    bool hasSymbol() const { return !m_symbol.symbol().isEmpty(); }
    void popUpMenu();

    Look m_look;
    SymbolMotion m_symbol { this };
    qreal m_symbolPixels = 16;
    Ink m_ink = Ink::Primary;
    TextStyle m_titleStyle = TypeScale::bodyMedium;
    bool m_large = false;
    qreal m_height = 0; // 0: as regular or large say
    bool m_destructive = false;
    qreal m_labelPadding = 0;
    bool m_hovered = false;
    bool m_on = false;
    bool m_busy = false;
    bool m_shown = true;
    bool m_dropTarget = false;
    bool m_targeted = false;
    // Made when first needed: most buttons never move.
    AnimatedValue* m_bounce = nullptr;
    AnimatedValue* m_presence = nullptr;
    AnimatedValue* m_scale = nullptr;
    std::function<void(QMenu&)> m_menuContent;
    CachedPicture m_outline;
};
