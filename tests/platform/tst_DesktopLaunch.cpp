#include "platform/DesktopLaunch.h"
#include "platform/DesktopEntries.h"
#include "support/InstalledApps.h"
#include "support/StandInProgram.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using DesktopEntries::LaunchContext;

namespace {

QString applicationsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

// Writes the header itself, so keys holds just the lines after it. The file is closed on return,
// which puts the content on disk before a launch reads it.
void writeEntry(const QString& id, const QByteArray& keys)
{
    QDir().mkpath(applicationsDir());
    QFile file(applicationsDir() + QLatin1Char('/') + id);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Desktop Entry]\nType=Application\n" + keys);
}

} // namespace

class TestDesktopLaunch : public QObject {
    Q_OBJECT

private slots:
    void expandingExecLines_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("paths");
        // No value means that the line is refused as a whole, which differs from a list with fewer
        // arguments.
        QTest::addColumn<std::optional<QStringList>>("expected");
        // Holds a space, a semicolon, a command substitution and quotes. In the rows that expect
        // success it has to stay one argument with no character changed.
        const QString folder = QStringLiteral("/home/ann/a b; $(touch x) \"c\"");
        const QString uri = QStringLiteral("file:///home/ann/a%20b;%20$(touch%20x)%20%22c%22");
        const QStringList one { folder };
        const QStringList two { folder, QStringLiteral("/tmp/second") };
        using L = std::optional<QStringList>;

        QTest::newRow("plain") << "viewer" << one << L(QStringList { "viewer" });
        QTest::newRow("%f") << "viewer --open %f" << one << L(QStringList { "viewer", "--open", folder });
        QTest::newRow("%f takes the first") << "viewer %f" << two << L(QStringList { "viewer", folder });
        QTest::newRow("%F") << "viewer %F" << two << L(QStringList { "viewer", folder, "/tmp/second" });
        QTest::newRow("%u") << "viewer %u" << one << L(QStringList { "viewer", uri });
        QTest::newRow("%U") << "viewer %U" << two << L(QStringList { "viewer", uri, "file:///tmp/second" });
        // A code without a path vanishes together with its argument; an empty string in its place
        // would reach the program as an argument.
        QTest::newRow("%f without a path") << "viewer %f" << QStringList {} << L(QStringList { "viewer" });
        QTest::newRow("%F without a path") << "viewer %F --x" << QStringList {} << L(QStringList { "viewer", "--x" });
        QTest::newRow("%f inside an argument")
            << "viewer --file=%f" << one << L(QStringList { "viewer", "--file=" + folder });
        QTest::newRow("%%") << "viewer 100%% %f" << one << L(QStringList { "viewer", "100%", folder });
        QTest::newRow("quoted argument") << "\"/opt/My Viewer/bin/viewer\" \"a \\\"b\\\" \\$c \\\\ \\`d\\`\" %f" << one
                                         << L(QStringList { "/opt/My Viewer/bin/viewer", "a \"b\" $c \\ `d`", folder });
        QTest::newRow("%% in quotes") << "viewer \"50%%\"" << one << L(QStringList { "viewer", "50%" });
        QTest::newRow("deprecated codes dropped")
            << "viewer %d %D %n %N %v %m %f" << one << L(QStringList { "viewer", folder });
        // One code can give two arguments: %i becomes --icon and the icon's name. The application
        // name stays one argument in spite of its space, as codes are filled in after the line is
        // split.
        QTest::newRow("%i %c %k") << "viewer %i --caption %c --entry %k" << one
                                  << L(QStringList { "viewer", "--icon", "viewer-icon", "--caption", "My Viewer",
                                         "--entry", "/usr/share/applications/viewer.desktop" });
        QTest::newRow("repeated spaces") << "viewer   --a    %f " << one << L(QStringList { "viewer", "--a", folder });

        // Refused lines.
        QTest::newRow("file code in quotes") << "sh -c \"cd %f\"" << one << L();
        QTest::newRow("unbalanced quote") << "viewer \"abc" << one << L();
        // A backslash before an n is no escape within a quoted argument, so the line is refused
        // instead of guessed at.
        QTest::newRow("bad escape in quotes") << "viewer \"a\\nb\"" << one << L();
        QTest::newRow("reserved outside quotes") << "viewer %f; rm -rf ~" << one << L();
        QTest::newRow("pipe") << "viewer|cat" << one << L();
        QTest::newRow("unknown code") << "viewer %z" << one << L();
        QTest::newRow("lone percent") << "viewer %" << one << L();
        // %F can grow into several arguments, so it has to stand alone, unlike %f two groups of
        // rows above.
        QTest::newRow("%F inside an argument") << "viewer --files=%F" << one << L();
        QTest::newRow("empty") << "" << one << L();
        // With no path the code leaves nothing, so there is no program to run.
        QTest::newRow("only a code") << "%f" << QStringList {} << L();
    }
    void expandingExecLines()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, paths);
        QFETCH(std::optional<QStringList>, expected);
        LaunchContext context;
        context.paths = paths;
        context.icon = QStringLiteral("viewer-icon");
        context.name = QStringLiteral("My Viewer");
        context.entryPath = QStringLiteral("/usr/share/applications/viewer.desktop");
        QCOMPARE(DesktopEntries::expandExec(exec, context), expected);
    }

    void iconCodeWithoutIconLeavesNothing()
    {
        // Only the paths are given. An empty icon must leave out --icon as well, or the program
        // would take the path after it for the icon's name.
        QCOMPARE(DesktopEntries::expandExec(QStringLiteral("viewer %i %f"), LaunchContext { { "/a" }, {}, {}, {} }),
            std::optional<QStringList>(QStringList { "viewer", "/a" }));
    }

    void splitting()
    {
        QCOMPARE(DesktopEntries::splitExec(QStringLiteral("a \"b c\" d")),
            std::optional<QStringList>(QStringList { "a", "b c", "d" }));
        // A quote has to open an argument, not start in the middle of one.
        QCOMPARE(DesktopEntries::splitExec(QStringLiteral("a b\"c\"")), std::nullopt);
        // Blanks alone give no value rather than an empty list, so a caller cannot go on without a
        // program.
        QCOMPARE(DesktopEntries::splitExec(QStringLiteral("   ")), std::nullopt);
    }

    // A hostile folder name reaches the program as one argument, and nothing runs it.
    void aFolderNameIsOneArgument()
    {
        StandInProgram viewer(QStringLiteral("cubbyhold-standin-viewer"));
        QVERIFY(viewer.isValid());
        writeEntry(QStringLiteral("standin-viewer.desktop"),
            "Name=Stand-in Viewer\nExec=cubbyhold-standin-viewer --open %f --title %c\n");
        // Created in the home folder with the same kind of name as above, this time as a real
        // folder.
        const QString parent = QDir::homePath() + QStringLiteral("/Launch");
        const QString folder = parent + QStringLiteral("/a b; $(touch x) \"c\"");
        QVERIFY(QDir().mkpath(folder));

        QVERIFY(DesktopEntries::launch(QStringLiteral("standin-viewer.desktop"), folder));
        // Polls, since the program runs on its own and may record its call after launch has
        // returned.
        QTRY_COMPARE(viewer.calls().size(), 1);
        // The record starts after the program's own name. The title has a space and still arrives
        // as one argument.
        QCOMPARE(viewer.calls().first(),
            (QStringList {
                QStringLiteral("--open"), folder, QStringLiteral("--title"), QStringLiteral("Stand-in Viewer") }));
        // If a shell had read the name, touch would have left a file x in its working directory,
        // so the likely ones are checked.
        for (const QString& place : { parent, folder, QDir::currentPath(), QDir::homePath() })
            QVERIFY2(!QFile::exists(place + QStringLiteral("/x")), qPrintable(place));
    }

    // A terminal gets the folder as its working directory, never as a command to run.
    void aTerminalGetsNoPath()
    {
        StandInProgram terminal(QStringLiteral("cubbyhold-standin-terminal"));
        QVERIFY(terminal.isValid());
        // The TerminalEmulator category marks the entry as a terminal. Its Exec line asks for the
        // path with %f on purpose.
        writeEntry(QStringLiteral("standin-terminal.desktop"),
            "Name=Stand-in Terminal\nCategories=System;TerminalEmulator;\nExec=cubbyhold-standin-terminal %f\n");
        const QString folder = QDir::homePath() + QStringLiteral("/Work");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(DesktopEntries::launch(QStringLiteral("standin-terminal.desktop"), folder));
        QTRY_COMPARE(terminal.calls().size(), 1);
        // The call was made, but its argument list is empty: the %f was dropped although a folder
        // was given.
        QCOMPARE(terminal.calls().first(), QStringList {});
    }

    // The alternate app by default: $TERMINAL's entry, else the terminal x-terminal-emulator
    // starts, else a well-known terminal, else the first terminal entry; GNOME Terminal's ID
    // (named "Terminal", not installed) when there is none.
    void defaultTerminal_data()
    {
        QTest::addColumn<QStringList>("terminals"); // "id=program", in the system's folder
        QTest::addColumn<QString>("desktopTerminal"); // the program x-terminal-emulator links to
        QTest::addColumn<QString>("environment"); // $TERMINAL
        QTest::addColumn<QString>("hidden"); // an ID the person's own folder hides
        QTest::addColumn<QString>("expected");
        const QString none = QStringLiteral("org.gnome.Terminal.desktop");
        QTest::newRow("nothing installed") << QStringList() << "" << "" << "" << none;
        // The exclamation mark belongs to this table and not to the program's name: it marks an
        // entry that is no terminal.
        QTest::newRow("an editor is no terminal") << QStringList { "code.desktop=code!" } << "" << "" << "" << none;
        // zterm is added first and aterm is chosen, so the order is that of the IDs and not of
        // installation.
        QTest::newRow("the first terminal entry")
            << QStringList { "zterm.desktop=zterm", "aterm.desktop=aterm" } << "" << "" << "" << "aterm.desktop";
        QTest::newRow("the desktop's terminal")
            << QStringList { "aterm.desktop=aterm", "zterm.desktop=zterm" } << "zterm" << "" << "" << "zterm.desktop";
        // The link leads to zterm.wrapper, while the entry runs zterm; the two still have to be
        // matched.
        QTest::newRow("the desktop's terminal through a wrapper")
            << QStringList { "aterm.desktop=aterm", "zterm.desktop=zterm" } << "zterm.wrapper" << "" << ""
            << "zterm.desktop";
        QTest::newRow("a well-known terminal before the first")
            << QStringList { "aterm.desktop=aterm", "xterm.desktop=xterm" } << "" << "" << "" << "xterm.desktop";
        QTest::newRow("the desktop's terminal before a well-known one")
            << QStringList { "org.kde.konsole.desktop=konsole", "zterm.desktop=zterm" } << "zterm" << "" << ""
            << "zterm.desktop";
        // The program exists, but no entry starts it, so the choice moves on to the next rule.
        QTest::newRow("a desktop terminal no entry names")
            << QStringList { "aterm.desktop=aterm" } << "other" << "" << "" << "aterm.desktop";
        QTest::newRow("TERMINAL first")
            << QStringList { "aterm.desktop=aterm", "zterm.desktop=zterm" } << "aterm" << "zterm" << ""
            << "zterm.desktop";
        QTest::newRow("TERMINAL not installed")
            << QStringList { "aterm.desktop=aterm" } << "" << "/usr/bin/gone" << "" << "aterm.desktop";
        QTest::newRow("a terminal hidden by the person")
            << QStringList { "aterm.desktop=aterm", "zterm.desktop=zterm" } << "" << "" << "aterm.desktop"
            << "zterm.desktop";
        // Hiding wins over the desktop's own choice: the link still names aterm, yet its entry
        // does not count.
        QTest::newRow("only a hidden terminal") << QStringList { "aterm.desktop=aterm" } << "aterm" << ""
                                                << "aterm.desktop" << none;
    }
    void defaultTerminal()
    {
        QFETCH(QStringList, terminals);
        QFETCH(QString, desktopTerminal);
        QFETCH(QString, environment);
        QFETCH(QString, hidden);
        QFETCH(QString, expected);
        InstalledApps apps;
        for (QString terminal : terminals) {
            const bool editor = terminal.endsWith(QLatin1Char('!'));
            if (editor)
                terminal.chop(1);
            const QString id = terminal.section(QLatin1Char('='), 0, 0);
            // For "org.kde.konsole.desktop=konsole" the ID is the part before the equals sign, the
            // name is "org" and the program is "konsole".
            apps.addEntry(id, id.section(QLatin1Char('.'), 0, 0), !editor, terminal.section(QLatin1Char('='), 1));
        }
        if (!desktopTerminal.isEmpty()) {
            // The program is put in place first, so that the link made next has something to lead
            // to.
            apps.addProgram(desktopTerminal);
            apps.linkDesktopTerminal(desktopTerminal);
        }
        if (!environment.isEmpty())
            qputenv("TERMINAL", environment.toUtf8());
        if (!hidden.isEmpty()) {
            // An entry with the same ID in the person's folder takes the place of the system's
            // one. The file closes at the end of this block, so its content is on disk before the
            // choice is made.
            QFile file(apps.homeApplications() + QLatin1Char('/') + hidden);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\n");
        }
        QCOMPARE(DesktopEntries::defaultTerminalID(), expected);
    }

    void nothingToLaunch()
    {
        QVERIFY(!DesktopEntries::launch(QStringLiteral("not-installed.desktop"), QDir::homePath()));
        // The entry exists this time, but its quote is never closed, so the line cannot be split
        // and launch reports failure.
        writeEntry(QStringLiteral("broken.desktop"), "Name=Broken\nExec=viewer \"unbalanced\n");
        QVERIFY(!DesktopEntries::launch(QStringLiteral("broken.desktop"), QDir::homePath()));
    }
};

QTEST_GUILESS_MAIN(TestDesktopLaunch)
#include "tst_DesktopLaunch.moc"
