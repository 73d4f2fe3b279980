/*
 * Turns pointer and keyboard input on the opened folder into hovering, opening, dragging and moves
 * of the focus. A press notes the item or footer under it, a drag past the system's threshold
 * starts a drag of that item, and a release opens something if it ends where the press began.
 * Pointer positions are in plate coordinates, as the items' own rectangles are. Between events
 * items are remembered by index, not by pointer.
 */
#include "tiles/FolderSpread.h"

#include "kit/FrameTicker.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

// In widget coordinates, unlike the item's stored rectangle. Empty when no item has the URL.
QRectF FolderSpread::itemRect(const QUrl& url) const
{
    for (const Item& item : m_items)
        if (item.url == url)
            return item.rect.translated(m_layout.origin);
    return {};
}

std::optional<FolderSpread::Stage> FolderSpread::stage(const QUrl& url) const
{
    const double now = MotionClock::now();
    for (const Item& item : m_items)
        if (item.url == url)
            return stageAt(item, now);
    return std::nullopt;
}

// Finds the front item under a point in the reverse of the painting order. Items still waiting,
// popping out or going back are passed over; one on its final spring already counts as placed. The
// result points into m_items and must not be kept once the items are rebuilt.
FolderSpread::Item* FolderSpread::itemAt(const QPointF& at)
{
    const double now = MotionClock::now();
    // Cards lie in front of the drawers, and each newer drawer in front of the older ones.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        // With drawers at 0 and 1 and cards at 2 and 3, this loop tries 3, then 2, and stops at 1.
        // The next loop tries 0, then 1.
        Item& item = *it;
        if (item.isFolder)
            break;
        if (item.rect.contains(at) && stageAt(item, now) == Stage::placed)
            return &item;
    }
    for (Item& item : m_items) {
        if (!item.isFolder)
            break;
        if (stageAt(item, now) != Stage::placed)
            continue;
        // Drawers are tested by their outline, not their rectangle, so a point in a corner outside
        // the shape falls through to the drawer behind.
        if (item.outline.contains(at))
            return &item;
    }
    return nullptr;
}

// ---- Pointer and keyboard ----

void FolderSpread::pointerMoved(const QPointF& at)
{
    Item* item = itemAt(at);
    setHovered(item ? indexOf(item) : -1);
}

void FolderSpread::pointerLeft()
{
    setHovered(-1);
}

void FolderSpread::pointerPressed(const QPointF& at, Qt::MouseButton button)
{
    // Cleared for each button, so a press of another button abandons the click in progress.
    m_pressed = -1;
    m_footerPressed = false;
    if (button != Qt::LeftButton)
        return;
    m_pressedAt = at;
    if (Item* item = itemAt(at))
        m_pressed = indexOf(item);
    else if (m_out && footerRect().translated(-m_layout.origin).contains(at))
        m_footerPressed = true;
}

void FolderSpread::pointerDragged(const QPointF& at)
{
    // The size is checked because the items may have been rebuilt with fewer entries since the
    // press.
    if (m_pressed < 0 || m_dragging || size_t(m_pressed) >= m_items.size())
        return;
    // Counts the distance across plus down: 6 across and 5 down make 11, enough for a threshold of
    // 10.
    if ((at - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag(m_items[size_t(m_pressed)]);
}

void FolderSpread::pointerReleased(const QPointF& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Taken and cleared first, so that none of the returns below leaves a press behind for the
    // next release.
    const int pressed = m_pressed;
    const bool footer = m_footerPressed;
    m_pressed = -1;
    m_footerPressed = false;
    if (button != Qt::LeftButton || !m_model)
        return;
    if (footer && footerRect().translated(-m_layout.origin).contains(at)) {
        m_model->open(m_folderID, AppModel::OpenMode::open);
        return;
    }
    Item* item = itemAt(at);
    // A click counts if press and release hit the same item; sliding off it cancels.
    if (!item || indexOf(item) != pressed)
        return;
    // Copies, so the call does not depend on a pointer into m_items.
    const QUrl url = item->url;
    const bool isFolder = item->isFolder;
    m_model->openSpreadItem(url, isFolder, modifiers);
}

QString FolderSpread::toolTipAt(const QPointF& at)
{
    const Item* item = itemAt(at);
    if (!item)
        return {};
    return item->isFolder ? item->drawer.subfolder.name : item->paper.file.name;
}

bool FolderSpread::handleKey(QKeyEvent* event)
{
    if (!m_showing || !m_model || !m_model->spreading().isSpreadOut())
        return false;
    // Runs before the key is looked at, so the focus is moved after the targets have been
    // refreshed.
    publishTargets();
    switch (event->key()) {
    case Qt::Key_Up: m_model->spreadController().moveFocus(AppModel::SpreadMove::up); return true;
    case Qt::Key_Down: m_model->spreadController().moveFocus(AppModel::SpreadMove::down); return true;
    case Qt::Key_Left: m_model->spreadController().moveFocus(AppModel::SpreadMove::left); return true;
    case Qt::Key_Right: m_model->spreadController().moveFocus(AppModel::SpreadMove::right); return true;
    case Qt::Key_Tab: m_model->spreadController().moveFocus(AppModel::SpreadMove::next); return true;
    case Qt::Key_Backtab: m_model->spreadController().moveFocus(AppModel::SpreadMove::previous); return true;
    case Qt::Key_Return:
    // The model decides whether the key was used; with false it stays unhandled, as unknown keys
    // do.
    case Qt::Key_Enter: return m_model->openSpreadFocus(event->modifiers());
    default: return false;
    }
}
