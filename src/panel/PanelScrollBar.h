#pragma once

#include "kit/CachedPicture.h"

#include <QScrollBar>

// The panel's thin vertical scroll bar. Its style sheet decides its looks and its handle's
// place; the handle, as the style draws it, is kept as a picture, so that a repaint of the
// panel behind it (a frame of the aurora) copies it instead of filling a tall see-through
// shape, which Qt's raster engine shares out among its paint threads.
class PanelScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit PanelScrollBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CachedPicture m_handle;
};
