#include "model/ModelEnvironment.h"

#include "insights/SpreadContents.h"
#include "platform/DesktopWorkspace.h"
#include "platform/MountWatcher.h"

#include <QtConcurrent>

namespace {

// What the model has without the shell (the tests and the gallery that hand in none).
class SilentFeedback : public Feedback {
public:
    void beep() override { }
    void haptic(HapticPattern) override { }
};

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
    if (!environment.loadSpread) {
        environment.loadSpread = [](const QString& folderPath) {
            return QtConcurrent::run([folderPath] {
                return std::shared_ptr<const SpreadContents>(
                    std::make_shared<SpreadContents>(SpreadContents::load(QUrl::fromLocalFile(folderPath))));
            });
        };
    }
    return environment;
}

void SharedSounds::play(SoundEffects::Effect effect)
{
    SoundEffects::shared().play(effect);
}

QFuture<QList<FolderDiscovery::Candidate>> DiskFolderFinder::discoverCandidates(
    const QSet<QString>& excluding, int limit)
{
    return QtConcurrent::run([excluding, limit] { return FolderDiscovery::discoverCandidates(excluding, limit); });
}

QFuture<QList<QUrl>> DiskFolderFinder::subfolders(
    const QList<QUrl>& roots, int maxDepth, int limit, CancelFlag cancelled)
{
    return QtConcurrent::run([roots, maxDepth, limit, cancelled] {
        return FolderDiscovery::subfolders(roots, maxDepth, limit, cancelled.get());
    });
}

QFuture<QList<QUrl>> DiskFolderFinder::searchFolders(
    const QString& query, const QList<QUrl>& known, const QSet<QString>& excluding, int limit, CancelFlag cancelled)
{
    return QtConcurrent::run([query, known, excluding, limit, cancelled] {
        return FolderDiscovery::searchFolders(query, known, excluding, limit, cancelled.get());
    });
}
