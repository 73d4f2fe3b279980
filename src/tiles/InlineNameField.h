#pragma once

#include <QLineEdit>

// A name typed in place of its label (a folder's on its tile, a theme's in its card's header):
// a frameless line edit on a rounded box of the window's background, seen through. Return
// commits (returnPressed), Escape cancels. From begin() until it hides or the keyboard leaves
// it, the field watches every press in the application: one outside it and its slack
// (pressedOutside) lets the keyboard go, where nothing else may take it. What a press outside
// and a lost keyboard focus mean is the owner's choice. The box and the text follow the
// appearance each time the field begins.
class InlineNameField : public QLineEdit {
    Q_OBJECT
public:
    struct Look {
        // Corner radius of the box.
        int cornerRadius = 6;
        // Opacity of the window background that fills the box.
        double fillOpacity = 0.6;
        // Space above and below the text inside the box.
        int verticalPadding = 0;
        // Space left and right of the text inside the box.
        int horizontalPadding = 6;
    };

    InlineNameField(const QString& placeholder, const QFont& font, const Look& look, QWidget* parent);

    ~InlineNameField() override;

    // Shows `text` all selected, in the colours of the current appearance, and starts watching
    // presses.
    void begin(const QString& text);
    void stopWatchingPresses();
    bool watchesPresses() const { return m_watchesPresses; }
    // How far beside the field (left and right) and above or below it a press still counts as
    // on it; none by default.
    void setPressSlack(qreal beside, qreal above);
    // Whether a press at this global position counts as on the field.
    bool isNear(const QPointF& globalPosition) const;
    // The fill of the box in the current appearance.
    QColor fill() const;

    // Fields where a name is typed (these, and the theme editor's): no spread opens over them
    // while they have the keyboard.
    static void markAsNameField(QWidget* field);
    static bool nameFieldHasKeyboard();

signals:
    // Escape: the typed text is to be dropped.
    void cancelled();
    // A press outside the field and its slack, on its way to where it lands: sent before the
    // press does anything else, and before the field lets the keyboard go.
    void pressedOutside();
    // The keyboard went elsewhere, not to the field's own context menu.
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();
    void watchPresses(bool watch);

    Look m_look;
    qreal m_slackBeside = 0;
    qreal m_slackAbove = 0;
    bool m_watchesPresses = false;
};
