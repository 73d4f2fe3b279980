#pragma once

#include "kit/CachedPicture.h"
#include "kit/PanelButton.h"
#include "model/AppModel.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <array>

class PanelKeyboard;
class QMenu;

// The bar at the top of the panel: the search capsule (icon, field, clear button), the sort,
// add and pin buttons and the settings menu. The field holds the keyboard focus whenever the
// panel is shown or the model asks for it, and its focus is mirrored into the model.
class PanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeader(AppModel* model, QWidget* parent = nullptr);
    ~PanelHeader() override;

    QLineEdit* searchField() const { return m_field; }
    PanelKeyboard* keyboard() const { return m_keyboard; }
    // The round glass buttons and the settings menu's (PanelButton::Look::Circle).
    PanelButton* sortButton() const { return m_sort; }
    PanelButton* addButton() const { return m_add; }
    PanelButton* pinButton() const { return m_pin; }
    PanelButton* settingsMenu() const { return m_settings; }
    PanelButton* clearButton() const { return m_clear; }

    // The field's placeholder for the intelligence service's status.
    QString searchPrompt() const;
    // The symbol before the field: sparkles while the model searches, else the magnifying glass.
    QString searchSymbol() const;
    // The settings menu's items, top to bottom, with the shortcut each shows ("" for none).
    void fillSettingsMenu(QMenu& menu) const;

    static constexpr int kHeight = 44;
    // The side of a round button, as tall as the capsule.
    static constexpr int kButtonSize = 44;
    static constexpr int kSpacing = 10;
    // The margin round the row, where the glass shapes' shadows fall.
    static constexpr int kShadowRoom = 8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void syncQuery();
    void takeFocus();
    void mirrorFocus();
    QRect capsuleRect() const;
    // The glass under `rect` (the capsule or a round button), raised on its shadow; tinted while on.
    void paintGlass(QPainter& painter, const QRect& rect, bool on, CachedPicture& picture);

    QPointer<AppModel> m_model;
    QWidget* m_capsule;
    class SearchIcon;
    SearchIcon* m_icon;
    QLineEdit* m_field;
    PanelButton* m_clear;
    PanelButton* m_sort;
    PanelButton* m_add;
    PanelButton* m_pin;
    PanelButton* m_settings;
    PanelKeyboard* m_keyboard;
    bool m_shownOnce = false;
    CachedPicture m_capsuleGlass;
    std::array<CachedPicture, 4> m_buttonGlass; // the sort, add, pin and settings buttons'
};
