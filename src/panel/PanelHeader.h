#pragma once

#include "model/AppModel.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class AnimatedValue;
class FrameDriver;
class PanelKeyboard;
class QMenu;

// A circular glass button of the header: a symbol that bounces when the busy state changes,
// pulses while busy, cross-fades when it changes, and takes the accent colour while on. The
// glass itself is drawn by the header behind it. It never takes the keyboard focus: the search
// field keeps it.
class HeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    HeaderButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QString help() const { return m_help; }
    void setHelp(const QString& help);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    bool isOn() const { return m_on; }
    void setOn(bool on);

    static constexpr int kSize = 44;
    static constexpr qreal kSymbolSize = 16;

    QSize sizeHint() const override { return { kSize, kSize }; }

signals:
    void lookChanged();

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    QString m_previousSymbol;
    QString m_help;
    bool m_busy = false;
    bool m_on = false;
    bool m_hovered = false;
    AnimatedValue* m_bounce;
    AnimatedValue* m_replace;
    FrameDriver* m_pulse;
    double m_pulsePhase = 0;
};

// The header's circular glass menu button: a symbol that opens a menu built afresh on each
// click, so its items always show the model as it is.
class HeaderMenu : public HeaderButton {
    Q_OBJECT
public:
    HeaderMenu(
        const QString& symbol, const QString& help, std::function<void(QMenu&)> content, QWidget* parent = nullptr);

    // The menu as it would open now (for tests and pictures); the caller owns it.
    QMenu* makeMenu(QWidget* parent = nullptr) const;

private:
    void popUp();
    std::function<void(QMenu&)> m_content;
};

// The search capsule's clear button: appears and leaves with a scale and a fade.
class ClearButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClearButton(QWidget* parent = nullptr);
    // Shows or hides with the spring; without animation when `animated` is false.
    void setShown(bool shown, bool animated);
    bool isShown() const { return m_shown; }
    qreal presence() const;
    QSize sizeHint() const override { return { 20, 20 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_shown = false;
    AnimatedValue* m_presence;
};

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
    HeaderButton* sortButton() const { return m_sort; }
    HeaderButton* addButton() const { return m_add; }
    HeaderButton* pinButton() const { return m_pin; }
    HeaderMenu* settingsMenu() const { return m_settings; }
    ClearButton* clearButton() const { return m_clear; }

    // The field's placeholder for the intelligence service's status.
    QString searchPrompt() const;
    // The symbol before the field: sparkles while the model searches, else the magnifying glass.
    QString searchSymbol() const;
    // The settings menu's items, top to bottom, with the shortcut each shows ("" for none).
    void fillSettingsMenu(QMenu& menu) const;

    static constexpr int kHeight = 44;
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
    const QPixmap& glass(const QSize& size, bool capsule, bool on) const;

    QPointer<AppModel> m_model;
    QWidget* m_capsule;
    class SearchIcon;
    SearchIcon* m_icon;
    QLineEdit* m_field;
    ClearButton* m_clear;
    HeaderButton* m_sort;
    HeaderButton* m_add;
    HeaderButton* m_pin;
    HeaderMenu* m_settings;
    PanelKeyboard* m_keyboard;
    bool m_shownOnce = false;
    mutable QHash<QString, QPixmap> m_glass;
};
