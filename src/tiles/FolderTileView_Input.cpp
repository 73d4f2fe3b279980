// The tile's hover and rest, clicks, drags and drops.

#include "tiles/FolderTileView.h"

#include "kit/Appearance.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/Springs.h"
#include "tiles/FolderMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {

// A menu is open over the panel, or a name is being typed: no spread opens under the one or
// over the other (after "Rename" in a menu the pointer is often left resting on a tile).
bool restIsHeldOff()
{
    return QApplication::activePopupWidget() || InlineNameField::nameFieldHasKeyboard();
}

} // namespace

// ---- Hover and rest ----

void FolderTileView::enterEvent(QEnterEvent* event)
{
    hover(event->position());
    QWidget::enterEvent(event);
}

void FolderTileView::leaveEvent(QEvent* event)
{
    endHover();
    QWidget::leaveEvent(event);
}

void FolderTileView::hover(const QPointF& point)
{
    m_hoverPoint = point;
    if (!m_isHovering) {
        m_isHovering = true;
        raise();
        m_model->setHoveredFolderID(m_folder.id);
        animate(m_hoverAmount, 1, Springs::tileHover);
        refreshGlyph();
    } else {
        redraw();
    }
    restAt(point);
}

void FolderTileView::restAt(const QPointF& point)
{
    if (m_hasSpread || isMissing() || isRenaming() || !m_model->canSpread() || restIsHeldOff())
        return;
    if (m_restPoint && std::abs(point.x() - m_restPoint->x()) + std::abs(point.y() - m_restPoint->y()) < kRestTolerance)
        return;
    m_restPoint = point;
    m_restTask.cancel();
    const std::shared_ptr<Scheduler> scheduler = m_model->environment().scheduler;
    // The task does not hold the scheduler that holds it.
    m_restTask = scheduler->after(kLoadDelay, this, [this] {
        if (!m_contents && m_model->environment().loadSpread)
            m_contents = m_model->environment().loadSpread(m_folder.path);
        m_restTask = m_model->environment().scheduler->after(kSpreadDelay, this, [this] { restLoaded(); });
    });
}

void FolderTileView::restLoaded()
{
    if (!m_contents)
        return;
    const int generation = m_hoverGeneration;
    auto finish = [this, generation](const std::shared_ptr<const SpreadContents>& contents) {
        if (generation != m_hoverGeneration || !m_isHovering || m_hasSpread || restIsHeldOff())
            return;
        m_hasSpread = true;
        m_model->showSpread(m_folder.id, m_tileID, contents, false);
    };
    if (m_contents->isFinished()) {
        finish(m_contents->result());
        return;
    }
    // The rest is over; a later rest of this hover cancels nothing of the load.
    ScheduledTask task = m_restTask;
    m_contents->then(this, [finish, task](const std::shared_ptr<const SpreadContents>& contents) {
        if (!task.isCancelled())
            finish(contents);
    });
}

void FolderTileView::followPointer()
{
    // A menu or the name field had the pointer's events meanwhile: the tile may have had no
    // leave of its own, nor a move to rest at.
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (isVisible() && rect().contains(at) && window()->isActiveWindow())
        hover(at);
    else
        endHover();
}

void FolderTileView::endHover()
{
    if (!m_isHovering)
        return;
    m_isHovering = false;
    if (m_model->hoveredFolderID() == m_folder.id)
        m_model->setHoveredFolderID(std::nullopt);
    m_restTask.cancel();
    m_restTask = {};
    m_restPoint.reset();
    m_contents.reset();
    m_hasSpread = false;
    ++m_hoverGeneration;
    animate(m_hoverAmount, 0, Springs::tileHover);
    if (m_isPressed) {
        m_isPressed = false;
        animate(m_pressAmount, 0, Springs::tilePress);
    }
    refreshGlyph();
}

// ---- Click and drag ----

void FolderTileView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_isPressed && (event->buttons() & Qt::LeftButton)
        && (event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        m_isPressed = false;
        animate(m_pressAmount, 0, Springs::tilePress);
        startDrag();
        return;
    }
    if (rect().contains(event->position().toPoint()))
        hover(event->position());
}

void FolderTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || isRenaming()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_isPressed = true;
    m_pressPoint = event->position();
    animate(m_pressAmount, 1, Springs::tilePress);
}

void FolderTileView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_isPressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_isPressed = false;
    animate(m_pressAmount, 0, Springs::tilePress);
    if (rect().contains(event->position().toPoint()))
        openFolder(event->modifiers());
}

void FolderTileView::openFolder(Qt::KeyboardModifiers modifiers)
{
    const QUuid id = m_folder.id;
    m_model->setSelection(id);
    m_model->open(id, AppModel::openMode(modifiers));
}

void FolderTileView::revealFolder()
{
    m_model->open(m_folder.id, AppModel::OpenMode::reveal);
}

void FolderTileView::startDrag()
{
    m_model->dropController().startFolderDrag(m_folder.id);
    QPointer<FolderTileView> self(this);
    AppModel* model = m_model;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragSupport::folderPayload(m_folder));
    const qreal dpr = devicePixelRatioF();
    QPixmap picture((size() * dpr));
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        m_glyph->paint(p, glyphFrame(), Appearance::instance()->isDark());
    }
    drag->setPixmap(picture);
    drag->setHotSpot(m_pressPoint.toPoint());
    DragSupport::runInternalDrag(drag, model);
    if (self)
        self->endHover();
}

void FolderTileView::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->globalPos());
    event->accept();
}

void FolderTileView::showContextMenu(const QPoint& globalPos)
{
    emit contextMenuRequested(globalPos);
    QMenu* menu = FolderMenu::build(FolderMenu::entries(*m_model, m_folder), this);
    // The pointer is the menu's while it is open: once it has gone, the hover and rest rules
    // go on from wherever the pointer was left (its entry's action has run by then).
    connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &FolderTileView::followPointer); });
    popUpMenu(menu, globalPos);
}

void FolderTileView::popUpMenu(QMenu* menu, const QPoint& globalPos)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// ---- Drops ----

void FolderTileView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dropTarget.dragEnter(event);
}

void FolderTileView::dragMoveEvent(QDragMoveEvent* event)
{
    m_dropTarget.dragMove(event);
}

void FolderTileView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropTarget.dragLeave();
    event->accept();
}

void FolderTileView::dropEvent(QDropEvent* event)
{
    m_dropTarget.drop(event);
}
