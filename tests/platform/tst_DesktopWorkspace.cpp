#include "platform/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTest>

// A file manager that only says which items it was asked to show.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

class TestDesktopWorkspace : public QObject {
    Q_OBJECT

    QStringList m_opened;

    DesktopWorkspace workspace()
    {
        return DesktopWorkspace(QDBusConnection::sessionBus(), [this](const QString& path) {
            m_opened.append(path);
            return true;
        });
    }

private slots:
    void init() { m_opened.clear(); }

    void revealAsksTheFileManager()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
        QVERIFY(bus.isConnected());
        StandInFileManager manager;
        QVERIFY(bus.registerObject(QString::fromLatin1(DesktopWorkspace::fileManagerPath), &manager,
            QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QString::fromLatin1(DesktopWorkspace::fileManagerService)));

        // Spaces, a semicolon, quotes and a shell substitution: the name must arrive as one fully
        // encoded URI and decode to the same path.
        const QString item = QDir::homePath() + QStringLiteral("/a b; $(touch x) \"c\"");
        DesktopWorkspace desktop = workspace();
        desktop.reveal({ item });
        // The slot runs from this thread's event loop, so the call arrives only while QTRY_COMPARE
        // processes events.
        QTRY_COMPARE(manager.shown.size(), 1);
        QCOMPARE(manager.shown.first(), QStringList { QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded) });
        QCOMPARE(QUrl(manager.shown.first().first()).toLocalFile(), item);
        // Gives a fallback that comes late the time to show up before the record is checked for
        // being empty.
        QTest::qWait(50);
        QVERIFY(m_opened.isEmpty());

        bus.unregisterService(QString::fromLatin1(DesktopWorkspace::fileManagerService));
        bus.unregisterObject(QString::fromLatin1(DesktopWorkspace::fileManagerPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    void withoutAFileManagerTheEnclosingFolderOpens()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(DesktopWorkspace::fileManagerService)));
        DesktopWorkspace desktop = workspace();
        const QString home = QDir::homePath();
        desktop.reveal({ home + QStringLiteral("/Work/report.pdf"), home + QStringLiteral("/Work/notes.txt"),
            home + QStringLiteral("/Plans") });
        // One opening per folder, in the order first met: both files lie in Work, and the folder
        // that holds Plans is the home folder.
        QTRY_COMPARE(m_opened, (QStringList { home + QStringLiteral("/Work"), home }));
    }

    void withoutABusTheEnclosingFolderOpens()
    {
        DesktopWorkspace desktop(QDBusConnection(QStringLiteral("not connected")), [this](const QString& path) {
            m_opened.append(path);
            return true;
        });
        desktop.reveal({ QStringLiteral("/srv/share/file") });
        // Compared at once, without running events: with no bus the fallback has to happen inside
        // reveal().
        QCOMPARE(m_opened, QStringList { QStringLiteral("/srv/share") });
    }

    void openUsesTheDefaultHandler()
    {
        DesktopWorkspace desktop = workspace();
        desktop.open(QDir::homePath());
        QCOMPARE(m_opened, QStringList { QDir::homePath() });
        QVERIFY(desktop.fileExists(QDir::homePath()));
        QVERIFY(!desktop.fileExists(QDir::homePath() + QStringLiteral("/missing")));
        QVERIFY(!desktop.openWithApplication(QStringLiteral("not-installed.desktop"), QDir::homePath()));
    }
};

QTEST_GUILESS_MAIN(TestDesktopWorkspace)
#include "tst_DesktopWorkspace.moc"
