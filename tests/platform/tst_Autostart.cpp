/*
 * Checks Autostart by its effect on disk: tests switch it on or off, then read the desktop entry
 * back as bytes or through DesktopEntries. Two places matter: the person's own entry at
 * Autostart::entryPath() and a system entry below m_systemConfig, which initTestCase names in
 * XDG_CONFIG_DIRS before the other tests run. cleanup removes both files after a test or data row,
 * so that one result does not depend on the entries of another. XDG_CONFIG_HOME has to be set
 * before the program starts.
 */
#include "platform/Autostart.h"
#include "support/TestFiles.h"
#include "platform/DesktopEntries.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// The Exec value back to one program path, by the Desktop Entry rules: the string
// escapes first, then one quoted argument with its backslash escapes, then "%%".
QString programFromExec(const QString& value)
{
    // Undoes the outer layer first. For a quote in a path the file holds two backslashes and the
    // quote; this leaves one backslash and the quote, and the loop below leaves the quote.
    const QString unescaped = DesktopEntries::unescapeValue(value);
    if (unescaped.size() < 2 || !unescaped.startsWith('"') || !unescaped.endsWith('"'))
        return QStringLiteral("<not one quoted argument>");
    QString program;
    // Runs between the outer quotes. The extra steps of i in the body stay in range: the furthest
    // they reach is the closing quote.
    for (qsizetype i = 1; i < unescaped.size() - 1; ++i) {
        QChar c = unescaped.at(i);
        // Inside a quoted argument these three need a backslash, so a bare one means an escape was
        // left out. The marker text takes the place of the path and shows the reason in the failed
        // comparison.
        if (c == '"' || c == '`' || c == '$')
            return QStringLiteral("<unescaped %1>").arg(c);
        if (c == '\\') {
            c = unescaped.at(++i);
            if (c != '"' && c != '`' && c != '$' && c != '\\')
                return QStringLiteral("<bad escape>");
        } else if (c == '%') {
            // A doubled percent gives one, as c still holds the first. A percent before another
            // character is a field code, which would be replaced at launch.
            if (unescaped.at(++i) != '%')
                return QStringLiteral("<field code>");
        }
        program += c;
    }
    return program;
}

// A file that cannot be opened reads as empty, so a missing entry fails the content checks.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


} // namespace

class TestAutostart : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_systemConfig;

    QString systemEntry() const { return m_systemConfig.filePath("autostart/com.vantorel.Cubbyhold.desktop"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_systemConfig.isValid());
        // Replaces the system's list of folders with an empty one, so an entry installed on the
        // machine cannot make isEnabled() true.
        qputenv("XDG_CONFIG_DIRS", m_systemConfig.path().toUtf8());
        // The tests overwrite and delete this path, so it is first checked to lie in the
        // configured home.
        QCOMPARE(Autostart::entryPath(),
            qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/com.vantorel.Cubbyhold.desktop");
    }

    void cleanup()
    {
        // Many tests leave one of the two files or none; removing an absent file just returns
        // false, which is ignored.
        QFile::remove(Autostart::entryPath());
        QFile::remove(systemEntry());
    }

    void execValue_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "/usr/bin/cubbyhold"
                               << R"("/usr/bin/cubbyhold")";
        QTest::newRow("spaces") << "/opt/My Apps/cubbyhold"
                                << R"("/opt/My Apps/cubbyhold")";
        // Two layers of escaping: quoting puts one backslash before the quote, and the string
        // escapes double that backslash, so the file holds two backslashes and a quote.
        QTest::newRow("quote") << "/opt/a\"b/cubbyhold"
                               << "\"/opt/a\\\\\"b/cubbyhold\"";
        // One backslash becomes two by quoting and four by the string escapes.
        QTest::newRow("backslash") << "/opt/a\\b"
                                   << "\"/opt/a\\\\\\\\b\"";
        QTest::newRow("dollar and backtick") << "/opt/$HOME/`id`"
                                             << R"("/opt/\\$HOME/\\`id\\`")";
        QTest::newRow("percent") << "/opt/100%/x %f"
                                 << R"("/opt/100%%/x %%f")";
        QTest::newRow("semicolon") << "/opt/a;rm -rf x"
                                   << R"("/opt/a;rm -rf x")";
        // A newline belongs to the string escapes alone, so it is written as a single backslash
        // and an n.
        QTest::newRow("newline") << "/opt/a\nb"
                                 << R"("/opt/a\nb")";
    }

    void execValue()
    {
        QFETCH(QString, program);
        QFETCH(QString, value);
        QCOMPARE(Autostart::execValue(program), value);
        // The exact text above pins the format; reading it back proves that no character of the
        // path is lost on the way.
        QCOMPARE(programFromExec(Autostart::execValue(program)), program);
    }

    // Every string value written with the escapes of the format reads back as it was, spaces at
    // either end included: readers drop unescaped blanks around a value.
    void stringValuesReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Cubbyhold" << "Cubbyhold";
        QTest::newRow("inner spaces") << "My  Apps x" << "My  Apps x";
        QTest::newRow("leading space") << " a" << R"(\sa)";
        QTest::newRow("trailing spaces") << "a  " << R"(a\s\s)";
        QTest::newRow("spaces only") << "   " << R"(\s\s\s)";
        QTest::newRow("both ends") << " a b " << R"(\sa b\s)";
        // Just the outermost characters count: the first space follows a tab, which is itself
        // written as an escape, so it stays plain, while the last one ends the value and becomes
        // \s.
        QTest::newRow("space beside a tab") << "\t a\t " << R"(\t a\t\s)";
        QTest::newRow("newline and return") << "a\r\nb" << R"(a\r\nb)";
        // A backslash followed by an s in the value must not come back as a space, hence the
        // doubling.
        QTest::newRow("backslashes") << R"(\s\)" << R"(\\s\\)";
        QTest::newRow("empty") << "" << "";
    }

    void stringValuesReadBackAsWritten()
    {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(DesktopEntries::escapeValue(value), escaped);
        QCOMPARE(DesktopEntries::unescapeValue(escaped), value);
        QTemporaryDir dir;
        const QString path = dir.filePath("entry.desktop");
        // Comment has blanks around its equals sign and Name has none; both must read the same,
        // with escaped spaces kept and bare ones dropped.
        writeFile(path, "[Desktop Entry]\nType=Application\nName=" + escaped.toUtf8() + "\nComment = " + escaped.toUtf8()
                + "\n");
        const QHash<QString, QString> keys = DesktopEntries::readMainGroup(path);
        QCOMPARE(keys.value("Name"), value);
        QCOMPARE(keys.value("Comment"), value);
    }

    void enableWritesAnEntryAndDisableRemovesIt()
    {
        QVERIFY(!Autostart::isEnabled());
        QString error;
        QVERIFY(Autostart::setEnabled(true, "/opt/My Apps/cubbyhold", &error));
        QVERIFY(Autostart::isEnabled());
        const QByteArray text = read(Autostart::entryPath());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        QVERIFY(text.contains("\nExec=\"/opt/My Apps/cubbyhold\"\n"));
        // The icon it names is the one the program installs.
        const QString icon = DesktopEntries::readMainGroup(Autostart::entryPath()).value(QStringLiteral("Icon"));
        QVERIFY(QFileInfo::exists(QStringLiteral(CUBBYHOLD_ICONS_DIR "/") + icon + QStringLiteral(".svg")));
        // And desktops accept the entry as it is written.
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QProcess validate;
            validate.start(QStringLiteral("desktop-file-validate"), { Autostart::entryPath() });
            QVERIFY(validate.waitForFinished(10000));
            // Output fails the test even with exit code 0, so hints and warnings count too. The
            // message shows the entry as written.
            QVERIFY2(validate.exitCode() == 0 && validate.readAllStandardOutput().isEmpty(),
                qPrintable(QString::fromUtf8(read(Autostart::entryPath()))));
        }
        QVERIFY(Autostart::setEnabled(false, "/opt/My Apps/cubbyhold", &error));
        QVERIFY(!QFile::exists(Autostart::entryPath()));
        QVERIFY(!Autostart::isEnabled());
        // Turning off what is off is no failure.
        QVERIFY(Autostart::setEnabled(false, "/opt/My Apps/cubbyhold", &error));
    }

    void stateIsReadFromTheEntries_data()
    {
        QTest::addColumn<QByteArray>("own");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<bool>("enabled");
        const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=cubbyhold\n";
        // A null array means that the file is not written at all, which differs from writing an
        // empty one.
        QTest::newRow("none") << QByteArray() << QByteArray() << false;
        QTest::newRow("own") << entry << QByteArray() << true;
        QTest::newRow("own hidden") << entry + "Hidden=true\n" << QByteArray() << false;
        QTest::newRow("own switched off") << entry + "X-GNOME-Autostart-enabled=false\n" << QByteArray() << false;
        QTest::newRow("own switched on") << entry + "X-GNOME-Autostart-enabled=true\n" << QByteArray() << true;
        QTest::newRow("hidden in another group") << entry + "[Other]\nHidden=true\n" << QByteArray() << true;
        QTest::newRow("not an entry") << QByteArray("garbage\n") << QByteArray() << false;
        QTest::newRow("system") << QByteArray() << entry << true;
        // The person's own entry decides when both exist, so Hidden there switches off a system
        // entry that is on.
        QTest::newRow("system hidden by own") << entry + "Hidden=true\n" << entry << false;
        // The capital T is deliberate: the value counts as true in this spelling too.
        QTest::newRow("system hidden") << QByteArray() << entry + "Hidden=True\n" << false;
    }

    void stateIsReadFromTheEntries()
    {
        QFETCH(QByteArray, own);
        QFETCH(QByteArray, system);
        QFETCH(bool, enabled);
        if (!own.isNull())
            writeFile(Autostart::entryPath(), own);
        if (!system.isNull())
            writeFile(systemEntry(), system);
        QCOMPARE(Autostart::isEnabled(), enabled);
    }

    void disablingHidesASystemEntry()
    {
        writeFile(systemEntry(), "[Desktop Entry]\nType=Application\nExec=cubbyhold\n");
        QVERIFY(Autostart::isEnabled());
        QVERIFY(Autostart::setEnabled(false, "/usr/bin/cubbyhold"));
        QVERIFY(!Autostart::isEnabled());
        // Removing the own entry would let the system one take effect again, so switching off
        // writes an own entry that hides it.
        QVERIFY(read(Autostart::entryPath()).contains("\nHidden=true\n"));
        QVERIFY(Autostart::setEnabled(true, "/usr/bin/cubbyhold"));
        QVERIFY(Autostart::isEnabled());
    }

    // Desktops refuse an autostart entry whose Exec holds a "%" in a quoted argument, so
    // such an entry would read as on and never start anything: it is not written.
    void programPathWithPercentIsRefused()
    {
        QString error;
        QVERIFY(!Autostart::setEnabled(true, "/opt/100%/cubbyhold", &error));
        QVERIFY2(error.contains('%'), qPrintable(error));
        QVERIFY(!QFile::exists(Autostart::entryPath()));
        QVERIFY(!Autostart::isEnabled());
        // Switching off still works.
        QVERIFY(Autostart::setEnabled(false, "/opt/100%/cubbyhold"));
    }

    void failureIsReported()
    {
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        QDir(folder).removeRecursively();
        // A plain file where the autostart folder belongs makes creating the folder and the entry
        // impossible.
        writeFile(folder, "not a folder");
        QString error;
        QVERIFY(!Autostart::setEnabled(true, "/usr/bin/cubbyhold", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!Autostart::isEnabled());
        // cleanup removes the entry path, not its folder, so this file would block the tests that
        // follow.
        QFile::remove(folder);
    }

    // A full disk: the entry in place stays whole and the change is refused with its reason.
    void aFullDiskKeepsTheEntry()
    {
        QVERIFY(Autostart::setEnabled(true, "/opt/old/cubbyhold"));
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        const QByteArray before = read(Autostart::entryPath());
        FullDisk disk(folder, 64);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        // The folder now shows the mounted disk, so the entry is put there again before the disk
        // is filled.
        writeFile(Autostart::entryPath(), before);
        QVERIFY(disk.fill());
        QString error;
        QVERIFY(!Autostart::setEnabled(true, "/opt/new/cubbyhold", &error));
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QCOMPARE(read(Autostart::entryPath()), before);
        QVERIFY(Autostart::isEnabled());
        // Nothing but the filler and the entry remains, so the failed write left no partial file
        // behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList({ ".full-disk-filler", "com.vantorel.Cubbyhold.desktop" }));
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_Autostart.moc"
