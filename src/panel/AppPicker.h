#pragma once

#include "panel/AlternateApps.h"

#include <QComboBox>
#include <QList>

// The choice of the application that opens folders on Alt+Click and Alt+Return: the known
// applications that are installed, each with its icon, and "Other App…", which lets the
// person pick any application's desktop entry. The list is rebuilt each time the picker
// comes on screen and after "Other App…".
class AppPicker : public QComboBox {
    Q_OBJECT
public:
    // The tag of the "Other App…" item.
    static inline const QString otherTag = QStringLiteral("__other__");

    explicit AppPicker(QWidget* parent = nullptr);

    // The row title: "Alt+Click and Alt+Return open in".
    static QString title();

    // The application shown (the setting); setting it changes only what is shown.
    const QString& bundleID() const { return m_bundleID; }
    void setBundleID(const QString& id);

    void refreshChoices();

    // Lets the person pick a desktop entry in a file dialog; an entry that is installed
    // becomes the choice (bundleIDChosen), anything else changes nothing.
    void chooseOtherApp();

signals:
    // The person chose this application.
    void bundleIDChosen(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showSelection();
    void onActivated(int index);
    // The name of an application that is not installed is dimmed, yet read: the style's
    // placeholder colour all but vanishes on the picker's bezel.
    void applyPlaceholderColor();

    QString m_bundleID;
    QList<AlternateApps::App> m_choices;
};
