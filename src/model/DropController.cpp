#include "model/DropController.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/Springs.h"
#include "platform/Files.h"
#include "platform/Logging.h"

#include <QPromise>

namespace {

QFuture<bool> answered(bool value)
{
    return QtFuture::makeReadyFuture(value);
}

} // namespace

DropController::DropController(
    FolderStore* store, const ModelEnvironment& environment, ModelSide model, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_environment(environment)
    , m_model(std::move(model))
    , m_state(new DragState(this))
{
}

DropController::~DropController() = default;

void DropController::flashReceivingFolders()
{
    if (m_state->isReceivingFolders())
        return;
    m_state->setIsReceivingFolders(true);
    pollReceivingFolders(m_environment.scheduler->now());
}

void DropController::pollReceivingFolders(Scheduler::TimePoint started)
{
    // A button state the display server does not give counts as released, and the state
    // ends after a while whatever the button reads: a drag from another program whose end
    // we cannot see must not keep the panel receiving for ever.
    const bool held = m_environment.input->isLeftButtonDown().value_or(false);
    const bool tooLong = m_environment.scheduler->now() - started >= receivingLimit;
    m_receivingTask.cancel();
    if (held && !tooLong) {
        m_receivingTask = m_environment.scheduler->after(
            receivingPollInterval, this, [this, started] { pollReceivingFolders(started); });
        return;
    }
    m_receivingTask = m_environment.scheduler->after(receivingEndDelay, this, [this] {
        AnimationContext animation(Springs::receivingEnd);
        m_state->setIsReceivingFolders(false);
        m_state->setColumnDropTarget(std::nullopt);
    });
}

void DropController::endDrag(bool fromSpread)
{
    if (!m_state->draggingFolderID() && !m_state->draggingThemeID() && !m_state->draggingDiskURL() && !fromSpread)
        return;
    qCDebug(lcApp, "Drag ended");
    m_state->setColumnDropTarget(std::nullopt);
    m_state->setDraggingFolderID(std::nullopt);
    m_state->setDraggingThemeID(std::nullopt);
    m_state->setDraggingDiskURL(std::nullopt);
}

void DropController::panelDidClose()
{
    m_state->setDraggingFolderID(std::nullopt);
    m_state->setDraggingThemeID(std::nullopt);
    m_state->setDraggingDiskURL(std::nullopt);
    m_state->setColumnDropTarget(std::nullopt);
}

void DropController::dropFolders(const QList<QUrl>& urls, const QUuid& onto)
{
    const std::optional<FolderItem> receiver = m_store->folder(onto);
    if (!receiver)
        return;
    std::optional<QUuid> theme;
    if (receiver->themeID && m_store->theme(receiver->themeID))
        theme = receiver->themeID;

    m_model.addFolders(urls, theme);

    AnimationContext animation(Springs::reorder);
    for (const QUrl& url : urls) {
        const std::optional<QString> path = Files::localPath(url);
        if (!path)
            continue;
        if (const std::optional<FolderItem> kept = m_store->folder(*path))
            m_store->moveFolderBefore(kept->id, onto);
    }
}

QFuture<bool> DropController::dropFiles(const QList<QUrl>& urls, const QUuid& onto)
{
    const std::optional<FolderItem> receiver = m_store->folder(onto);
    if (!receiver)
        return answered(false);

    // Read once: the keys held when the items were let go decide for every item.
    const Qt::KeyboardModifiers modifiers = m_environment.input->modifiers();

    // A folder the last check did not find may be an empty mount point of a disk that is
    // not connected: whatever went in would land on the system disk, out of sight.
    if (m_store->missingFolderIDs().contains(onto)) {
        qCCritical(lcApp, "Drop failed: %s",
            qUtf8Printable(QStringLiteral("The folder \u201C%1\u201D cannot be found.").arg(receiver->path)));
        m_environment.feedback->beep();
        return answered(false);
    }

    FileOperations::DropRequest request;
    request.destination = receiver->path;
    request.modifiers = modifiers;
    for (const QUrl& url : urls) {
        // Only files of this computer; anything else counts as nothing done.
        if (const std::optional<QString> path = Files::localPath(url))
            request.items.append(*path);
        else if (Files::isLocalFileUrl(url))
            qCCritical(lcApp, "Drop failed: %s",
                qUtf8Printable(QStringLiteral("\u201C%1\u201D was left where it is: its name is not UTF-8 text, and "
                                              "no other name may stand for it.")
                                   .arg(url.path(QUrl::FullyEncoded))));
    }
    if (request.items.isEmpty()) {
        m_environment.feedback->beep();
        return answered(false);
    }

    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    dropWorker().drop(request, this, [this, onto, promise](const FileOperations::DropResult& result) {
        promise->addResult(finishDrop(onto, result));
        promise->finish();
    });
    return promise->future();
}

DropWorker& DropController::dropWorker()
{
    if (!m_dropWorker)
        m_dropWorker = std::make_unique<DropWorker>(nullptr, m_environment.dropFault);
    return *m_dropWorker;
}

bool DropController::finishDrop(const QUuid& onto, const FileOperations::DropResult& result)
{
    // The worker has logged every failure and a refused destination already.
    if (!result.anythingDone()) {
        m_environment.feedback->beep();
        return false;
    }
    emit filesDropped();
    m_environment.feedback->haptic(Feedback::HapticPattern::alignment);
    {
        AnimationContext animation(Springs::swallow);
        emit swallowChanged(onto);
    }
    // Not kept: a second drop within the swallow has its swallow ended by this one.
    m_environment.scheduler->after(swallowDuration, this, [this] {
        AnimationContext animation(Springs::swallowEnd);
        emit swallowChanged(std::nullopt);
    });
    return true;
}
