#pragma once

#include <QDialog>
#include <QString>

// The About window: the program's symbol, its name, its version and the credits.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    static QString credits();
};
