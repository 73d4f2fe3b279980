/*
 * Opens the real choosers, finds the QFileDialog they put up among the application's top-level
 * windows, and accepts or rejects it from code. Each test passes a callback that either records
 * the answer in a local optional or ignores it. The choosers return while their dialog is still
 * open, so a test has to fetch the dialog after the call and finish it itself before looking at
 * the answer.
 */
#include "shell/DialogChoosers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

class TestDialogChoosers : public QObject {
    Q_OBJECT

    static QFileDialog* shownDialog()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

private slots:
    void foldersAreChosenWithoutBlocking()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Plans"));
        QVERIFY(QDir().mkpath(folder));
        DialogChoosers choosers;
        std::optional<QStringList> chosen;
        choosers.chooseFolders(QStringLiteral("Add"), QStringLiteral("Choose the folders you want at hand."),
            [&chosen](const QStringList& paths) { chosen = paths; });
        // The call came back before anything was chosen.
        QCOMPARE(chosen, std::nullopt);
        QFileDialog* dialog = shownDialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Add"));
        dialog->setDirectory(dir.path());
        dialog->selectFile(folder);
        // QFileDialog declares its accept() protected; called through QDialog it is public, and
        // virtual dispatch still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
        QCOMPARE(chosen, std::optional<QStringList>(QStringList { folder }));
        // Waits for the dialog to go, so that shownDialog() cannot find it again in a later test.
        QTRY_VERIFY(!shownDialog());
    }

    // The folder chooser opens in the home folder: never in the folder the program was
    // started from (the source checkout under "make run").
    void theFolderChooserOpensInTheHomeFolder()
    {
        // A precondition: were the two folders the same, the check below could not tell which of
        // them the chooser used.
        QVERIFY2(QDir(QDir::currentPath()) != QDir::home(), "the test runs from a folder other than the home");
        DialogChoosers choosers;
        choosers.chooseFolders(QStringLiteral("Add"), QStringLiteral("Choose the folders you want at hand."),
            [](const QStringList&) { });
        QFileDialog* dialog = shownDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory(), QDir::home());
        dialog->reject();
    }

    void aCancelledChooserAnswersNothing()
    {
        QTemporaryDir dir;
        DialogChoosers choosers;
        // The outer optional tells whether the callback ran at all, the inner one whether a
        // picture was chosen.
        std::optional<std::optional<QString>> picture;
        choosers.choosePicture(dir.path(), QStringLiteral("Use as Cover"), QStringLiteral("Choose a picture"),
            [&picture](const std::optional<QString>& path) { picture = path; });
        QFileDialog* dialog = shownDialog();
        QVERIFY(dialog);
        // Canonical paths, because the temporary folder may be reached through a symbolic link.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QVERIFY(dialog->nameFilters().join(' ').contains(QLatin1String("*.png")));
        dialog->reject();
        // The callback did run, with an empty path: a set outer optional around an empty inner
        // one.
        QCOMPARE(picture, std::optional<std::optional<QString>>(std::optional<QString>()));
    }
};

QTEST_MAIN(TestDialogChoosers)
#include "tst_DialogChoosers.moc"
