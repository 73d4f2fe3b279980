#pragma once

#include "model/UpdateNotice.h"

#include <QObject>

// The update window, as the views provide it: the model only says what to show.
class UpdatePresenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Shows `notice`, in place of a window already shown (which closes first).
    virtual void present(const UpdateNotice& notice) = 0;
    virtual bool isShowing() const = 0;
    virtual void bringToFront() = 0;
    virtual void dismiss() = 0;

signals:
    // The window of the last notice was closed.
    void closed();
};
