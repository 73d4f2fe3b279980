#pragma once

#include "model/UpdateNotice.h"
#include "model/UpdatePresenter.h"
#include "panel/UpdateDialog.h"

#include <QPointer>

// Shows the update controller's notices in an UpdateDialog, one at a time.
class UpdateDialogPresenter : public UpdatePresenter {
    Q_OBJECT
public:
    using UpdatePresenter::UpdatePresenter;
    ~UpdateDialogPresenter() override;

    void present(const UpdateNotice& notice) override;
    bool isShowing() const override;
    void bringToFront() override;
    void dismiss() override;

    // The window on screen, if any.
    UpdateDialog* dialog() const { return m_dialog; }

private:
    QPointer<UpdateDialog> m_dialog;
};
