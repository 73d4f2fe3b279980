#include "shell/DialogChoosers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QListView>
#include <QMimeDatabase>
#include <QTreeView>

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
