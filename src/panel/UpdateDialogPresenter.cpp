/*
 * Keeps at most one UpdateDialog, through a guarded pointer that empties itself when the dialog is
 * deleted on closing.
 */
#include "panel/UpdateDialogPresenter.h"

UpdateDialogPresenter::~UpdateDialogPresenter()
{
    delete m_dialog.data();
}

void UpdateDialogPresenter::present(const UpdateNotice& notice)
{
    // Closing a visible window emits finished, so closed goes out for the old notice first.
    if (m_dialog)
        m_dialog->close();
    m_dialog = notice.update ? new UpdateDialog(*notice.update, notice.currentVersion)
                             : new UpdateDialog(notice.heading, notice.message);
    connect(m_dialog, &QDialog::finished, this, &UpdatePresenter::closed);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

bool UpdateDialogPresenter::isShowing() const
{
    return m_dialog && m_dialog->isVisible();
}

void UpdateDialogPresenter::bringToFront()
{
    if (!m_dialog)
        return;
    m_dialog->raise();
    m_dialog->activateWindow();
}

void UpdateDialogPresenter::dismiss()
{
    // Deleting the dialog does not emit finished, so closed stays silent here.
    delete m_dialog.data();
}
