#pragma once

#include "tiles/CrossFade.h"

#include <QFont>
#include <QWidget>

// The theme editor's "Lock this theme" after a lock, closed or open as the theme is; the lock
// cross-fades when it changes.
class LockTitle : public QWidget {
    Q_OBJECT
public:
    explicit LockTitle(QWidget* parent = nullptr);
    void setLocked(bool locked);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QString symbol(bool locked);
    static QString title();
    QFont titleFont() const;

    bool m_locked = false;
    CrossFade m_fade;
};
