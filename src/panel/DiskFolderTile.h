#pragma once

#include "model/AppModel.h"
#include "tiles/FolderTileView.h"

#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

// A folder found on disk by a search: a grey folder, its name and where it lives (or what tells
// it apart from a folder of the same name), with a button that keeps it at hand. A click opens
// it (Alt: in the alternate application, Ctrl: reveals it), a drag carries its file URL out as a
// copy or a link. The whole tile is painted in one pass; it never takes the keyboard focus.
class GlyphRenderer;
class AnimatedValue;

class DiskFolderTile : public QWidget {
    Q_OBJECT
public:
    DiskFolderTile(AppModel* model, const DiskFolder& found, QWidget* parent = nullptr);

    const DiskFolder& found() const { return m_found; }
    bool isHovering() const { return m_hovering; }
    bool isSelected() const;
    std::optional<Homonym> homonym() const;
    // The enclosing folders and the name, joined with " › ".
    QString locationText() const;
    // The name is laid out as a kept folder's in the results: one line without a space, else
    // two, a homonym's label or not.
    FolderTileView::NameOptions nameOptions() const;
    int nameLineLimit() const;

    // The pointer entered or left the tile.
    void hoverChanged(bool hovering);
    // Opens the folder as the modifiers say: Alt the alternate application (Alt wins), Ctrl reveal.
    void openWithModifiers(Qt::KeyboardModifiers modifiers);
    void open();
    // Marks the drag in the model and gives the payload (the caller owns it).
    QMimeData* dragItem();
    void keepAtHand();

    // The add button's rectangle, in the tile's coordinates.
    QRectF addButtonRect() const;
    // How much the tile is grown now: 1 at rest, 1.04 hovered (on a spring in between).
    qreal hoverScale() const;
    bool isAnimating() const;

    static constexpr int kHeight = 124;
    QSize sizeHint() const override { return { 132, kHeight }; }
    QSize minimumSizeHint() const override { return { 60, kHeight }; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return kHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF plateRect() const;
    void startDrag();

    QPointer<AppModel> m_model;
    DiskFolder m_found;
    bool m_hovering = false;
    AnimatedValue* m_scale;
    std::optional<QPoint> m_pressPos;
    bool m_pressOnButton = false;
    GlyphRenderer* m_glyph;
};
