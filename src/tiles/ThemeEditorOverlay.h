#pragma once

#include "library/Theme.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AppModel;
class PoseEffect;
class QAbstractButton;
class AnimatedValue;
class LockTitle;
class QLineEdit;
class ToggleSwitch;

// Edits one theme in place over the panel: its name, tint, symbol and lock, and offers to delete
// it. Tint, symbol and lock go to the library at once (and come back through the store, so the
// badge, the swatch ring, the highlighted cell and the switch follow); the typed name is applied
// only by commit() — Done, Return or a click on the dimmed backdrop. The editor closes by
// clearing AppModel::editingThemeID; the host then takes it away (playExit()).
//
// The overlay fills the area it is given (the panel). Behind its card it shows the panel's
// content blurred and dimmed, from one snapshot the host takes when the editor opens
// (setBackdrop()): the content cannot change while the editor covers it, so it is never blurred
// live. Where the snapshot is not opaque, whatever lies under the overlay shows through, so the
// host keeps the content it captured from showing there while the editor is open.
class ThemeEditorOverlay : public QWidget {
    Q_OBJECT
public:
    ThemeEditorOverlay(AppModel* model, const Theme& theme, QWidget* parent = nullptr);
    ~ThemeEditorOverlay() override;

    // The 30 symbols offered, in grid order.
    static const QStringList& symbols();

    const Theme& theme() const { return m_theme; }
    // The current value of the theme; the overlay also follows the store on its own.
    void setTheme(const Theme& theme);

    // The panel's content behind the editor, as captured once by the host (device pixels, with
    // its pixel ratio). It is blurred once here; an empty image leaves only the dimming.
    void setBackdrop(const QImage& snapshot);
    // The blurred and dimmed picture drawn behind the card, at the overlay's size.
    QPixmap backdrop() const;

    // Applies the typed name (blank or unchanged names are ignored by the model), closes the
    // editor and gives the keyboard back to the search field.
    void commit();
    // Closes without applying the typed name (Escape): tint, symbol and lock stay as chosen.
    void cancel();
    void chooseTint(ThemeTint tint);
    void chooseSymbol(const QString& symbol);
    void setLocked(bool locked);
    // Closes the editor and deletes the theme at once; its folders go back to the inbox.
    void deleteTheme();

    // The entrance and the exit: the dimmed backdrop fades, the card fades and grows from 0.92
    // about its centre, on the editing spring. With reduced motion
    // both only fade. During the exit the overlay takes no input; exitFinished() then tells the
    // host to delete it.
    void playEntrance();
    void playExit();
    // 0 away … 1 fully shown (the spring may pass 1 briefly).
    double presentation() const;
    static constexpr double kHiddenScale = 0.92;

    // Parts, for tests and the gallery.
    QLineEdit* nameField() const { return m_nameField; }
    QWidget* card() const;
    QRectF cardRect() const; // where the card is drawn, in the overlay's coordinates
    QList<QAbstractButton*> swatches() const { return m_swatches; }
    QList<QAbstractButton*> symbolCells() const { return m_cells; }
    ToggleSwitch* lockSwitch() const { return m_lock; }
    QAbstractButton* deleteButton() const { return m_delete; }
    QAbstractButton* doneButton() const { return m_done; }


signals:
    void exitFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Card;
    class Caption;
    PoseEffect* makeMotion();

    void buildCard();
    void themeChanged(const Theme& previous);
    void refreshFromStore();
    void placeCard();
    void motionFinished();
    void rebuildBackdrop();
    void ensureBackdrop() const;

    QPointer<AppModel> m_model;
    Theme m_theme;
    Card* m_card = nullptr;
    QLineEdit* m_nameField = nullptr;
    QList<QAbstractButton*> m_swatches;
    QList<QAbstractButton*> m_cells;
    LockTitle* m_lockTitle = nullptr;
    ToggleSwitch* m_lock = nullptr;
    QAbstractButton* m_delete = nullptr;
    QAbstractButton* m_done = nullptr;

    QImage m_snapshot;
    // At the overlay's size and pixel ratio, dimming included; made when first needed.
    mutable QPixmap m_backdrop;
    mutable bool m_backdropStale = false;
    bool m_pressedOnBackdrop = false;
    bool m_nameTaken = false;
    bool m_closed = false; // the editor was closed: nothing reaches the library any more

    // Entrance and exit.
    AnimatedValue* m_presentation = nullptr;
    QPointer<PoseEffect> m_motion;
    bool m_leaving = false;
    bool m_leavingUnseen = false; // a hidden overlay's exit, announced by playExit itself
};
