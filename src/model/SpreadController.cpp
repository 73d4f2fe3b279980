/*
 * Runs the life of one hover spread: shown, held or left to a grace timer, put back, then cleared.
 * State changes go through SpreadState, whose targets the view fills in and whose focus is kept as
 * a URL. Pointer changes lead to hoverChanged, which leaves the spread out, closes it or starts
 * the grace. Closing first marks the spread as not out and clears its record later, unless told to
 * do so at once. Both delays share m_task, so starting one must replace the other.
 */
#include "model/SpreadController.h"

#include "library/FolderStore.h"
#include "model/AppSettings.h"

#include <cmath>

namespace {

// The target that a focus move from target `from` lands on, by position: the nearest one
// ahead in that direction, a sideways offset counting double; ties go to the earlier one.
std::optional<qsizetype> targetInDirection(
    const QList<SpreadTarget>& targets, qsizetype from, SpreadController::Move move)
{
    // `from` must be a valid index. Distances run between frame centres: moving right from (0, 0),
    // a target at (100, 30) scores 100 + 2 × 30 = 160 and loses to one at (150, 0), which scores
    // 150.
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
        case SpreadController::Move::up:
            // Screen y grows downwards, so a target above has a negative delta.
            forward = -delta.y();
            side = delta.x();
            break;
        case SpreadController::Move::down:
            forward = delta.y();
            side = delta.x();
            break;
        case SpreadController::Move::left:
            forward = -delta.x();
            side = delta.y();
            break;
        case SpreadController::Move::right:
            forward = delta.x();
            side = delta.y();
            break;
        // next and previous follow list order and have no direction to measure.
        default: return std::nullopt;
        }
        // Drops targets behind the origin and those level with it to within 4 units, so up or down
        // doesn't land on a neighbour in the same row.
        if (forward <= SpreadController::focusMinimumDistance)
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

SpreadController::SpreadController(FolderStore* store, AppSettings* settings, const ModelEnvironment& environment,
    HoveredFolder hoveredFolder, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_environment(environment)
    , m_hoveredFolder(std::move(hoveredFolder))
    , m_state(new SpreadState(this))
{
}

bool SpreadController::hasItems(const SpreadContents& contents)
{
    return contents.folderCount != 0 || contents.fileCount != 0;
}

void SpreadController::show(
    const QUuid& folderID, const std::optional<QUuid>& tile, std::shared_ptr<const SpreadContents> contents, bool held)
{
    // A refused request returns before touching anything, so a spread already out stays as it is.
    if (!contents || !hasItems(*contents) || m_store->missingFolderIDs().contains(folderID))
        return;
    // A grace or clearing still due from the earlier spread would otherwise close or wipe this
    // one.
    m_task.cancel();
    const bool same = m_state->spread() && m_state->spread()->tile == tile && m_state->spread()->folderID == folderID;
    m_state->setSpread(SpreadState::Spread { folderID, tile, std::move(contents), held });
    m_state->setIsSpreadOut(true);
    emit spreadShown();
    if (!same) {
        // The targets of another spread must never take the keyboard focus here.
        m_state->setSpreadTargets({});
        m_state->setSpreadFocus(std::nullopt);
        setIsPointerOnSpread(false);
    }
}

void SpreadController::clear()
{
    // The record goes before the pointer flag: dropping the flag calls hoverChanged, which finds
    // no spread and starts no timer.
    m_state->setSpreadTargets({});
    m_state->setSpread(std::nullopt);
    setIsPointerOnSpread(false);
}

void SpreadController::close(Close when)
{
    m_task.cancel();
    if (!m_state->spread())
        return;
    m_state->setIsSpreadOut(false);
    m_state->setSpreadFocus(std::nullopt);
    if (when == Close::atOnce) {
        clear();
        return;
    }
    // The record stays while the views put the items back; a spread shown again meanwhile
    // is not cleared.
    m_task = m_environment.scheduler->after(clearDelay, this, [this] {
        if (!m_state->isSpreadOut())
            clear();
    });
}

void SpreadController::setIsPointerOnSpread(bool onSpread)
{
    if (m_state->setIsPointerOnSpread(onSpread))
        hoverChanged();
}

void SpreadController::hoverChanged()
{
    // Returning before the cancel matters: a spread being put back still needs its clearing timer.
    if (!m_state->spread() || !m_state->isSpreadOut())
        return;
    m_task.cancel();
    const std::optional<QUuid> hovered = m_hoveredFolder();
    if (m_state->spread()->isHeld) {
        // Hovering nothing leaves a held spread out; only a different folder closes it.
        if (!hovered || *hovered == m_state->spread()->folderID)
            return;
        close(Close::afterItemsReturn);
        return;
    }
    if (hovered == m_state->spread()->folderID || m_state->isPointerOnSpread() || m_state->isDraggingFromSpread())
        return;
    // Moving from the tile onto the spread, or back, within the grace keeps it out.
    m_task = m_environment.scheduler->after(graceDelay, this, [this] { close(Close::afterItemsReturn); });
}

void SpreadController::moveFocus(Move move)
{
    if (!m_state->spread() || !m_state->isSpreadOut() || m_state->spreadTargets().isEmpty())
        return;
    // Using the keyboard turns a hover spread into a held one, so the pointer resting on no folder
    // no longer closes it.
    if (!m_state->spread()->isHeld) {
        SpreadState::Spread held = *m_state->spread();
        held.isHeld = true;
        m_state->setSpread(held);
    }
    // Stays -1 when nothing has the focus or its URL has left the targets; the move then enters at
    // the first or last item.
    qsizetype focus = -1;
    for (qsizetype i = 0; i < m_state->spreadTargets().size(); ++i) {
        if (m_state->spreadFocus() && m_state->spreadTargets()[i].url == *m_state->spreadFocus()) {
            focus = i;
            break;
        }
    }
    const qsizetype n = m_state->spreadTargets().size();
    std::optional<qsizetype> chosen;
    if (focus < 0) {
        const bool backwards = move == Move::previous || move == Move::up || move == Move::left;
        chosen = backwards ? n - 1 : 0;
    } else if (move == Move::next) {
        chosen = (focus + 1) % n;
    } else if (move == Move::previous) {
        // Adding n keeps the remainder from going negative: with 5 targets, previous from 0 gives
        // (0 - 1 + 5) % 5 = 4.
        chosen = (focus - 1 + n) % n;
    } else {
        chosen = targetInDirection(m_state->spreadTargets(), focus, move);
    }
    // With no target in that direction the focus stays put.
    if (chosen)
        m_state->setSpreadFocus(m_state->spreadTargets()[*chosen].url);
}

std::optional<SpreadTarget> SpreadController::focusedTarget() const
{
    if (!m_state->spreadFocus())
        return std::nullopt;
    for (const SpreadTarget& target : m_state->spreadTargets()) {
        if (target.url == *m_state->spreadFocus())
            return target;
    }
    return std::nullopt;
}

bool SpreadController::openItem(const QUrl& url, bool isFolder, Qt::KeyboardModifiers modifiers)
{
    if (!m_state->spread())
        return false;
    const QString path = url.toLocalFile();
    Workspace& workspace = *m_environment.workspace;
    if (!workspace.fileExists(path)) {
        m_environment.feedback->beep();
        return false;
    }
    // Ctrl before Alt here: Ctrl+Alt reveals; Alt opens only a subfolder in the chosen
    // application, and a file always with its own.
    if (modifiers & Qt::ControlModifier)
        workspace.reveal({ path });
    else if ((modifiers & Qt::AltModifier) && isFolder) {
        // Falls back to the default application when the chosen one can't open the folder.
        if (!workspace.openWithApplication(m_settings->terminalBundleID(), path))
            workspace.open(path);
    } else
        workspace.open(path);
    return true;
}

void SpreadController::endDrag()
{
    if (!m_state->isDraggingFromSpread())
        return;
    m_state->setIsDraggingFromSpread(false);
    close(Close::afterItemsReturn);
}

void SpreadController::panelDidClose()
{
    // Left set, this flag would keep hoverChanged from closing a later unheld spread.
    m_state->setIsDraggingFromSpread(false);
    close(Close::atOnce);
}
