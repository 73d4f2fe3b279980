// The alternate-application picker against desktop entries written by the test: which
// known applications count as installed, the list it shows, and "Other App…".
#include "panel/AlternateApps.h"
#include "panel/AppPicker.h"
#include "model/AppSettings.h"
#include "platform/DesktopEntries.h"
#include "platform/JsonSettingsFormat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Builds a private set of desktop entries in a temporary folder, points the XDG variables at it,
// and checks against it the list of installed applications, the picker that shows that list, and
// the step from an entry's file to its ID. The entries are written before the first test and
// shared by the later ones, so adding, hiding or renaming one there changes counts and indexes
// expected elsewhere. The file dialog is modal, so its answer has to be queued before the key
// press that opens it.
void writeEntry(const QString& path, const QString& name, const QString& extra = {})
{
    // QFile::open creates no folders, so the parents have to exist first; the entry under vendor/
    // depends on this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY returns from this helper alone: after a failed open the test is marked as failed,
    // but the caller goes on without the entry.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Both texts go in with one arg call, so a place marker inside the name would not be filled by
    // the second text. The extra text lands after the last key and has to bring whole lines, each
    // with its newline.
    file.write(
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true %%f\n%2").arg(name, extra).toUtf8());
}

QStringList ids(const QList<AlternateApps::App>& apps)
{
    QStringList result;
    for (const auto& app : apps)
        result << app.bundleID;
    return result;
}

// Answers the file dialog that the picker opens, once it is on screen.
void answerDialog(const std::function<void(QFileDialog*)>& answer)
{
    // The callback runs from the event loop, which here is the dialog's own, as the key press that
    // opens it does not return before it closes. The function is copied into the callback, but
    // what it captures by reference must live until then.
    QTimer::singleShot(0, qApp, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Queued again rather than looped, so that the dialog's own events are handled between
            // two tries. A modal widget of another type also counts as not shown yet.
            answerDialog(answer); // not shown yet
            return;
        }
        answer(dialog);
    });
}

} // namespace

class TestAppPicker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dirs;
    QString m_userApps;
    QString m_systemApps;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dirs.isValid());
        // Only the entries of this test count, never the machine's own.
        m_userApps = m_dirs.filePath("home/applications");
        m_systemApps = m_dirs.filePath("system/applications");
        // The lookup adds "applications" to each of these folders, so the variables name the
        // parents, home and system, not the folders that hold the entries.
        qputenv("XDG_DATA_HOME", m_dirs.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", m_dirs.filePath("system").toUtf8());

        writeEntry(m_systemApps + "/org.gnome.Nautilus.desktop", "Files", "Icon=system-file-manager\n");
        writeEntry(m_systemApps + "/code.desktop", "Visual Studio Code");
        // An icon given by its file.
        QImage icon(32, 32, QImage::Format_ARGB32);
        // One colour throughout, so that a single pixel can later prove that the icon came from
        // this file.
        icon.fill(Qt::darkGreen);
        QVERIFY(icon.save(m_dirs.filePath("terminal.png")));
        writeEntry(
            m_userApps + "/org.gnome.Terminal.desktop", "Terminal", "Icon=" + m_dirs.filePath("terminal.png") + "\n");
        writeEntry(m_systemApps + "/kitty.desktop", "kitty", "Name[fr]=Chaton\n");
        // Not installed: hidden, a missing TryExec, not an application.
        writeEntry(m_systemApps + "/org.kde.dolphin.desktop", "Dolphin", "Hidden=true\n");
        writeEntry(m_systemApps + "/geany.desktop", "Geany", "TryExec=/nonexistent/geany\n");
        // Written by hand because writeEntry fixes the type to Application.
        QFile link(m_systemApps + "/foot.desktop");
        QVERIFY(link.open(QIODevice::WriteOnly));
        link.write("[Desktop Entry]\nType=Link\nName=foot\nURL=https://example.org\n");
        link.close();
        // Outside the known list.
        writeEntry(m_userApps + "/my-tool.desktop", "My Tool");
        // A subfolder becomes part of the ID, its slash turned into a dash:
        // vendor/fancy-term.desktop is known as vendor-fancy-term.desktop.
        writeEntry(m_systemApps + "/vendor/fancy-term.desktop", "Fancy Term");
    }

    // Pins the order in the known list first, then expects the installed ones in that same order.
    // It is not the order of writing: Nautilus was written first and comes last. The entries
    // outside the known list do not appear, since neither is the current one.
    void installedKeepsTheKnownOrder()
    {
        const QStringList known = AlternateApps::bundleIDs();
        QVERIFY(known.indexOf("org.gnome.Terminal.desktop") < known.indexOf("kitty.desktop"));
        QVERIFY(known.indexOf("kitty.desktop") < known.indexOf("code.desktop"));
        QVERIFY(known.indexOf("code.desktop") < known.indexOf("org.gnome.Nautilus.desktop"));
        // removeDuplicates changes the list in place and returns how many it took out, hence the
        // copy and the zero.
        QCOMPARE(QStringList(known).removeDuplicates(), 0);

        const auto apps = AlternateApps::installed("org.gnome.Terminal.desktop");
        QCOMPARE(ids(apps),
            QStringList(
                { "org.gnome.Terminal.desktop", "kitty.desktop", "code.desktop", "org.gnome.Nautilus.desktop" }));
        QCOMPARE(apps.at(0).name, "Terminal");
        QCOMPARE(apps.at(2).name, "Visual Studio Code");
        QVERIFY(!apps.at(0).icon.isNull());
        // The picture is scaled from 32 to 16 pixels; a point in the middle stays clear of any
        // blending at the edges.
        QCOMPARE(apps.at(0).icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::darkGreen));
    }

    void currentOutsideTheList_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("listed");
        QTest::newRow("installed") << "my-tool.desktop" << true;
        QTest::newRow("in a subfolder") << "vendor-fancy-term.desktop" << true;
        QTest::newRow("not installed") << "ghost.desktop" << false;
        // This one has an entry on disk, unlike the ghost, yet its Hidden key makes it count as
        // not installed.
        QTest::newRow("hidden") << "org.kde.dolphin.desktop" << false;
        QTest::newRow("empty") << "" << false;
    }

    void currentOutsideTheList()
    {
        QFETCH(QString, current);
        QFETCH(bool, listed);
        const QStringList result = ids(AlternateApps::installed(current));
        // The four known applications keep their places whatever the current one is. mid stops at
        // the end of a shorter list, so a missing application shows as a mismatch and not as an
        // access out of range.
        QCOMPARE(result.mid(0, 4),
            QStringList(
                { "org.gnome.Terminal.desktop", "kitty.desktop", "code.desktop", "org.gnome.Nautilus.desktop" }));
        QCOMPARE(result.size(), listed ? 5 : 4);
        if (listed)
            QCOMPARE(result.last(), current);
    }

    void pickerShowsTheChoices()
    {
        AppPicker picker;
        picker.setBundleID("my-tool.desktop");
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(AppPicker::title(), "Alt+Click and Alt+Return open in");
        // Five applications, a divider, "Other App…".
        QCOMPARE(picker.count(), 7);
        QCOMPARE(picker.itemText(0), "Terminal");
        // The known applications take indexes 0 to 3, so the current one from outside the list
        // lands at 4, followed by the divider at 5 and the dialog's item at 6.
        QCOMPARE(picker.itemData(4).toString(), "my-tool.desktop");
        QCOMPARE(picker.itemText(4), "My Tool");
        auto* model = qobject_cast<QStandardItemModel*>(picker.model());
        QVERIFY(model);
        QVERIFY(!(model->item(5)->flags() & Qt::ItemIsEnabled)); // the divider
        QCOMPARE(picker.itemText(6), "Other App…");
        QCOMPARE(picker.itemData(6).toString(), AppPicker::otherTag);
        QCOMPARE(picker.currentIndex(), 4);
        QCOMPARE(picker.iconSize(), QSize(16, 16));
    }

    // An application that is not installed has no item; the picker names it as the settings
    // name the alternate app, never by its desktop-entry ID, and says that it is missing.
    void missingCurrentIsNamed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        // The two escapes are Unicode's invisible isolate marks. They keep a name written in the
        // other direction from reordering the words around it, and are part of the text compared.
        QTest::newRow("well known, no entry") << "org.gnome.Console.desktop"
                                              << "\u2068Console\u2069 (not installed)";
        QTest::newRow("well known, hidden entry") << "org.kde.dolphin.desktop"
                                                  << "\u2068Dolphin\u2069 (not installed)";
        QTest::newRow("well known, program missing") << "geany.desktop"
                                                     << "\u2068Geany\u2069 (not installed)";
        // With no known name to show, the text falls back to Terminal instead of exposing the ID.
        QTest::newRow("unknown") << "ghost.desktop"
                                 << "\u2068Terminal\u2069 (not installed)";
    }

    void missingCurrentIsNamed()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        AppPicker picker;
        picker.setBundleID(id);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.findData(id), -1);
        // A combo box draws its placeholder only while no item is current, so the text checked
        // next would stay unseen at any other index.
        QCOMPARE(picker.currentIndex(), -1);
        QCOMPARE(picker.placeholderText(), shown);
        // The settings' name of the alternate app is the same.
        AppSettings settings(JsonSettingsFormat::open(m_dirs.filePath("settings.json")));
        settings.setTerminalBundleID(id);
        QCOMPARE(picker.placeholderText(),
            QStringLiteral("\u2068%1\u2069 (not installed)").arg(settings.terminalName()));
    }

    // Nothing is connected to the signal here, so the choice is announced but not stored. Down
    // moves from Terminal at 0 to kitty at 1, and the picker must then return to 0 until
    // setBundleID is called.
    void choosingAnApplication()
    {
        AppPicker picker;
        picker.setBundleID("org.gnome.Terminal.desktop");
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy chosen(&picker, &AppPicker::bundleIDChosen);
        picker.setFocus();
        QTest::keyClick(&picker, Qt::Key_Down);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), "kitty.desktop");
        // Until the owner stores it, the picker shows the setting.
        QCOMPARE(picker.currentIndex(), 0);
        picker.setBundleID("kitty.desktop");
        QCOMPARE(picker.currentIndex(), 1);
        // Rebuilding the list is no choice of the person's.
        picker.refreshChoices();
        QCOMPARE(chosen.size(), 1);
    }

    void otherApp_data()
    {
        QTest::addColumn<QString>("file"); // empty: cancel
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::newRow("cancelled") << QString() << QString();
        QTest::newRow("known application") << "home/applications/org.gnome.Terminal.desktop"
                                           << "org.gnome.Terminal.desktop";
        QTest::newRow("outside the list") << "home/applications/my-tool.desktop"
                                          << "my-tool.desktop";
        QTest::newRow("in a subfolder") << "system/applications/vendor/fancy-term.desktop"
                                        << "vendor-fancy-term.desktop";
        QTest::newRow("hidden entry") << "system/applications/org.kde.dolphin.desktop" << QString();
        QTest::newRow("not an application") << "system/applications/foot.desktop" << QString();
        // A valid application entry, refused for its place alone: outside the applications folders
        // a file has no ID to store.
        QTest::newRow("not in an applications folder") << "elsewhere/loose.desktop" << QString();
    }

    // Runs the whole path: the key press opens the dialog, the queued answer closes it, and the
    // signal leads back into setBundleID before keyClick returns. A refused file must end just
    // like a cancelled dialog, with no signal and the old application still current.
    void otherApp()
    {
        QFETCH(QString, file);
        QFETCH(QString, stored);
        writeEntry(m_dirs.filePath("elsewhere/loose.desktop"), "Loose");

        AppPicker picker;
        picker.setBundleID("code.desktop");
        // The owner stores what the person chose.
        connect(&picker, &AppPicker::bundleIDChosen, &picker, &AppPicker::setBundleID);
        QSignalSpy chosen(&picker, &AppPicker::bundleIDChosen);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Six here: four known applications, the divider and the dialog's item, as code.desktop is
        // already among the known.
        const int before = picker.count();

        QString title;
        QString acceptLabel;
        answerDialog([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            acceptLabel = dialog->labelText(QFileDialog::Accept);
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(m_dirs.filePath(file));
                // accept is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        // As the person does: the last item of the list.
        picker.setFocus();
        QTest::keyClick(&picker, Qt::Key_End);

        QCOMPARE(title, "Choose the app that opens folders on Alt+Click.");
        QCOMPARE(acceptLabel, "Choose");
        if (stored.isEmpty()) {
            QCOMPARE(chosen.size(), 0);
            QCOMPARE(picker.bundleID(), "code.desktop");
            QCOMPARE(picker.count(), before);
        } else {
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.at(0).at(0).toString(), stored);
        }
        // The picker shows the application in force, listed (last) when it is new.
        QCOMPARE(picker.currentData().toString(), picker.bundleID());
        // The key press had moved to this item; it must not stay current, whether the dialog was
        // accepted, refused or cancelled.
        QCOMPARE(picker.currentText() == "Other App…", false);
    }

    // None of these files is ever written: the ID follows from the path alone, measured from the
    // applications folder that contains it.
    void idForFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        QTest::newRow("top level") << "home/applications/a.desktop"
                                   << "a.desktop";
        QTest::newRow("subfolder") << "system/applications/x/y/b.desktop"
                                   << "x-y-b.desktop";
        // The path is cleaned before the ID is formed, so x/../c.desktop gives c.desktop, with no
        // trace of x.
        QTest::newRow("dots in the path") << "system/applications/x/../c.desktop"
                                          << "c.desktop";
        // Inside the data folder but beside its applications folder, so it has no ID.
        QTest::newRow("elsewhere") << "home/c.desktop" << QString();
        QTest::newRow("not an entry") << "home/applications/d.txt" << QString();
    }

    void idForFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, id);
        // A missing ID is turned into an empty string, which lets one column describe both
        // outcomes.
        QCOMPARE(DesktopEntries::idForFile(m_dirs.filePath(file)).value_or(QString()), id);
    }
};

QTEST_MAIN(TestAppPicker)
#include "tst_AppPicker.moc"
