// The settings window on the real services: each control writes its setting, and only
// when the person acts; the autostart entry; Start Over; the intelligence status; the
// version and update rows; sorting again.
#include "model/HotKeyCenter.h"
#include "support/TestFiles.h"
#include "support/ModelFixture.h"
#include "panel/AppPicker.h"
#include "kit/Appearance.h"
#include "kit/PanelButton.h"
#include "panel/SettingsSection.h"
#include "panel/SettingsView.h"
#include "panel/ShortcutRecorder.h"
#include "panel/WrappedLabel.h"
#include "platform/Autostart.h"
#include "platform/HotKeyBackend.h"
#include "platform/Symbols.h"
#include "support/LogCapture.h"
#include "support/ModelStaging.h"
#include "tiles/ToggleSwitch.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Log category the failed-login test asks its LogCapture for, so that messages logged under
// another category don't count.
const QString appCategory = QStringLiteral("com.vantorel.Cubbyhold.app");

// A file that can't be opened, text that isn't JSON and a document that isn't an object all give
// an empty object. A test that reads a key from it then gets the default it passed to toBool() or
// toString().
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A file that can't be opened and an empty one both give an empty array, so tests that care
// whether a file is there ask QFile::exists() instead.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// Every text the window shows.
QStringList shownTexts(QWidget* root)
{
    // findChildren() goes through the whole tree and takes hidden widgets too. The texts of the
    // tab that isn't on screen are therefore in the list, which texts() relies on; a test about
    // visibility has to filter with isVisible() itself.
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        texts << button->text();
    return texts;
}

// Relative luminance, as contrast ratios are reckoned.
double luminance(QColor color)
{
    // Undoes the sRGB curve for one channel from 0 to 1: straight division near black, a power
    // above it. A channel of 0.5 comes to about 0.21. The three weights below add up to 1, so
    // black gives 0 and white gives 1.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// How far a button's title stands out from its bezel, as drawn in the window: the bezel's fill
// at its leading end against the title's strongest pixel.
double titleContrast(QWidget* window, QWidget* button)
{
    // The window is grabbed, not the button alone, so whatever the window paints behind the button
    // is in the picture as well. That is why the button's corner is first mapped to window
    // coordinates.
    const QImage image = window->grab(QRect(button->mapTo(window, QPoint(0, 0)), button->size())).toImage();
    // The picture is in device pixels while the margins below are in logical ones. At a ratio of
    // 2, a button of 100 by 30 gives an image of 200 by 60, and the fill is read at x 12, y 30.
    const double scale = image.devicePixelRatio();
    const QColor fill = image.pixelColor(int(6 * scale), image.height() / 2);
    // 1 is the ratio of a colour to itself, so it is also the answer when nothing in the searched
    // area differs from the fill.
    double best = 1;
    // The margins keep the bezel's edge out of the search. At scale 1, a button of 100 by 30 is
    // searched from x 14 to 85 and from y 8 to 21.
    for (int y = int(8 * scale); y < image.height() - int(8 * scale); ++y) {
        for (int x = int(14 * scale); x < image.width() - int(14 * scale); ++x) {
            const double a = luminance(fill) + 0.05;
            const double b = luminance(image.pixelColor(x, y)) + 0.05;
            // The larger over the smaller makes the ratio work for dark text on light and light on
            // dark alike. With 0.05 added to both, black against white gives 1.05 / 0.05 = 21. The
            // maximum is kept because the soft edges of letters are blends with the fill.
            best = std::max(best, std::max(a, b) / std::min(a, b));
        }
    }
    return best;
}

} // namespace

// Qt Test runs the private slots one by one, with init() before and cleanup() after each test and
// each data row. A test starts with a fresh fixture but no window: it may write files or stage the
// model first, then calls makeView(). Tests that need other stored settings or a model server call
// makeFixture() again, which replaces the one from init().
class TestSettingsView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ModelFixture> m_fixture;
    // Made once in initTestCase() and shared by the tests, so a test must not leave it suspended.
    std::unique_ptr<HotKeyCenter> m_hotKeys;
    // Declared last so that it is destroyed first: the window is built on the fixture's model and
    // on a plain pointer to the hot key centre.
    std::unique_ptr<SettingsView> m_view;
    // The hot key as it was when the model was asked to register it, each time.
    QStringList m_registered;

    // The file the fixture's settings are stored in. Tests call sync() on the defaults before
    // reading it back, so that a change still held in memory is in the file.
    QString settingsPath() const { return m_fixture->dir.filePath("settings.json"); }
    AppModel& model() const { return *m_fixture->model; }
    AppSettings& settings() const { return *m_fixture->settings; }

    // A fixture whose settings file holds `stored` when the services read it, in a build with
    // an update feed unless `feed` is false.
    void makeFixture(const QByteArray& stored, bool withModelServer = false, bool feed = true)
    {
        // A window from before goes first, since it is built on the model of the fixture that the
        // next line destroys.
        m_view.reset();
        m_fixture = std::make_unique<ModelFixture>(ModelFixtureSetup { .modelServer = withModelServer });
        // The file has to be written before openSettings(). A failing QVERIFY here leaves this
        // helper only; the test that called it is marked as failed but runs on.
        QVERIFY(writeFile(settingsPath(), stored));
        m_fixture->openSettings();
        if (feed)
            m_fixture->useUpdateFeed();
        m_fixture->makeModel();
        // Takes the place of a real registration. It reads the setting at the moment of the call,
        // so a model that asked before the new combination was stored would leave the old one in
        // the list.
        model().registerHotKey = [this] {
            // "none" makes a cleared hot key an entry of its own, so clearing without asking the
            // model can be told from clearing and asking.
            m_registered << (settings().hotKey() ? settings().hotKey()->displayString() : QStringLiteral("none"));
        };
    }

    // A null version string makes the window show the program's own version; versionRow() uses
    // that.
    void makeView(const QString& versionString = QStringLiteral("1.0 (7)"))
    {
        SettingsView::Options options;
        options.hotKeys = m_hotKeys.get();
        options.versionString = versionString;
        // The new window is built before the assignment destroys the old one. A test that opens a
        // second window therefore resets m_view first, so that two never stand on one model.
        m_view = std::make_unique<SettingsView>(model(), options);
        m_view->show();
        // Later steps click, type, grab pixels and ask isVisible(), which need a window that is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    template <typename T = QWidget> T* child(const char* name)
    {
        // The name alone isn't enough, the type must match too. A miss ends the whole test program
        // through qFatal(), so callers use the result without checking it. The pointer belongs to
        // the current window: after m_view is reset, look the control up again, as updatesRows()
        // does.
        T* found = m_view->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s in the settings window", name);
        return found;
    }

private slots:
    void initTestCase() { m_hotKeys = std::make_unique<HotKeyCenter>(HotKeyBackend::createNone()); }

    void init()
    {
        m_registered.clear();
        // The values are chosen so that a first action has something to change: sounds start off
        // and can be turned on, the position starts on the second entry and can move up, folder
        // contents start on and can be turned off. No hot key is stored, so the recorder starts
        // with the default.
        makeFixture(R"({"soundsEnabled": false, "placement": "center", "showsFolderContents": true})");
        QFile::remove(Autostart::entryPath());
        // The folder goes as well as the entry, because failedLoginChangeShowsTheRealState() puts
        // a plain file at that very path.
        QDir(QFileInfo(Autostart::entryPath()).absolutePath()).removeRecursively();
    }

    void cleanup()
    {
        // Also runs after a test that failed half way, when a window or a question may still be
        // open. The window goes before the fixture it is built on.
        m_view.reset();
        m_fixture.reset();
        QFile::remove(Autostart::entryPath());
        QDir(QFileInfo(Autostart::entryPath()).absolutePath()).removeRecursively();
    }

    // Showing the window, switching tabs and the settings changing elsewhere write nothing.
    void loadingWritesNothing()
    {
        // Taken before the window exists, because filling the controls with the stored values is
        // itself a moment when a careless handler would write. Bytes are compared rather than
        // JSON, so rewriting the same values in another layout fails too.
        const QByteArray before = readBytes(settingsPath());
        makeView();
        QVERIFY(!child<ToggleSwitch>("playSounds")->isChecked());
        QVERIFY(child<ToggleSwitch>("showFolderContents")->isChecked());
        QCOMPARE(child<QComboBox>("panelPosition")->currentText(), "Center of the screen");
        // init() stores no hot key, so this is the default combination; showing it must not store
        // it either.
        QCOMPARE(m_view->shortcutRecorder()->title(), "Ctrl+Shift+Space");
        m_view->showTab(SettingsView::Tab::intelligence);
        m_view->showTab(SettingsView::Tab::general);
        m_view->hide();
        m_view->show();
        // Gives work that was put off to the event loop time to run, so a late write would be seen
        // below.
        QTest::qWait(50);
        // Brings writes still held in memory to the file; without it the comparison could pass too
        // early.
        settings().defaults().sync();
        QCOMPARE(readBytes(settingsPath()), before);
        QVERIFY(!QFile::exists(Autostart::entryPath()));
        QCOMPARE(m_registered, QStringList());
        QCOMPARE(m_fixture->sounds->played.size(), 0);

        // A setting changed elsewhere moves the control, and acts on nothing.
        settings().setSoundsEnabled(true);
        // Checked without waiting: the control follows the setting within the call that changes
        // it.
        QVERIFY(child<ToggleSwitch>("playSounds")->isChecked());
        settings().setPlacement(AppSettings::PanelPlacement::menuBar);
        QCOMPARE(child<QComboBox>("panelPosition")->currentText(), "Under the tray icon");
        settings().setHotKey(std::nullopt);
        QCOMPARE(m_view->shortcutRecorder()->title(), "None");
        // A control moved by code must not be taken for one moved by a person. If it were, the
        // sounds switch would have chimed and the cleared hot key would have been registered.
        QCOMPARE(m_registered, QStringList());
        QCOMPARE(m_fixture->sounds->played.size(), 0);
    }

    void switchesWriteTheirSettings_data()
    {
        // The control is found by its object name; the key is the one its value is stored under in
        // the settings file.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::newRow("Play sounds") << "playSounds"
                                     << "soundsEnabled";
        QTest::newRow("Show what folders contain") << "showFolderContents"
                                                   << "showsFolderContents";
        QTest::newRow("Use on-device AI") << "useIntelligence"
                                          << "intelligenceEnabled";
    }

    void switchesWriteTheirSettings()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        makeView();
        auto* toggle = m_view->findChild<ToggleSwitch*>(control);
        QVERIFY(toggle);
        // This switch is on the other tab, which has to be on screen before the switch can be
        // clicked.
        if (control == "useIntelligence")
            m_view->showTab(SettingsView::Tab::intelligence);
        // Read, not assumed: init() stores nothing for the intelligence switch, so that one starts
        // from its default.
        const bool before = toggle->isChecked();
        // Two clicks, there and back. Sounds start off, so the first round expects true and the
        // second false, and the switch ends as it began.
        for (const bool expected : { !before, before }) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            QCOMPARE(toggle->isChecked(), expected);
            settings().defaults().sync();
            // The default passed to toBool() is the wrong answer on purpose, so a missing key or a
            // value that isn't a boolean fails instead of passing by luck.
            QCOMPARE(readJson(settingsPath()).value(key).toBool(!expected), expected);
            QVERIFY(readJson(settingsPath()).value(key).isBool());
        }
    }

    void pickersWriteTheirSettings()
    {
        makeView();
        auto* placement = child<QComboBox>("panelPosition");
        QCOMPARE(placement->count(), 2);
        QCOMPARE(placement->itemText(0), "Under the tray icon");
        QCOMPARE(placement->itemText(1), "Center of the screen");
        placement->setFocus();
        // A key press counts as the person's choice, which setCurrentIndex() would not. The stored
        // position is the second entry, so one step up lands on "Under the tray icon".
        QTest::keyClick(placement, Qt::Key_Up);
        QCOMPARE(settings().placement(), AppSettings::PanelPlacement::menuBar);
        settings().defaults().sync();
        QCOMPARE(readJson(settingsPath()).value("placement").toString(), "menuBar");

        // The alternate application: any choice of the picker is stored.
        emit m_view->appPicker()->bundleIDChosen("kitty.desktop");
        // The picker's signal is emitted directly, without opening the list. Both ends are
        // checked: the setting took the value, and the picker shows it.
        QCOMPARE(settings().terminalBundleID(), "kitty.desktop");
        QCOMPARE(m_view->appPicker()->bundleID(), "kitty.desktop");
        settings().defaults().sync();
        QCOMPARE(readJson(settingsPath()).value("terminalBundleID").toString(), "kitty.desktop");
    }

    void shortcutIsStoredThenRegistered()
    {
        makeView();
        ShortcutRecorder* recorder = m_view->shortcutRecorder();
        QTest::mouseClick(recorder, Qt::LeftButton);
        // Hot keys rest while the recorder listens, so that a combination already in use can be
        // typed into it. They must be back once a combination is taken, which is checked further
        // down.
        QVERIFY(m_hotKeys->isSuspended());
        QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // The pair is how Ctrl+Alt+K is held in the settings; the name registered below is made
        // from it.
        QCOMPARE(settings().hotKey(), (KeyCombo { 40, 0x180000 }));
        // Registered from the setting, which was already stored.
        QCOMPARE(m_registered, QStringList({ "Ctrl+Alt+K" }));
        QVERIFY(!m_hotKeys->isSuspended());
        settings().defaults().sync();
        // The setting is a string that holds the combination's own JSON text, not an object nested
        // in the file, hence toString() on one side and toJson() on the other.
        QCOMPARE(readJson(settingsPath()).value("hotKey").toString(), QString(KeyCombo { 40, 0x180000 }.toJson()));

        // Cleared: no hot key stored, none registered, the row reads "None".
        QTest::mouseClick(recorder, Qt::LeftButton);
        // Backspace while recording clears the hot key. The model is asked again even then, or the
        // old combination would stay registered.
        QTest::keyClick(recorder, Qt::Key_Backspace);
        QCOMPARE(settings().hotKey(), std::nullopt);
        QCOMPARE(m_registered, QStringList({ "Ctrl+Alt+K", "none" }));
        QCOMPARE(recorder->title(), "None");

        // Escape changes nothing and registers nothing.
        QTest::mouseClick(recorder, Qt::LeftButton);
        QTest::keyClick(recorder, Qt::Key_Escape);
        // Still the two entries from before, so leaving with Escape did not ask the model to
        // register the same state again.
        QCOMPARE(m_registered.size(), 2);
    }

    void playSoundsChimesWhenTurnedOn()
    {
        makeView();
        auto* sounds = child<ToggleSwitch>("playSounds");
        QVERIFY(!sounds->isChecked());
        QTest::mouseClick(sounds, Qt::LeftButton);
        QVERIFY(settings().soundsEnabled());
        // Exactly one chime: the click that turns sounds on is answered with a sound, so the
        // person hears what was switched on.
        QCOMPARE(m_fixture->sounds->played, QList<SoundEffects::Effect>({ SoundEffects::Effect::chime }));
        // Turning sounds off plays nothing.
        QTest::mouseClick(sounds, Qt::LeftButton);
        QVERIFY(!settings().soundsEnabled());
        QCOMPARE(m_fixture->sounds->played.size(), 1);
    }

    void folderContentsClearAndRefresh()
    {
        const FolderItem kept = m_fixture->keep("Projects");
        // What the insights store keeps on disk.
        QVERIFY(writeFile(m_fixture->dir.filePath("insights.json"), "{}"));
        // Two kinds of stored data, a file beside the settings and one in a subfolder, so that
        // clearing only one of them is noticed.
        QVERIFY(writeFile(m_fixture->dir.filePath("Thumbnails/aa.png"), "png"));
        makeView();
        auto* contents = child<ToggleSwitch>("showFolderContents");
        QTest::mouseClick(contents, Qt::LeftButton);
        QVERIFY(!settings().showsFolderContents());
        // Checked right after the click, with no waiting: the files are deleted before the click
        // has been dealt with.
        QVERIFY(!QFile::exists(m_fixture->dir.filePath("insights.json")));
        QVERIFY(!QFile::exists(m_fixture->dir.filePath("Thumbnails/aa.png")));
        // Nothing can be waited for when nothing should happen, so this leaves a scan started by
        // mistake some time to show up. The empty list also shows that keeping the folder had not
        // scanned it, so the scan further down comes from switching on again.
        QTest::qWait(50);
        QCOMPARE(m_fixture->scans->taken(), QStringList());

        // On again: the kept folders are scanned anew, and nothing is deleted.
        QVERIFY(writeFile(m_fixture->dir.filePath("Thumbnails/bb.png"), "png"));
        QTest::mouseClick(contents, Qt::LeftButton);
        QVERIFY(settings().showsFolderContents());
        // The scan runs later than the click, so the list is polled. It must hold the one kept
        // folder, once.
        QTRY_COMPARE(m_fixture->scans->taken(), QStringList({ kept.path }));
        QVERIFY(QFile::exists(m_fixture->dir.filePath("Thumbnails/bb.png")));
    }

    void launchAtLoginFollowsTheAutostartEntry()
    {
        makeView();
        auto* login = child<ToggleSwitch>("launchAtLogin");
        QVERIFY(!login->isChecked());
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(QFile::exists(Autostart::entryPath()));
        QVERIFY(Autostart::isEnabled());
        QVERIFY(login->isChecked());
        // The command starts with a quote, so a program path with a space in it is still read as
        // one argument by the desktop.
        QVERIFY(readBytes(Autostart::entryPath()).contains("Exec=\""));

        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(!Autostart::isEnabled());
        QVERIFY(!login->isChecked());

        // Changed outside the program: shown the next time the tab comes on screen.
        QVERIFY(Autostart::setEnabled(true, "/usr/bin/cubbyhold"));
        // The switch doesn't watch the entry. It keeps the old state until its tab is shown again,
        // which the next two lines bring about.
        QVERIFY(!login->isChecked());
        m_view->showTab(SettingsView::Tab::intelligence);
        m_view->showTab(SettingsView::Tab::general);
        QVERIFY(login->isChecked());
        QVERIFY(Autostart::setEnabled(false, "/usr/bin/cubbyhold"));
        // Hiding and showing the whole window counts as coming on screen too, without any change
        // of tab.
        m_view->hide();
        m_view->show();
        QVERIFY(!login->isChecked());
    }

    // A change the desktop refused shows the real state at once.
    void failedLoginChangeShowsTheRealState()
    {
        // Nothing can be written where the entry goes.
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        // With a plain file where the folder belongs, the folder can't be made and no entry can be
        // written. init() has removed the real folder, so the path is free.
        QVERIFY(writeFile(folder, "not a folder"));
        makeView();
        // Started after the window is built, so the count below covers the click alone.
        LogCapture log;
        auto* login = child<ToggleSwitch>("launchAtLogin");
        QTest::mouseClick(login, Qt::LeftButton);
        // The click had moved the switch on; it must be back off without leaving the tab, since
        // the entry was not written.
        QVERIFY(!login->isChecked());
        QVERIFY(!Autostart::isEnabled());
        const QStringList messages = log.messages(appCategory);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith("Launch at login change failed: "), qPrintable(messages.first()));
        // cleanup() removes the entry and a folder, not a plain file at the folder's path. Left
        // behind, this one would make later tests fail to write their entry.
        QFile::remove(folder);
    }

    void startOver_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }

    void startOver()
    {
        QFETCH(bool, confirm);
        m_fixture->onboard();
        const FolderItem kept = m_fixture->store->folders().first();
        // The fresh folder and the last sort are staged so that there is something to clear;
        // otherwise the checks at the end would find them empty after Cancel too.
        ModelStaging::setFreshFolderIDs(model(), { kept.id });
        ModelStaging::setLastSort(model(), SortReport {});
        // Differs from the default hot key, so a Start Over that put the settings back to their
        // defaults would be seen.
        settings().setHotKey(KeyCombo { 40, 0x100000 });
        QVERIFY(writeFile(m_fixture->dir.filePath("insights.json"), "{}"));
        makeView();

        QTest::mouseClick(child<QAbstractButton>("startOver"), Qt::LeftButton);
        // Read straight after the click: the question opens without blocking, or mouseClick()
        // would not have come back while it was open.
        QDialog* question = m_view->startOverQuestion();
        QVERIFY(question);
        QTRY_VERIFY(question->isVisible());
        QCOMPARE(question->findChild<QLabel*>("startOverTitle")->text(), "Remove all folders and themes from Cubbyhold?");
        QCOMPARE(question->findChild<QLabel*>("startOverMessage")->text(), "Your real folders on disk are not touched.");
        auto* confirmButton = question->findChild<PanelButton*>("confirmStartOver");
        auto* cancelButton = question->findChild<PanelButton*>("cancelStartOver");
        QVERIFY(confirmButton && cancelButton);
        QCOMPARE(confirmButton->text(), "Start Over");
        QCOMPARE(cancelButton->text(), "Cancel");
        // The red one empties the library; the safe one is the default, and neither carries an icon.
        QVERIFY(confirmButton->isDestructive());
        QCOMPARE(cancelButton->look(), PanelButton::Look::FormDefault);
        QVERIFY(!cancelButton->isDestructive());
        QVERIFY(confirmButton->symbol().isEmpty() && cancelButton->symbol().isEmpty());
        QTest::mouseClick(confirm ? confirmButton : cancelButton, Qt::LeftButton);
        // The window forgets the question once it is answered, and that may take a turn of the
        // event loop.
        QTRY_VERIFY(!m_view->startOverQuestion());

        // One set of checks serves both rows. Confirmed, the folders, the onboarding mark, the
        // last sort and the fresh folders are gone; cancelled, the same four are still there.
        QCOMPARE(m_fixture->store->folders().isEmpty(), confirm);
        QCOMPARE(m_fixture->store->hasCompletedOnboarding(), !confirm);
        QCOMPARE(model().sorting().lastSort().has_value(), !confirm);
        QCOMPARE(model().sorting().freshFolderIDs().isEmpty(), confirm);
        // Nothing else is touched.
        QCOMPARE(settings().hotKey(), (KeyCombo { 40, 0x100000 }));
        // Start Over empties the library but leaves the insights on disk, unlike switching folder
        // contents off.
        QVERIFY(QFile::exists(m_fixture->dir.filePath("insights.json")));
        QVERIFY(QDir(kept.path).exists());
    }

    // Cancel is the default answer: Escape, Return and Enter give it, also with the red
    // button focused.
    void keysCancelStartOver_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onConfirm");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("Return on Start Over") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
    }

    void keysCancelStartOver()
    {
        QFETCH(int, key);
        QFETCH(bool, onConfirm);
        // One folder is needed for the count at the end to tell Cancel from Start Over.
        m_fixture->keep("Projects");
        makeView();
        QTest::mouseClick(child<QAbstractButton>("startOver"), Qt::LeftButton);
        QTRY_VERIFY(m_view->startOverQuestion() && m_view->startOverQuestion()->isVisible());
        // The key goes to the dialog itself, or in one row to the focused red button. There Return
        // must still cancel and not press the button that has the focus.
        QWidget* target = m_view->startOverQuestion();
        if (onConfirm) {
            target = target->findChild<QWidget*>("confirmStartOver");
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key(key));
        QTRY_VERIFY(!m_view->startOverQuestion());
        QCOMPARE(m_fixture->store->folders().size(), 1);
    }

    void intelligenceStatus_data()
    {
        // "none" runs no model server, "empty" runs one that offers no models, "model" runs one
        // with the fixture's model.
        QTest::addColumn<QString>("server"); // "none", "empty", "model"
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        // The line under it; %1 stands for the server's address.
        QTest::addColumn<QString>("details");
        // The characters U+2068 and U+2069 round the name and the address isolate their writing
        // direction, so neither can reorder the sentence around it.
        QTest::newRow("ready") << "model" << true
                               << "On-device AI sorts, names and finds your folders, on this computer."
                               << "checkmark.circle.fill"
                               << "Model “\u2068test-model:latest\u2069” on the server at \u2068%1\u2069";
        // A model is at hand here, yet the switch decides: the row says it is turned off and the
        // details line, empty in this row, must be hidden.
        QTest::newRow("turned off") << "model" << false << "Turned off. Folders are sorted with simple rules."
                                    << "info.circle" << "";
        QTest::newRow("no server") << "none" << true
                                   << "Start a local model server to let on-device AI sort your folders."
                                   << "info.circle"
                                   << "Looked for a server at \u2068%1\u2069";
        QTest::newRow("no model") << "empty" << true
                                  << "The model server has no model to use. Download one (for example “ollama pull "
                                     "llama3.2”) or check CUBBYHOLD_MODEL. Folders are sorted with simple rules until "
                                     "then."
                                  << "info.circle"
                                  << "Server at \u2068%1\u2069";
    }

    void intelligenceStatus()
    {
        QFETCH(QString, server);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(QString, details);
        // The switch's value has to be in the file before the services start, so the fixture from
        // init() is replaced rather than changed.
        makeFixture(enabled ? "{}" : R"({"intelligenceEnabled": false})", server != "none");
        if (server == "empty") {
            m_fixture->modelServer.setModels({});
            // The list was emptied after the services were made, so they have to ask the server
            // again.
            m_fixture->intelligence->refreshStatus();
        }
        makeView();
        m_view->showTab(SettingsView::Tab::intelligence);
        auto* status = child<QLabel>("statusText");
        // The status depends on the server's answer, which arrives in its own time, hence the
        // polling and the generous limit.
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), text, 10000);
        QCOMPARE(child<QLabel>("statusIcon")->property("symbol").toString(), symbol);
        QVERIFY(!child<QLabel>("statusIcon")->pixmap().isNull());
        QCOMPARE(child<ToggleSwitch>("useIntelligence")->isChecked(), enabled);
        // The tab names the server asked and the model it gave.
        auto* line = child<QLabel>("modelDetails");
        // The row shows the address without a slash at the end, so it is stripped here as well.
        const QString address = m_fixture->languageModel->settings().baseUrl.toString(QUrl::StripTrailingSlash);
        QCOMPARE(line->isVisible(), !details.isEmpty());
        if (!details.isEmpty()) {
            // Makes sure the tests ask a server on this computer and no other, also in the row
            // where none is running.
            QVERIFY(address.startsWith("http://127.0.0.1:"));
            QCOMPARE(line->text(), details.arg(address));
        }
    }

    // A model the server names with a line break and a right-to-left override: the line under
    // the status stays one line, the name set apart from the sentence so that nothing of it turns
    // the address around, and the address as it is.
    void aHostileModelNameStaysInItsPlace()
    {
        makeFixture("{}", true);
        // A line feed, a carriage return with line feed, and U+202E, which reverses the text after
        // it. The label must show this as "m Injected y": one space for each break and the
        // override gone.
        m_fixture->modelServer.setModels({ QStringLiteral("m\nInjected\r\n\u202Ey") });
        m_fixture->intelligence->refreshStatus();
        makeView();
        m_view->showTab(SettingsView::Tab::intelligence);
        auto* line = child<WrappedLabel>("modelDetails");
        const QString address = m_fixture->languageModel->settings().baseUrl.toString(QUrl::StripTrailingSlash);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(),
            QStringLiteral("Model “\u2068m Injected y\u2069” on the server at \u2068%1\u2069").arg(address), 10000);
        QVERIFY(line->isVisible());
        // As tall as the same line with a plain name.
        WrappedLabel plain(QStringLiteral("Model “m Injected y” on the server at %1").arg(address),
            line->sizeHint().width());
        // The comparison label has the same width to wrap at and now the same font, so a
        // difference in height can only come from the text.
        plain.setFont(line->font());
        QCOMPARE(line->sizeHint().height(), plain.sizeHint().height());
        // Equal heights alone would also pass if both labels wrapped; less than two line spacings
        // proves that it is one line.
        QVERIFY(plain.sizeHint().height() < 2 * QFontMetrics(line->font()).lineSpacing());
    }

    // The switch changes the status row at once.
    void intelligenceSwitchTurnsTheModelOff()
    {
        makeFixture("{}", true);
        makeView();
        m_view->showTab(SettingsView::Tab::intelligence);
        auto* status = child<QLabel>("statusText");
        // Turning off has to start from a working model, or the row might change because of the
        // server and not because of the switch.
        QVERIFY(m_fixture->waitUntilModelIsReady());
        QTest::mouseClick(child<ToggleSwitch>("useIntelligence"), Qt::LeftButton);
        QVERIFY(!m_fixture->intelligence->isEnabled());
        QVERIFY(!settings().intelligenceEnabled());
        // Compared without waiting, since turning off needs no answer from the server. Turning on
        // again does, so the last comparison polls.
        QCOMPARE(status->text(), "Turned off. Folders are sorted with simple rules.");
        QCOMPARE(child<QLabel>("statusIcon")->property("symbol").toString(), "info.circle");
        QTest::mouseClick(child<ToggleSwitch>("useIntelligence"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            status->text(), "On-device AI sorts, names and finds your folders, on this computer.", 10000);
    }

    void versionRow_data()
    {
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("shown");
        // The three rows cover what versionString() makes of missing parts: "1.2" with "345" gives
        // "1.2 (345)", without a build number the brackets go, and without a version the brackets
        // stand alone.
        QTest::newRow("both") << "1.2"
                              << "345"
                              << "Version 1.2 (345)";
        QTest::newRow("no build number") << "1.2"
                                         << ""
                                         << "Version 1.2";
        QTest::newRow("no version") << ""
                                    << "345"
                                    << "Version (345)";
    }

    void versionRow()
    {
        QFETCH(QString, shortVersion);
        QFETCH(QString, build);
        QFETCH(QString, shown);
        // The label puts "Version " in front of whatever string the window is given.
        makeView(AppUpdater::versionString(shortVersion, build));
        QCOMPARE(child<QLabel>("version")->text(), shown);
        m_view.reset();
        // The program's own version by default.
        makeView(QString());
        QCOMPARE(child<QLabel>("version")->text(), "Version " + AppUpdater::versionString());
    }

    void updatesRows()
    {
        makeView();
        auto* checkNow = child<QAbstractButton>("checkNow");
        auto* automatic = child<ToggleSwitch>("checkAutomatically");
        // Without an updater, no check can start; the switch still keeps its value.
        QVERIFY(!checkNow->isEnabled());
        QTest::mouseClick(automatic, Qt::LeftButton);
        // The value is held by the updater object even though it has no controller that could
        // check.
        QVERIFY(m_fixture->updater->checksAutomatically());
        // Updates are only told of: there is no switch to install them.
        const QStringList texts = shownTexts(m_view.get());
        QVERIFY(texts.contains("Check for updates automatically"));
        // The list includes hidden widgets, so its absence here means the window has no such text
        // at all, not just none on screen.
        QVERIFY(!texts.contains("Download and install updates automatically"));

        // With an updater that can check, "Check Now" hides the panel and checks.
        m_view.reset();
        UpdateController::Configuration configuration;
        // The feed address is on this computer, so the check started below never goes out to the
        // network.
        configuration.feedURL = QUrl("http://127.0.0.1:9/appcast.xml");
        configuration.publicKey = QByteArray(32, 'k');
        configuration.shortVersion = "1.0";
        configuration.settingsFile = m_fixture->dir.filePath("updates.ini");
        // The model goes before the updater it was made with, and is made again once the new
        // updater is in place. The window was already reset above for the same reason.
        m_fixture->model.reset();
        m_fixture->updater = std::make_unique<AppUpdater>(true, configuration);
        m_fixture->makeModel();
        makeView();
        checkNow = child<QAbstractButton>("checkNow");
        QTRY_VERIFY(checkNow->isEnabled());
        QTest::mouseClick(checkNow, Qt::LeftButton);
        QCOMPARE(m_fixture->hidePanelCalls, 1);
        UpdateController* controller = m_fixture->updater->controller();
        // The check may end quickly when the feed doesn't answer, so a check that has already
        // finished, known by its date, counts as well as one still running.
        QVERIFY(controller->isChecking() || controller->lastUpdateCheckDate());
        // A check on its way greys the button out.
        QTRY_VERIFY(!checkNow->isEnabled());
        // Off again although it was switched on above: this updater keeps its settings in a file
        // of its own, which starts empty.
        QVERIFY(!child<ToggleSwitch>("checkAutomatically")->isChecked());
        QTest::mouseClick(child<ToggleSwitch>("checkAutomatically"), Qt::LeftButton);
        QVERIFY(controller->automaticallyChecksForUpdates());
    }

    // A build without an update feed shows no updates section at all: no switch, no version
    // row, no "Check Now".
    void noUpdatesSectionWithoutAFeed()
    {
        // The last argument leaves the update feed out; the empty object means that the settings
        // are at their defaults.
        makeFixture("{}", false, false);
        makeView();
        // Built here and not with shownTexts(), which also lists hidden widgets: the controls of
        // the missing section exist but are hidden.
        QStringList shown;
        for (QLabel* label : m_view->findChildren<QLabel*>())
            if (label->isVisible())
                shown << label->text();
        for (QAbstractButton* button : m_view->findChildren<QAbstractButton*>())
            if (button->isVisible())
                shown << button->text();
        for (const char* text : { "Updates", "Check for updates automatically", "Check Now" })
            QVERIFY2(!shown.contains(QString::fromUtf8(text)), text);
        QVERIFY(!child<QWidget>("version")->isVisible());
        // Proves that the list was filled, so the absent texts above mean something.
        QVERIFY(shown.contains("Start Over…"));
        // The window is as tall as what it shows.
        QTRY_COMPARE(m_view->size(), m_view->sizeHint());
        auto* startOver = child<QWidget>("startOver");
        // The lower edge of the last button must lie inside the window: hiding a section may
        // shrink the window, but not past what is left.
        QCOMPARE(startOver->mapTo(m_view.get(), QPoint(0, 0)).y() + startOver->height()
                < m_view->height(), true);

        // With a feed, the section is there.
        makeFixture("{}");
        makeView();
        QVERIFY(child<QWidget>("checkNow")->isVisible());
        QVERIFY(child<QWidget>("version")->isVisible());
    }

    // "Check Now" greyed out is still read (at least 3:1 against its bezel), in light and in
    // dark, and stands out less than when it can be pressed.
    // A section's header and small print start where its rows' labels do.
    void headersAndFootnotesLineUpWithRowLabels()
    {
        makeView();
        // Where the text starts, in window coordinates. The left edge of the contents is added
        // because labels may have different margins and parents and still have to line up to the
        // eye.
        const auto left = [this](const QLabel* label) {
            return label->mapTo(m_view.get(), QPoint(0, 0)).x() + label->contentsRect().left();
        };
        // Counts the comparisons made. Without the check at the end the test would pass even if no
        // section had a row, a header or a footer to compare.
        int checked = 0;
        for (SettingsSection* section : m_view->findChildren<SettingsSection*>()) {
            const QLabel* row = nullptr;
            for (const QLabel* label : section->findChildren<QLabel*>()) {
                // A label with a buddy is one that names a control, which sets a row's label apart
                // from headers and notes. The first one found stands for the section's rows.
                if (label->buddy()) {
                    row = label;
                    break;
                }
            }
            if (!row)
                continue;
            for (const QLabel* outside : { section->header(), section->footer() }) {
                if (!outside)
                    continue;
                QCOMPARE(left(outside), left(row));
                ++checked;
            }
        }
        QVERIFY(checked >= 3);
    }

    void disabledCheckNowIsLegible_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void disabledCheckNowIsLegible()
    {
        QFETCH(bool, dark);
        makeView();
        // Set on the window itself, so both looks are tested whatever the desktop uses.
        m_view->setPalette(Appearance::standardPalette(dark));
        auto* checkNow = child<QAbstractButton>("checkNow");
        QVERIFY(!checkNow->isEnabled());
        const double disabled = titleContrast(m_view.get(), checkNow);
        QVERIFY2(disabled >= 3, qPrintable(QString::number(disabled)));
        // There is still no updater that could check. The button is enabled by hand only to draw
        // its other look for comparison.
        checkNow->setEnabled(true);
        const double enabled = titleContrast(m_view.get(), checkNow);
        // Both limits together leave a band: with 12:1 when enabled, the disabled title must lie
        // between 3:1 and 9:1. An enabled title below 4:1 can't meet both. The message prints the
        // enabled ratio first.
        QVERIFY2(disabled <= enabled * 0.75, qPrintable(QStringLiteral("%1 %2").arg(enabled).arg(disabled)));
    }

    void sortAllFoldersAgain()
    {
        makeView();
        m_view->showTab(SettingsView::Tab::intelligence);
        auto* sort = child<QAbstractButton>("sortAgain");
        QCOMPARE(sort->text(), "Sort All Folders Again");
        QVERIFY(!sort->isEnabled()); // no folder
        m_fixture->keep("Projects");
        // The button follows the library at once, without the window being shown again.
        QVERIFY(sort->isEnabled());
        // Sets the flag without running a sort, so the button can be seen in both states with no
        // timing involved. A second sort must not be started while one runs.
        ModelStaging::setIsSorting(model(), true);
        QVERIFY(!sort->isEnabled());
        ModelStaging::setIsSorting(model(), false);
        QVERIFY(sort->isEnabled());
        QTest::mouseClick(sort, Qt::LeftButton);
        // The panel opens at once, while the sort runs.
        QCOMPARE(m_fixture->showPanelCalls, 1);
    }

    void texts()
    {
        makeView();
        // Taken while the General tab is shown, yet it holds the Intelligence texts looked for
        // below too, because hidden widgets are listed.
        const QStringList general = shownTexts(m_view.get());
        for (const char* text :
            { "General", "Intelligence", "Shortcut", "Open at login", "Panel position",
                "Alt+Click and Alt+Return open in", "Play sounds", "Show what folders contain", "Updates", "Check for updates automatically", "Check Now",
                "Start Over…", "Use on-device AI", "Sort All Folders Again" }) {
            QVERIFY2(general.contains(QString::fromUtf8(text)), text);
        }
        // The footers name this computer's facilities, not another system's.
        const QString all = general.join('\n');
        // Looks for the words anywhere in the joined texts, minding capitals: "machine" is
        // allowed, "Machine" would fail on "Mac".
        for (const char* word : { "Mac", "macOS", "Finder", "Quick Look", "Apple" })
            QVERIFY2(!all.contains(QString::fromUtf8(word)), word);
        QVERIFY(all.contains("Follows the “Event sounds” setting of your desktop."));
    }

    // The content is exactly 520 wide and as tall as the tab shown; nothing scrolls and
    // nothing is cut off. (How the height gets there: tst_SettingsWindowX11.)
    void eachTabFitsTheWindow()
    {
        makeView();
        QCOMPARE(m_view->width(), SettingsView::kContentWidth);
        // Asks for visibility and not for absence, since a control may own a hidden scrolling
        // list, as a combo box does for its popup.
        for (QAbstractScrollArea* area : m_view->findChildren<QAbstractScrollArea*>())
            QVERIFY2(!area->isVisible(), qPrintable(area->objectName()));
        // The window takes its new size a little after the content changes, so the size is polled
        // before the height is noted down.
        QTRY_COMPARE(m_view->size(), m_view->sizeHint());
        const int general = m_view->height();
        m_view->showTab(SettingsView::Tab::intelligence);
        QCOMPARE(m_view->windowTitle(), "Intelligence");
        QTRY_COMPARE(m_view->size(), m_view->sizeHint());
        // The second tab is shorter, so the way back really tests growing: the window must return
        // to the very height it had.
        QVERIFY(m_view->height() < general);
        auto* last = child<QWidget>("sortAgain");
        // The lower edge of the tab's last control, in window coordinates, may touch the window's
        // edge but not pass it.
        QVERIFY(last->mapTo(m_view.get(), QPoint(0, last->height())).y() <= m_view->height());
        m_view->showTab(SettingsView::Tab::general);
        QTRY_COMPARE(m_view->height(), general);
        auto* startOver = child<QWidget>("startOver");
        QVERIFY(startOver->mapTo(m_view.get(), QPoint(0, startOver->height())).y() <= m_view->height());
    }

    // The buttons of the form keep room round their text: nothing cramped, nothing cut.
    void buttonsFitTheirText()
    {
        makeView();
        for (const char* name : { "checkNow", "startOver", "sortAgain" }) {
            auto* button = child<QAbstractButton>(name);
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            // The cast is unchecked: a name added to this list must belong to a PanelButton.
            const QString symbol = static_cast<PanelButton*>(button)->symbol();
            // Room for the icon: its box at size 13 and a gap of 6 to the text. A button without a
            // symbol needs none.
            const int icon = symbol.isEmpty() ? 0 : int(Symbols::boxSize(13)) + 6;
            // At least 12 on either side: a text 60 wide without an icon asks for 84 or more. The
            // size hint is used because one of the three buttons is on the tab that isn't shown
            // and has not been laid out on screen.
            QVERIFY2(button->sizeHint().width() >= text + icon + 2 * 12, name);
            QVERIFY2(button->sizeHint().height() >= button->fontMetrics().height() + 10, name);
        }
    }
};

// Makes the main() that creates the application and runs the slots above. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSettingsView)
#include "tst_SettingsView.moc"
