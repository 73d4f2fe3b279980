/*
 * Fills the gaps in a partly built set of desktop services, so that the model can use them without
 * testing for each. completed() works on a copy and replaces only empty members, so services
 * handed in stay shared with the caller. runDrag and dropFault pass through unchanged, empty or
 * not.
 */
#include "model/ModelEnvironment.h"

#include "insights/SpreadContents.h"
#include "model/DiskFolderFinder.h"
#include "model/SharedSounds.h"
#include "platform/DesktopWorkspace.h"
#include "platform/DragWatcher.h"
#include "platform/MountWatcher.h"

#include <QtConcurrent>

namespace {

// What the model has without the shell (the tests and the gallery that hand in none).
class SilentFeedback : public Feedback {
public:
    void beep() override { }
    void haptic(HapticPattern) override { }
};

// Both choosers call done before they return, with an empty list or no path, so a caller must be
// ready for its callback to run inside its own call.
class CancelledChoosers : public Choosers {
public:
    void chooseFolders(const QString&, const QString&, std::function<void(const QStringList& paths)> done) override
    {
        done({});
    }
    void choosePicture(const QString&, const QString&, const QString&,
        std::function<void(const std::optional<QString>& path)> done) override
    {
        done(std::nullopt);
    }
};

} // namespace

ModelEnvironment ModelEnvironment::completed() const
{
    ModelEnvironment environment = *this;
    if (!environment.scheduler)
        environment.scheduler = std::make_shared<TimerScheduler>();
    if (!environment.workspace)
        environment.workspace = std::make_shared<DesktopWorkspace>();
    if (!environment.feedback)
        environment.feedback = std::make_shared<SilentFeedback>();
    if (!environment.input)
        environment.input = std::make_shared<DesktopInputState>();
    if (!environment.choosers)
        environment.choosers = std::make_shared<CancelledChoosers>();
    if (!environment.sounds)
        environment.sounds = std::make_shared<SharedSounds>();
    if (!environment.finder)
        environment.finder = std::make_shared<DiskFolderFinder>();
    if (!environment.mountWatcher)
        environment.mountWatcher = std::make_shared<MountWatcher>();
    // Has to follow the scheduler's step above: the watcher is built on the environment's
    // scheduler, which could still be null before it.
    if (!environment.dragWatcher)
        environment.dragWatcher = std::make_shared<DragWatcher>(environment.scheduler);
    if (!environment.loadSpread) {
        environment.loadSpread = [](const QString& folderPath) {
            // The path is captured by value because the load runs on a pool thread and can outlast
            // this call.
            return QtConcurrent::run([folderPath] {
                return std::shared_ptr<const SpreadContents>(
                    std::make_shared<SpreadContents>(SpreadContents::load(QUrl::fromLocalFile(folderPath))));
            });
        };
    }
    return environment;
}
