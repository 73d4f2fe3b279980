/*
 * Pins down how AppSettings reads and writes its JSON file, how it names and picks the terminal,
 * and how it switches launching at login. The reading tests store hand-written JSON, open it
 * through JsonSettingsFormat and compare the value, turned into text by describe(), with a table.
 * The writing tests assign through the setters, sync or destroy the object, and then parse the raw
 * file with readFile(). Settings files are made afresh for each case, but desktop entries share
 * one applications folder for the whole run, so a test that needs it empty must clear it first.
 */
#include "model/AppSettings.h"
#include "platform/Autostart.h"
#include "platform/JsonSettingsFormat.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One setting as text, so that a table can say what every setting should read as.
QString describe(const AppSettings& s, const QString& name)
{
    auto yesNo = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    if (name == "hotKey") {
        // Both numbers are printed in decimal, so the default hot key reads 49/1179648; having no
        // hot key reads as a word of its own and cannot be mixed up with 0/0.
        const auto& k = s.hotKey();
        return k ? QStringLiteral("%1/%2").arg(k->keyCode).arg(k->modifiers) : QStringLiteral("none");
    }
    if (name == "placement")
        return AppSettings::toString(s.placement());
    if (name == "intelligenceEnabled")
        return yesNo(s.intelligenceEnabled());
    if (name == "terminalBundleID")
        return s.terminalBundleID();
    if (name == "soundsEnabled")
        return yesNo(s.soundsEnabled());
    if (name == "showsFolderContents")
        return yesNo(s.showsFolderContents());
    if (name == "panelSize")
        return QStringLiteral("%1x%2").arg(s.panelSize().width()).arg(s.panelSize().height());
    if (name == "tourDone") {
        // A set has no fixed order, so the steps are sorted before they are joined; otherwise the
        // text could differ from one run to the next.
        QStringList steps(s.tourDone().begin(), s.tourDone().end());
        steps.sort();
        return steps.join(',');
    }
    if (name == "tourDismissed")
        return yesNo(s.tourDismissed());
    if (name == "menuBarHintShown")
        return yesNo(s.menuBarHintShown());
    // A misspelt name in a table stops the run. Returning an empty text instead would let a row
    // that expects one, such as the empty tour, pass by accident.
    qFatal("unknown setting %s", qPrintable(name));
}

// A settings file holding this text under "hotKey".
QByteArray hotKeyStored(const char* json)
{
    // The hot key is stored as a string that itself contains JSON. Going through QJsonDocument
    // escapes the inner quotes, so {"keyCode":49} ends up in the file as "{\"keyCode\":49}".
    return QJsonDocument(QJsonObject { { "hotKey", QString::fromUtf8(json) } }).toJson();
}

QJsonObject readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be read or parsed gives an empty object, so the comparison in the calling
    // test fails on the missing key.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before use, so the files are settings-1.json, settings-2.json and so on, and no path
    // comes up twice.
    int m_fileCounter = 0;

    // A settings file of its own for every case: QSettings keeps what it read of a file
    // for the whole process, so a file is never read twice through two objects here
    // unless a test means to.
    QString writeSettingsFile(const QByteArray& json)
    {
        const QString path = m_dir.filePath(QStringLiteral("settings-%1.json").arg(++m_fileCounter));
        QFile file(path);
        // QVERIFY cannot be used here: on failure it returns without a value, which does not
        // compile in a function that returns a QString.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(json);
        return path;
    }

    // Nothing in this class sets XDG_DATA_HOME, so it has to be set when the test is started.
    QString applicationsDir() const { return qEnvironmentVariable("XDG_DATA_HOME") + "/applications"; }

    void writeDesktopEntry(const QString& relativePath, const QByteArray& text)
    {
        const QString path = applicationsDir() + '/' + relativePath;
        // The path may name a subfolder, as vendor/console.desktop does, so the folders are made
        // on the way.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // On failure QVERIFY leaves only this helper: the failure is recorded, but the calling
        // test runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Only the applications this test installs exist; no $TERMINAL from outside.
        const QString systemData = m_dir.filePath("system-data");
        QDir().mkpath(systemData);
        qputenv("XDG_DATA_DIRS", systemData.toUtf8());
        qunsetenv("TERMINAL");
    }

    void readingRules_data()
    {
        // The rows hold raw file contents, not values passed to the setters, so they can include
        // forms the setters do not write. The setting has to be a name that describe() knows.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");

        // Nothing stored: every default.
        QTest::newRow("empty: hotKey") << QByteArray("{}") << "hotKey"
                                       << "49/1179648";
        QTest::newRow("empty: placement") << QByteArray("{}") << "placement"
                                          << "menuBar";
        QTest::newRow("empty: intelligence") << QByteArray("{}") << "intelligenceEnabled"
                                             << "true";
        QTest::newRow("empty: sounds") << QByteArray("{}") << "soundsEnabled"
                                       << "true";
        QTest::newRow("empty: folder contents") << QByteArray("{}") << "showsFolderContents"
                                                << "true";
        QTest::newRow("empty: panel") << QByteArray("{}") << "panelSize"
                                      << "960x640";
        QTest::newRow("empty: tour") << QByteArray("{}") << "tourDone"
                                     << "";
        QTest::newRow("empty: tour dismissed") << QByteArray("{}") << "tourDismissed"
                                               << "false";
        QTest::newRow("empty: hint") << QByteArray("{}") << "menuBarHintShown"
                                     << "false";
        // No bytes at all is not valid JSON, yet it has to read like {}, with each value absent,
        // and not as an error.
        QTest::newRow("empty file") << QByteArray("") << "hotKey"
                                    << "49/1179648";

        // Hot key: absent is the default, anything stored that does not decode is none.
        QTest::newRow("hotKey stored") << hotKeyStored(R"({"keyCode":0,"modifiers":1048576})") << "hotKey"
                                       << "0/1048576";
        // The empty string is what setHotKey(std::nullopt) writes. Reading it as the default would
        // bring back a hot key that had been switched off.
        QTest::newRow("hotKey empty data is none") << QByteArray(R"({"hotKey": ""})") << "hotKey"
                                                   << "none";
        QTest::newRow("hotKey not JSON") << QByteArray(R"({"hotKey": "space"})") << "hotKey"
                                         << "none";
        // Both numbers are needed; a missing one is not filled in with 0 or with the default's.
        QTest::newRow("hotKey without modifiers") << hotKeyStored(R"({"keyCode":49})") << "hotKey"
                                                  << "none";
        QTest::newRow("hotKey extra keys ignored")
            << hotKeyStored(R"({"keyCode":122,"modifiers":0,"name":"F1"})") << "hotKey"
            << "122/0";
        // Key 49 together with modifiers 786432 reads as the present default. The next two rows
        // change one half each and are returned as stored, so only the exact pair is replaced.
        QTest::newRow("hotKey old Ctrl+Alt+Space default")
            << hotKeyStored(R"({"keyCode":49,"modifiers":786432})") << "hotKey"
            << "49/1179648";
        QTest::newRow("hotKey old modifiers on another key")
            << hotKeyStored(R"({"keyCode":0,"modifiers":786432})") << "hotKey"
            << "0/786432";
        // 1835008 is 786432 + 1048576 and contains every bit of the old modifiers. A test for set
        // bits would wrongly replace it; the old value has to be compared for equality.
        QTest::newRow("hotKey Space with more than the old modifiers")
            << hotKeyStored(R"({"keyCode":49,"modifiers":1835008})") << "hotKey"
            << "49/1835008";
        // A number is not text, so it counts as absent and gives the default, unlike text that
        // does not decode, which gives none.
        QTest::newRow("hotKey a number is no data") << QByteArray(R"({"hotKey": 42})") << "hotKey"
                                                    << "49/1179648";

        // Placement: exactly "center".
        QTest::newRow("placement center") << QByteArray(R"({"placement": "center"})") << "placement"
                                          << "center";
        QTest::newRow("placement Center") << QByteArray(R"({"placement": "Center"})") << "placement"
                                          << "menuBar";
        QTest::newRow("placement menuBar") << QByteArray(R"({"placement": "menuBar"})") << "placement"
                                           << "menuBar";
        QTest::newRow("placement not text") << QByteArray(R"({"placement": 1})") << "placement"
                                            << "menuBar";

        // Switches that default to on: only a stored Boolean false turns them off.
        QTest::newRow("intelligence false") << QByteArray(R"({"intelligenceEnabled": false})") << "intelligenceEnabled"
                                            << "false";
        // The text "false", the number 0, "no" and null all leave the switch on. The flags at the
        // end of this table are read differently and do accept numbers and texts.
        QTest::newRow("intelligence text false")
            << QByteArray(R"({"intelligenceEnabled": "false"})") << "intelligenceEnabled"
            << "true";
        QTest::newRow("intelligence zero") << QByteArray(R"({"intelligenceEnabled": 0})") << "intelligenceEnabled"
                                           << "true";
        QTest::newRow("sounds false") << QByteArray(R"({"soundsEnabled": false})") << "soundsEnabled"
                                      << "false";
        QTest::newRow("sounds text") << QByteArray(R"({"soundsEnabled": "no"})") << "soundsEnabled"
                                     << "true";
        QTest::newRow("sounds null") << QByteArray(R"({"soundsEnabled": null})") << "soundsEnabled"
                                     << "true";
        QTest::newRow("folder contents false")
            << QByteArray(R"({"showsFolderContents": false})") << "showsFolderContents"
            << "false";
        QTest::newRow("folder contents true") << QByteArray(R"({"showsFolderContents": true})") << "showsFolderContents"
                                              << "true";

        // A stored ID is handed back as it is; no test up to here has installed an entry for it.
        QTest::newRow("terminal stored") << QByteArray(R"({"terminalBundleID": "org.kde.konsole.desktop"})")
                                         << "terminalBundleID"
                                         << "org.kde.konsole.desktop";

        // Panel size: only the width decides.
        QTest::newRow("panel 500x900") << QByteArray(R"({"panelSize": "{500, 900}"})") << "panelSize"
                                       << "960x640";
        QTest::newRow("panel 600x100") << QByteArray(R"({"panelSize": "{600, 100}"})") << "panelSize"
                                       << "600x100";
        // 560 is the least width accepted. At 559 the whole size is given up for the default, the
        // height of 700 included; the width is not raised to 560.
        QTest::newRow("panel 559") << QByteArray(R"({"panelSize": "{559, 700}"})") << "panelSize"
                                   << "960x640";
        QTest::newRow("panel 560") << QByteArray(R"({"panelSize": "{560, 300}"})") << "panelSize"
                                   << "560x300";
        // Sizes are kept as fractions and are not rounded to whole points.
        QTest::newRow("panel fractions") << QByteArray(R"({"panelSize": "{700.5, 480.25}"})") << "panelSize"
                                         << "700.5x480.25";
        // Spaces around the braces, the numbers and the comma do not matter to the parser.
        QTest::newRow("panel spaces") << QByteArray(R"({"panelSize": " { 700 ,500 } "})") << "panelSize"
                                      << "700x500";
        QTest::newRow("panel unparseable") << QByteArray(R"({"panelSize": "wide"})") << "panelSize"
                                           << "960x640";
        QTest::newRow("panel not text") << QByteArray(R"({"panelSize": 700})") << "panelSize"
                                        << "960x640";
        // 1e999 is beyond the range of a double. An infinite width would pass a bare check for at
        // least 560, so it has to be turned away on its own account.
        QTest::newRow("panel infinite") << QByteArray(R"({"panelSize": "{1e999, 500}"})") << "panelSize"
                                        << "960x640";

        // Tour steps: an array of texts.
        QTest::newRow("tour steps") << QByteArray(R"({"tourDone": ["recall", "open"]})") << "tourDone"
                                    << "open,recall";
        QTest::newRow("tour one text") << QByteArray(R"({"tourDone": "open"})") << "tourDone"
                                       << "";
        // One element that is not text spoils the whole array: "open" is not kept either.
        QTest::newRow("tour mixed array") << QByteArray(R"({"tourDone": ["open", 3]})") << "tourDone"
                                          << "";
        // The steps are read into a set, so a repeated one counts once.
        QTest::newRow("tour repeated") << QByteArray(R"({"tourDone": ["peek", "peek"]})") << "tourDone"
                                       << "peek";

        // Flags read the lenient way.
        QTest::newRow("dismissed true") << QByteArray(R"({"tourDismissed": true})") << "tourDismissed"
                                        << "true";
        // For these flags the texts "YES" and "1" and the number 2 mean true, while "0", "maybe"
        // and the number 0 mean false.
        QTest::newRow("dismissed YES") << QByteArray(R"({"tourDismissed": "YES"})") << "tourDismissed"
                                       << "true";
        QTest::newRow("dismissed text 1") << QByteArray(R"({"tourDismissed": "1"})") << "tourDismissed"
                                          << "true";
        QTest::newRow("dismissed text 0") << QByteArray(R"({"tourDismissed": "0"})") << "tourDismissed"
                                          << "false";
        QTest::newRow("dismissed other text") << QByteArray(R"({"tourDismissed": "maybe"})") << "tourDismissed"
                                              << "false";
        QTest::newRow("dismissed number 2") << QByteArray(R"({"tourDismissed": 2})") << "tourDismissed"
                                            << "true";
        QTest::newRow("dismissed number 0") << QByteArray(R"({"tourDismissed": 0})") << "tourDismissed"
                                            << "false";
        QTest::newRow("hint shown") << QByteArray(R"({"menuBarHintShown": true})") << "menuBarHintShown"
                                    << "true";
        QTest::newRow("hint false") << QByteArray(R"({"menuBarHintShown": false})") << "menuBarHintShown"
                                    << "false";
    }

    void readingRules()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        AppSettings settings(JsonSettingsFormat::open(writeSettingsFile(stored)));
        QCOMPARE(describe(settings, setting), expected);
    }

    void readingWritesNothing()
    {
        // Both values are ones that are not taken as they stand: the old hot key reads as the
        // default, and a width of 10 is under the limit.
        const QByteArray stored = QJsonDocument(
            QJsonObject { { "hotKey", R"({"keyCode":49,"modifiers":786432})" },
                { "panelSize",
                    "{10, 10}" } }).toJson();
        const QString path = writeSettingsFile(stored);
        {
            AppSettings settings(JsonSettingsFormat::open(path));
            QCOMPARE(describe(settings, "hotKey"), "49/1179648");
            // Pushes out any write that may be waiting, so that the comparison below would catch
            // it. The bytes are compared, not the parsed values, so even a change of layout would
            // show.
            settings.defaults().sync();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
    }

    void oldHotKeyIsReplacedOnlyWhenAssigned()
    {
        const QString path = writeSettingsFile(hotKeyStored(R"({"keyCode":49,"modifiers":786432})"));
        AppSettings settings(JsonSettingsFormat::open(path));
        QSignalSpy changed(&settings, &AppSettings::hotKeyChanged);
        settings.setHotKey(KeyCombo::defaultHotKey());
        QCOMPARE(changed.count(), 0); // it already read as the default
        settings.defaults().sync();
        // No change was announced, but the assignment still has to write; otherwise the old
        // combination would stay in the file for good.
        QCOMPARE(readFile(path).value("hotKey").toString(), R"({"keyCode":49,"modifiers":1179648})");
    }

    // A key that holds an object (hand-edited, or from another version) is replaced whole
    // by the value assigned to it, which then reads back in the next run.
    void objectUnderAKeyIsReplaced()
    {
        const QString path = writeSettingsFile(
            R"({"panelSize": {"width": 900, "height": 500}, "hotKey": {"keyCode": 49}, "placement": {"x": 1}})");
        {
            // The object lives in a scope of its own because destroying it writes what is still
            // pending. The file can then be read without a call to sync().
            AppSettings settings(JsonSettingsFormat::open(path));
            settings.setPanelSize(QSizeF(820, 560));
            settings.setHotKey(std::nullopt);
            settings.setPlacement(AppSettings::PanelPlacement::center);
        }
        const QJsonObject stored = readFile(path);
        // The whole value is compared, so a width or height left over from the old object would
        // fail the test.
        QCOMPARE(stored.value("panelSize"), QJsonValue("{820, 560}"));
        QCOMPARE(stored.value("hotKey"), QJsonValue(""));
        QCOMPARE(stored.value("placement"), QJsonValue("center"));
        AppSettings again(JsonSettingsFormat::open(path));
        QCOMPARE(again.panelSize(), QSizeF(820, 560));
        QCOMPARE(again.hotKey(), std::nullopt);
        QCOMPARE(again.placement(), AppSettings::PanelPlacement::center);
    }

    void storedForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("expected");

        // The hot key and the panel size are stored as text, the hot key's text being JSON itself.
        // The switches, the flags and the list of steps keep their own JSON types.
        QTest::newRow("hotKey") << "hotKey" << QJsonValue(R"({"keyCode":0,"modifiers":1310720})");
        QTest::newRow("placement") << "placement" << QJsonValue("center");
        QTest::newRow("intelligence") << "intelligenceEnabled" << QJsonValue(false);
        QTest::newRow("terminal") << "terminalBundleID" << QJsonValue("xterm.desktop");
        QTest::newRow("sounds") << "soundsEnabled" << QJsonValue(false);
        QTest::newRow("folder contents") << "showsFolderContents" << QJsonValue(false);
        QTest::newRow("panel") << "panelSize" << QJsonValue("{700.5, 480}");
        // The test assigns recall, open, drop; the file gets them sorted, so its contents do not
        // depend on the order of a set.
        QTest::newRow("tour") << "tourDone" << QJsonValue(QJsonArray { "drop", "open", "recall" });
        QTest::newRow("dismissed") << "tourDismissed" << QJsonValue(true);
        QTest::newRow("hint") << "menuBarHintShown" << QJsonValue(true);
    }

    void storedForms()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, expected);
        const QString path = writeSettingsFile("{}");
        AppSettings settings(JsonSettingsFormat::open(path));
        // Each value differs from what an empty file reads as, so a setter that wrote nothing, or
        // wrote the default, would be noticed.
        settings.setHotKey(KeyCombo { 0, 1310720 });
        settings.setPlacement(AppSettings::PanelPlacement::center);
        settings.setIntelligenceEnabled(false);
        settings.setTerminalBundleID("xterm.desktop");
        settings.setSoundsEnabled(false);
        settings.setShowsFolderContents(false);
        settings.setPanelSize(QSizeF(700.5, 480));
        settings.setTourDone({ "recall", "open", "drop" });
        settings.setTourDismissed(true);
        settings.setMenuBarHintShown(true);
        settings.defaults().sync();
        const QJsonObject file = readFile(path);
        // Ten setters were called, so there must be ten keys: a stray extra one or two settings
        // sharing a key would show here.
        QCOMPARE(file.size(), 10);
        QCOMPARE(file.value(key), expected);
    }

    void noHotKeyIsStoredAsEmptyDataAndStays()
    {
        const QString path = writeSettingsFile("{}");
        {
            AppSettings settings(JsonSettingsFormat::open(path));
            QSignalSpy changed(&settings, &AppSettings::hotKeyChanged);
            // An absent key means the default, so having no hot key is a real change from an empty
            // file: it is announced, and it needs a stored form of its own.
            settings.setHotKey(std::nullopt);
            QCOMPARE(changed.count(), 1);
        }
        QCOMPARE(readFile(path).value("hotKey"), QJsonValue(""));
        AppSettings again(JsonSettingsFormat::open(path));
        QCOMPARE(again.hotKey(), std::nullopt);
    }

    // Every assignment writes its key; only a real change is announced.
    void assignmentWritesAndSignalsOnlyChanges()
    {
        const QString path = writeSettingsFile("{}");
        AppSettings settings(JsonSettingsFormat::open(path));
        QSignalSpy sounds(&settings, &AppSettings::soundsEnabledChanged);
        QSignalSpy panel(&settings, &AppSettings::panelSizeChanged);
        QSignalSpy hotKey(&settings, &AppSettings::hotKeyChanged);
        QSignalSpy tour(&settings, &AppSettings::tourDoneChanged);

        // All four values equal what the empty file already reads as. Nothing is announced, yet
        // each key appears in the file.
        settings.setSoundsEnabled(true);
        settings.setPanelSize(AppSettings::defaultPanelSize);
        settings.setHotKey(KeyCombo::defaultHotKey());
        settings.setTourDone({});
        settings.defaults().sync();
        QCOMPARE(sounds.count(), 0);
        QCOMPARE(panel.count(), 0);
        QCOMPARE(hotKey.count(), 0);
        QCOMPARE(tour.count(), 0);
        const QJsonObject written = readFile(path);
        QCOMPARE(written.value("soundsEnabled"), QJsonValue(true));
        QCOMPARE(written.value("panelSize"), QJsonValue("{960, 640}"));
        QCOMPARE(written.value("tourDone"), QJsonValue(QJsonArray {}));
        QVERIFY(written.contains("hotKey"));

        settings.setSoundsEnabled(false);
        settings.setSoundsEnabled(false);
        QCOMPARE(sounds.count(), 1);
        // Three assignments make two changes: from 49/1179648 to 49/1835008, then the same again,
        // then to 50/1835008.
        settings.setHotKey(KeyCombo { 49, 1835008 });
        settings.setHotKey(KeyCombo { 49, 1835008 });
        settings.setHotKey(KeyCombo { 50, 1835008 });
        QCOMPARE(hotKey.count(), 2);
        QCOMPARE(settings.soundsEnabled(), false);

        // However small the difference, another size is a change.
        settings.setPanelSize(QSizeF(960 + 1e-10, 640));
        // QSizeF's own == is fuzzy and takes 960 and 960 + 1e-10 for equal, so the setter has to
        // compare width and height exactly for this to be counted.
        QCOMPARE(panel.count(), 1);
        settings.setPanelSize(QSizeF(960 + 1e-10, 640));
        QCOMPARE(panel.count(), 1);
    }

    void tourStepsChangedInPlaceArePersisted()
    {
        const QString path = writeSettingsFile("{}");
        AppSettings settings(JsonSettingsFormat::open(path));
        QSignalSpy changed(&settings, &AppSettings::tourDoneChanged);
        // Inserting in place neither writes nor announces anything; persistTourDone() does both.
        // That is why two insertions give a single signal here.
        settings.tourDoneInPlace().insert("recall");
        settings.tourDoneInPlace().insert("open");
        settings.persistTourDone();
        settings.defaults().sync();
        QCOMPARE(readFile(path).value("tourDone"), QJsonValue(QJsonArray { "open", "recall" }));
        // The tour's views follow steps inserted in place too, once each change.
        QCOMPARE(changed.count(), 1);
        // The step is already in the set, so persisting again finds nothing new to announce.
        settings.tourDoneInPlace().insert("open");
        settings.persistTourDone();
        QCOMPARE(changed.count(), 1);
        settings.setTourDone({ "open", "recall" });
        QCOMPARE(changed.count(), 1);
        // The set already contains "peek" when it is handed to setTourDone(), so comparing it with
        // the current set would find no change. The signal has to be decided against the steps
        // last announced.
        settings.tourDoneInPlace().insert("peek");
        settings.setTourDone(settings.tourDone());
        QCOMPARE(changed.count(), 2);
    }

    // What was written is read back by another process, as the program reads it at its
    // next launch (this process keeps its own copy of what it wrote).
    void storedSettingsReadBackInAnotherProcess()
    {
        const QString path = writeSettingsFile("{}");
        {
            AppSettings settings(JsonSettingsFormat::open(path));
            settings.setHotKey(KeyCombo { 122, 0 });
            settings.setPlacement(AppSettings::PanelPlacement::center);
            settings.setIntelligenceEnabled(false);
            settings.setTerminalBundleID("xterm.desktop");
            settings.setSoundsEnabled(false);
            settings.setShowsFolderContents(false);
            settings.setPanelSize(QSizeF(1200.5, 300));
            settings.setTourDone({ "peek", "drop" });
            settings.setTourDismissed(true);
            settings.setMenuBarHintShown(true);
        }
        QProcess probe;
        // SETTINGS_PROBE comes from the build as a string literal with the path of the helper
        // program, which gets the settings file as its only argument.
        probe.start(QStringLiteral(SETTINGS_PROBE), { path });
        // This is false as well when the program could not be started, so a wrong path fails here
        // and not at the comparison of the lines.
        QVERIFY(probe.waitForFinished(20000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // The order of the lines counts, since the lists are compared whole. The steps were
        // assigned as peek, drop and come back sorted.
        const QStringList expected { "hotKey=122/0", "placement=center", "intelligenceEnabled=false",
            "terminalBundleID=xterm.desktop", "soundsEnabled=false", "showsFolderContents=false",
            "panelSize=1200.5x300", "tourDone=drop,peek", "tourDismissed=true", "menuBarHintShown=true" };
        QCOMPARE(lines, expected);
    }

    void panelSizeText_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << QSizeF(960, 640) << "{960, 640}";
        QTest::newRow("fraction") << QSizeF(600.25, 100.5) << "{600.25, 100.5}";
        // 1000 / 3 has no finite decimal form. Sixteen digits are written, enough for the text to
        // give the same double back.
        QTest::newRow("thirds") << QSizeF(1000.0 / 3, 1) << "{333.3333333333333, 1}";
        // The conversion itself knows no limits: {0, 0} parses here, and the least width of 560
        // applies only when the size is read as the panel's setting.
        QTest::newRow("zero") << QSizeF(0, 0) << "{0, 0}";
    }

    void panelSizeText()
    {
        QFETCH(QSizeF, size);
        QFETCH(QString, text);
        QCOMPARE(AppSettings::sizeToString(size), text);
        const auto back = AppSettings::sizeFromString(text);
        QVERIFY(back);
        QCOMPARE(back->width(), size.width());
        QCOMPARE(back->height(), size.height());
    }

    void placementTitles()
    {
        // The numbers are fixed as well as the titles, so a further placement has to come after
        // these two.
        QCOMPARE(int(AppSettings::PanelPlacement::menuBar), 0);
        QCOMPARE(int(AppSettings::PanelPlacement::center), 1);
        QCOMPARE(AppSettings::title(AppSettings::PanelPlacement::menuBar), "Under the tray icon");
        QCOMPARE(AppSettings::title(AppSettings::PanelPlacement::center), "Center of the screen");
    }

    void terminalName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("installed") << "test-term.desktop"
                                   << "Test Term";
        // A hyphen in an ID can stand for a subfolder: the entry for this ID is written to
        // vendor/console.desktop.
        QTest::newRow("in a vendor folder") << "vendor-console.desktop"
                                            << "Vendor Console";
        QTest::newRow("not installed") << "org.example.Missing.desktop"
                                       << "Terminal";
        // A well-known application keeps its name: the settings' picker shows the same.
        QTest::newRow("well known, not installed") << "code.desktop"
                                                   << "Visual Studio Code";
        // An entry marked Hidden=true counts as not installed, and so does one whose TryExec
        // program does not exist, as in the next row. Both give the general name, not the one in
        // the entry.
        QTest::newRow("hidden") << "hidden-term.desktop"
                                << "Terminal";
        QTest::newRow("program missing") << "tryexec-term.desktop"
                                         << "Terminal";
        QTest::newRow("not an entry ID") << "../test-term.desktop"
                                         << "Terminal";
        QTest::newRow("empty") << ""
                               << "Terminal";
    }

    void terminalName()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        // All entries are written again for each row, so a row can also be run by itself.
        writeDesktopEntry("test-term.desktop", "[Desktop Entry]\nType=Application\nName=Test Term\nExec=tt\n");
        writeDesktopEntry(
            "vendor/console.desktop", "[Desktop Entry]\nType=Application\nName=Vendor Console\nExec=vc\n");
        writeDesktopEntry("hidden-term.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\n");
        writeDesktopEntry("tryexec-term.desktop",
            "[Desktop Entry]\nType=Application\nName=Gone\nTryExec=/nonexistent/term\nExec=x\n");
        // Starts from an empty file so that the ID in each row differs from the one read before,
        // which the count of one change below relies on.
        AppSettings settings(JsonSettingsFormat::open(writeSettingsFile("{}")));
        QSignalSpy changed(&settings, &AppSettings::terminalBundleIDChanged);
        settings.setTerminalBundleID(id);
        QCOMPARE(settings.terminalName(), name);
        // Views that show the name follow the identifier.
        QCOMPARE(changed.count(), 1);
    }

    void terminalNameInTheCurrentLanguage()
    {
        writeDesktopEntry("lang-term.desktop",
            "[Desktop Entry]\nType=Application\nName=Terminal Emulator\n"
            "Name[fr]=Émulateur de terminal\nName[de_CH]=Terminal (CH)\nExec=t\n");
        AppSettings settings(
            JsonSettingsFormat::open(writeSettingsFile(R"({"terminalBundleID": "lang-term.desktop"})")));
        // A default-constructed QLocale is the default of this moment. It is kept because
        // setDefault() works on the whole process and would carry over into later tests.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
        // There is no Name[fr_CA], so the country is dropped and Name[fr] is used. Swiss German
        // matches Name[de_CH] exactly, and Italian, having no translation, gets the plain Name.
        QCOMPARE(settings.terminalName(), "Émulateur de terminal");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
        // The same object answers differently after each change of locale, so a name found once
        // must not be kept for good.
        QCOMPARE(settings.terminalName(), "Terminal (CH)");
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        QCOMPARE(settings.terminalName(), "Terminal Emulator");
        QLocale::setDefault(previous);
    }

    void defaultTerminalIsTheFirstInstalled()
    {
        // Entries left by earlier tests would count as installed, so the folder is emptied before
        // the choice is tested.
        QDir(applicationsDir()).removeRecursively();
        {
            AppSettings settings(JsonSettingsFormat::open(writeSettingsFile("{}")));
            // With nothing installed the ID is still not empty: a fixed one is used, along with
            // the general name.
            QCOMPARE(settings.terminalBundleID(), "org.gnome.Terminal.desktop");
            QCOMPARE(settings.terminalName(), "Terminal");
        }
        writeDesktopEntry("xterm.desktop", "[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\n");
        writeDesktopEntry("org.kde.konsole.desktop", "[Desktop Entry]\nType=Application\nName=Konsole\nExec=k\n");
        {
            AppSettings settings(JsonSettingsFormat::open(writeSettingsFile("{}")));
            // The entry written first is not the one picked, so the order of preference belongs to
            // the program and not to the time of installing.
            QCOMPARE(settings.terminalBundleID(), "org.kde.konsole.desktop");
            QCOMPARE(settings.terminalName(), "Konsole");
        }
        writeDesktopEntry("kitty.desktop", "[Desktop Entry]\nType=Application\nName=kitty\nExec=kitty\n");
        // TERMINAL holds the path of a program. Its file name, kitty, leads to kitty.desktop,
        // which now wins over the entry preferred a moment ago although that one is still
        // installed.
        qputenv("TERMINAL", "/usr/bin/kitty");
        {
            AppSettings settings(JsonSettingsFormat::open(writeSettingsFile("{}")));
            QCOMPARE(settings.terminalBundleID(), "kitty.desktop");
        }
        // The variable belongs to the whole process, so it is removed before anything else asks
        // for a terminal.
        qunsetenv("TERMINAL");
        // A stored choice wins over what is installed.
        AppSettings stored(JsonSettingsFormat::open(writeSettingsFile(R"({"terminalBundleID": "xterm.desktop"})")));
        QCOMPARE(stored.terminalName(), "XTerm");
    }

    void launchAtLogin()
    {
        // The state is kept in the autostart entry and not in a settings file, which is why no
        // AppSettings object is needed. The test relies on no entry being there at the start.
        QVERIFY(!AppSettings::launchAtLogin());
        AppSettings::setLaunchAtLogin(true);
        QVERIFY(AppSettings::launchAtLogin());
        QFile entry(Autostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The quotes keep a path with spaces together as one argument, and the line break right
        // after them shows that no arguments follow. The path is that of the running program, here
        // the test itself.
        QVERIFY(entry.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
        entry.close();
        AppSettings::setLaunchAtLogin(false);
        QVERIFY(!AppSettings::launchAtLogin());
        QVERIFY(!QFile::exists(Autostart::entryPath()));
    }

    void launchAtLoginFailureIsLogged()
    {
        // The autostart folder cannot be made: a file stands in its place.
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        // A file cannot be created where a folder stands, so the folder an earlier test may have
        // made has to go first.
        QDir(folder).removeRecursively();
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        LogCapture log;
        AppSettings::setLaunchAtLogin(true);
        // The setter returns nothing, so a caller learns of the failure by asking again: the
        // answer comes from what is on disk and not from what was requested.
        QVERIFY(!AppSettings::launchAtLogin());
        const QStringList messages = log.messages("com.vantorel.Cubbyhold.app");
        QCOMPARE(messages.size(), 1);
        // The prefix is 31 characters long, so a longer message means that a reason follows it.
        QVERIFY2(messages.first().startsWith("Launch at login change failed: ") && messages.first().size() > 31,
            qPrintable(messages.first()));
        QCOMPARE(log.lines().first().type, QtCriticalMsg);
        // The blocking file is taken away so that the folder can be made again afterwards.
        QFile::remove(folder);
    }
};

// A core application is enough, so no display is needed. There has to be one, though, because
// applicationFilePath() depends on it.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
