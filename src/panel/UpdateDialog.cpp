/*
 * Builds the update window in one of two forms: a found update with notes and a download button,
 * or a short heading and message. Both constructors call build first, which creates the layout,
 * the two labels and the close button that they then relabel or extend. Only the update form fills
 * m_update and connects openDownloadPage, which hands the address to the browser and closes the
 * window.
 */
#include "panel/UpdateDialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

UpdateDialog::UpdateDialog(const UpdateFeed::Item& update, const QString& currentVersion, QWidget* parent)
    : QDialog(parent)
    , m_update(update)
{
    // One arg call fills both places, so a percent sequence inside the version text is not
    // replaced again.
    build(tr("A new version of Cubbyhold is available!"),
        tr("Cubbyhold %1 is now available; you have %2.").arg(update.displayVersion, currentVersion));

    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (!update.notes.isEmpty()) {
        m_notes = new QPlainTextEdit(update.notes, this);
        m_notes->setReadOnly(true);
        m_notes->setMinimumHeight(160);
        // After build the layout holds heading 0, message 1 and buttons 2, so inserting at 2 puts
        // the notes above the buttons. The link then goes to 3, or to 2 without notes.
        layout->insertWidget(2, m_notes);
    }
    if (update.releaseNotesURL.isValid()) {
        // Plain text with the address as its only link; opened by the browser.
        auto* link = new QLabel(this);
        link->setTextFormat(Qt::RichText);
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(update.releaseNotesURL.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                              tr("Release Notes").toHtmlEscaped()));
        link->setOpenExternalLinks(true);
        layout->insertWidget(m_notes ? 3 : 2, link);
    }

    m_downloadButton = m_buttons->addButton(tr("Download…"), QDialogButtonBox::AcceptRole);
    m_downloadButton->setDefault(true);
    m_closeButton->setText(tr("Later"));
    connect(m_downloadButton, &QPushButton::clicked, this, &UpdateDialog::openDownloadPage);
}

UpdateDialog::UpdateDialog(const QString& heading, const QString& message, QWidget* parent)
    : QDialog(parent)
{
    build(heading, message);
    m_closeButton->setText(tr("OK"));
    m_closeButton->setDefault(true);
}

void UpdateDialog::build(const QString& heading, const QString& message)
{
    setWindowTitle(tr("Software Update"));
    // The dialog deletes itself when closed, so it must be created with new and holders need a
    // guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(heading, this);
    m_heading->setTextFormat(Qt::PlainText);
    QFont font = m_heading->font();
    font.setBold(true);
    m_heading->setFont(font);
    m_message = new QLabel(message, this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    layout->addWidget(m_heading);
    layout->addWidget(m_message);

    m_buttons = new QDialogButtonBox(this);
    m_closeButton = m_buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_buttons);
}

QString UpdateDialog::heading() const
{
    return m_heading->text();
}

QString UpdateDialog::message() const
{
    return m_message->text();
}

QString UpdateDialog::notes() const
{
    return m_notes ? m_notes->toPlainText() : QString();
}

void UpdateDialog::openDownloadPage()
{
    // The browser takes it from here: the program itself neither downloads nor runs anything.
    QDesktopServices::openUrl(m_update->downloadPageURL());
    // Accepting emits finished and, through the delete-on-close attribute, ends the dialog's life.
    accept();
}
