#include "model/AppModel.h"

#include "model/AppSettings.h"
#include "insights/SpreadContents.h"

#include <cmath>


// The hover spread and its keyboard focus. One spread exists at a time; its one pending
// timer (the grace before an unheld spread closes, or the clearing after it was put
// back) lives in spreadTask and is called off by every newer decision.

namespace {

// The target that a focus move from target `from` lands on, by position: the nearest one
// ahead in that direction, a sideways offset counting double; ties go to the earlier one.
std::optional<qsizetype> targetInDirection(
    const QList<AppModel::SpreadTarget>& targets, qsizetype from, AppModel::SpreadMove move)
{
    const QPointF origin = targets[from].frame.center();
    std::optional<qsizetype> best;
    double bestScore = 0;
    for (qsizetype j = 0; j < targets.size(); ++j) {
        if (j == from)
            continue;
        const QPointF delta = targets[j].frame.center() - origin;
        double forward = 0;
        double side = 0;
        switch (move) {
        case AppModel::SpreadMove::up:
            forward = -delta.y();
            side = delta.x();
            break;
        case AppModel::SpreadMove::down:
            forward = delta.y();
            side = delta.x();
            break;
        case AppModel::SpreadMove::left:
            forward = -delta.x();
            side = delta.y();
            break;
        case AppModel::SpreadMove::right:
            forward = delta.x();
            side = delta.y();
            break;
        default: return std::nullopt;
        }
        if (forward <= AppModel::spreadFocusMinimumDistance)
            continue;
        const double score = forward + 2 * std::abs(side);
        if (!best || score < bestScore) {
            best = j;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

bool AppModel::spreadHasItems(const SpreadContents& contents)
{
    return contents.folderCount != 0 || contents.fileCount != 0;
}

bool AppModel::canSpread() const
{
    return m_settings->showsFolderContents() && !m_editingThemeID && !m_renamingFolderID && !m_drag->draggingFolderID()
        && !m_drag->draggingThemeID() && !m_drag->draggingDiskURL() && !sorting().isSorting();
}

void AppModel::showSpread(
    const QUuid& folderID, const std::optional<QUuid>& tile, std::shared_ptr<const SpreadContents> contents, bool held)
{
    if (!canSpread() || !contents || !spreadHasItems(*contents) || m_store->missingFolderIDs().contains(folderID))
        return;
    m_spreadTask.cancel();
    const bool same
        = m_spreading->spread() && m_spreading->spread()->tile == tile && m_spreading->spread()->folderID == folderID;
    m_spreading->setSpread(Spread { folderID, tile, std::move(contents), held });
    m_spreading->setIsSpreadOut(true);
    completeTourStep(TourStep::peek);
    if (!same) {
        // The targets of another spread must never take the keyboard focus here.
        m_spreading->setSpreadTargets({});
        m_spreading->setSpreadFocus(std::nullopt);
        setIsPointerOnSpread(false);
    }
}

void AppModel::clearSpread()
{
    m_spreading->setSpreadTargets({});
    m_spreading->setSpread(std::nullopt);
    setIsPointerOnSpread(false);
}

void AppModel::closeSpread(bool deferred)
{
    m_spreadTask.cancel();
    if (!m_spreading->spread())
        return;
    m_spreading->setIsSpreadOut(false);
    m_spreading->setSpreadFocus(std::nullopt);
    if (!deferred) {
        clearSpread();
        return;
    }
    // The record stays while the views put the items back; a spread shown again meanwhile
    // is not cleared.
    m_spreadTask = m_environment.scheduler->after(spreadClearDelay, this, [this] {
        if (!m_spreading->isSpreadOut())
            clearSpread();
    });
}

void AppModel::hoverChanged()
{
    if (!m_spreading->spread() || !m_spreading->isSpreadOut())
        return;
    m_spreadTask.cancel();
    if (m_spreading->spread()->isHeld) {
        if (!m_hoveredFolderID || *m_hoveredFolderID == m_spreading->spread()->folderID)
            return;
        closeSpread(true);
        return;
    }
    if (m_hoveredFolderID == m_spreading->spread()->folderID || m_spreading->isPointerOnSpread()
        || m_spreading->isDraggingFromSpread())
        return;
    // Moving from the tile onto the spread, or back, within the grace keeps it out.
    m_spreadTask = m_environment.scheduler->after(spreadGraceDelay, this, [this] { closeSpread(true); });
}

bool AppModel::spreadSelection()
{
    if (!m_selection)
        return false;
    const std::optional<FolderItem> folder = m_store->folder(*m_selection);
    if (!folder || !canSpread() || m_store->missingFolderIDs().contains(folder->id) || !m_environment.loadSpread)
        return false;
    const QUuid folderID = folder->id;
    m_environment.loadSpread(folder->path)
        .then(this, [this, folderID](const std::shared_ptr<const SpreadContents>& contents) {
            // The selection moved on while the folder was read.
            if (m_selection == folderID)
                showSpread(folderID, std::nullopt, contents, true);
        });
    return true;
}

void AppModel::moveSpreadFocus(SpreadMove move)
{
    if (!m_spreading->spread() || !m_spreading->isSpreadOut() || m_spreading->spreadTargets().isEmpty())
        return;
    if (!m_spreading->spread()->isHeld) {
        Spread held = *m_spreading->spread();
        held.isHeld = true;
        m_spreading->setSpread(held);
    }
    qsizetype focus = -1;
    for (qsizetype i = 0; i < m_spreading->spreadTargets().size(); ++i) {
        if (m_spreading->spreadFocus() && m_spreading->spreadTargets()[i].url == *m_spreading->spreadFocus()) {
            focus = i;
            break;
        }
    }
    const qsizetype n = m_spreading->spreadTargets().size();
    std::optional<qsizetype> chosen;
    if (focus < 0) {
        const bool backwards = move == SpreadMove::previous || move == SpreadMove::up || move == SpreadMove::left;
        chosen = backwards ? n - 1 : 0;
    } else if (move == SpreadMove::next) {
        chosen = (focus + 1) % n;
    } else if (move == SpreadMove::previous) {
        chosen = (focus - 1 + n) % n;
    } else {
        chosen = targetInDirection(m_spreading->spreadTargets(), focus, move);
    }
    if (chosen)
        m_spreading->setSpreadFocus(m_spreading->spreadTargets()[*chosen].url);
}

bool AppModel::openSpreadFocus(Qt::KeyboardModifiers modifiers)
{
    if (!m_spreading->spreadFocus())
        return false;
    for (const SpreadTarget& target : m_spreading->spreadTargets()) {
        if (target.url == *m_spreading->spreadFocus()) {
            openSpreadItem(target.url, target.isFolder, modifiers);
            return true;
        }
    }
    return false;
}

void AppModel::openSpreadItem(const QUrl& url, bool isFolder, Qt::KeyboardModifiers modifiers)
{
    if (!m_spreading->spread())
        return;
    const QString path = url.toLocalFile();
    Workspace& workspace = *m_environment.workspace;
    if (!workspace.fileExists(path)) {
        m_environment.feedback->beep();
        return;
    }
    // Ctrl before Alt here: Ctrl+Alt reveals; Alt opens only a subfolder in the chosen
    // application, and a file always with its own.
    if (modifiers & Qt::ControlModifier)
        workspace.reveal({ path });
    else if ((modifiers & Qt::AltModifier) && isFolder) {
        if (!workspace.openWithApplication(m_settings->terminalBundleID(), path))
            workspace.open(path);
    } else
        workspace.open(path);
    closeSpread(m_isPinnedOpen);
    if (!m_isPinnedOpen)
        hidePanel();
}
