#include "model/ModelEnvironment.h"

#include "insights/SpreadContents.h"
#include "platform/DesktopWorkspace.h"
#include "platform/MountWatcher.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QListView>
#include <QMimeDatabase>
#include <QTreeView>
#include <QtConcurrent>

ModelEnvironment ModelEnvironment::completed() const
{
    ModelEnvironment environment = *this;
    if (!environment.scheduler)
        environment.scheduler = std::make_shared<TimerScheduler>();
    if (!environment.workspace)
        environment.workspace = std::make_shared<DesktopWorkspace>();
    if (!environment.feedback)
        environment.feedback = std::make_shared<DesktopFeedback>();
    if (!environment.input)
        environment.input = std::make_shared<DesktopInputState>();
    if (!environment.choosers)
        environment.choosers = std::make_shared<DialogChoosers>();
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

void DesktopFeedback::beep()
{
    QApplication::beep();
}

void DesktopFeedback::haptic(HapticPattern pattern)
{
    // Desktops give no tactile feedback.
    Q_UNUSED(pattern);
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

void DialogChoosers::chooseFolders(
    const QString& prompt, const QString& message, std::function<void(const QStringList& paths)> done)
{
    // Qt's own dialog, because the desktop's choosers pick one folder at most. It starts in the
    // home folder: left to itself it would show the folder the program was started from.
    auto* dialog = new QFileDialog(nullptr, message, QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    // Non-modal: the rest of the program (the panel comes back meanwhile) keeps working.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
}

void DialogChoosers::choosePicture(const QString& directory, const QString& prompt, const QString& message,
    std::function<void(const std::optional<QString>& path)> done)
{
    auto* dialog = new QFileDialog(nullptr, message, directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    // One filter for every picture the program can read.
    QStringList patterns;
    const QMimeDatabase types;
    for (const QByteArray& name : QImageReader::supportedMimeTypes()) {
        for (const QString& pattern : types.mimeTypeForName(QString::fromLatin1(name)).globPatterns()) {
            if (!patterns.contains(pattern))
                patterns.append(pattern);
        }
    }
    dialog->setNameFilter(
        QCoreApplication::translate("DialogChoosers", "Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            done(chosen.first());
        else
            done(std::nullopt);
    });
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
}
