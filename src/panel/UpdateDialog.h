#pragma once

#include "platform/UpdateFeed.h"

#include <QDialog>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The program's update window: either a found update (its version, its notes and a
// button that opens its download page in the browser) or a short message (up to date,
// the check failed, checks are off). Nothing is downloaded or installed from here.
class UpdateDialog : public QDialog {
    Q_OBJECT

public:
    UpdateDialog(const UpdateFeed::Item& update, const QString& currentVersion, QWidget* parent = nullptr);
    UpdateDialog(const QString& heading, const QString& message, QWidget* parent = nullptr);

    const std::optional<UpdateFeed::Item>& update() const { return m_update; }
    QString heading() const;
    QString message() const;
    QString notes() const;
    // Only in the window of a found update.
    QPushButton* downloadButton() const { return m_downloadButton; }
    QPushButton* closeButton() const { return m_closeButton; }

private:
    void build(const QString& heading, const QString& message);
    void openDownloadPage();

    std::optional<UpdateFeed::Item> m_update;
    QLabel* m_heading = nullptr;
    QLabel* m_message = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
