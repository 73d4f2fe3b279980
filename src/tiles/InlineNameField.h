#pragma once

#include <QLineEdit>

// A name typed in place of its label (a folder's on its tile, a theme's in its card's header):
// a frameless line edit on a rounded box of the window's background, seen through. Return
// commits (returnPressed), Escape cancels; a press anywhere outside it (where nothing else
// may take the keyboard) lets the keyboard go; what a lost keyboard focus means is the
// owner's choice. The box and the text follow the appearance each time the field begins.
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

    // Shows `text` all selected, in the colours of the current appearance.
    void begin(const QString& text);
    // The fill of the box in the current appearance.
    QColor fill() const;

    // Fields where a name is typed (these, and the theme editor's): no spread opens over them
    // while they have the keyboard.
    static void markAsNameField(QWidget* field);
    static bool nameFieldHasKeyboard();

signals:
    // Escape: the typed text is to be dropped.
    void cancelled();
    // The keyboard went elsewhere, not to the field's own context menu.
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();
    void watchPresses(bool watch);

    Look m_look;
    bool m_watchesPresses = false;
};
