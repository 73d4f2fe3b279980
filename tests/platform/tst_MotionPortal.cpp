// The reduce-motion preference from GNOME's setting, through a desktop portal of our own on a
// private session bus that answers as xdg-desktop-portal's Settings interface does.
#include "platform/MotionPreference.h"

#include "support/FakeSettingsPortal.h"

#include <QDBusConnection>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kGnomeGroup = "org.gnome.desktop.interface";
const QString kGnomeKey = "enable-animations";

} // namespace

class tst_MotionPortal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the private session bus of a dbus test");
        qunsetenv("CUBBYHOLD_REDUCE_MOTION");
    }

    void followsGnome_data()
    {
        QTest::addColumn<bool>("doubleWrapped");
        QTest::newRow("value in a variant in a variant") << true;
        QTest::newRow("value in one variant") << false;
    }
    void followsGnome()
    {
        QFETCH(bool, doubleWrapped);
        FakeSettingsPortal portal;
        portal.set(kGnomeGroup, kGnomeKey, false);
        portal.doubleWrapped = doubleWrapped;
        QVERIFY(portal.publish());
        MotionPreference preference;
        QSignalSpy changed(&preference, &MotionPreference::reduceMotionChanged);
        QTRY_VERIFY(preference.reduceMotion());
        QCOMPARE(portal.reads, 1);

        // The person turns animations back on: the portal says so and motion is no longer reduced.
        portal.change("org.gnome.desktop.interface", "enable-animations", true);
        QTRY_VERIFY(!preference.reduceMotion());
        QCOMPARE(changed.count(), 2);
        // Other settings change nothing.
        portal.change("org.gnome.desktop.interface", "gtk-theme", false);
        portal.change("org.gnome.desktop.a11y", "enable-animations", false);
        QTest::qWait(200);
        QVERIFY(!preference.reduceMotion());
        QCOMPARE(changed.count(), 2);
    }

    void theEnvironmentWins()
    {
        FakeSettingsPortal portal;
        portal.set(kGnomeGroup, kGnomeKey, false);
        QVERIFY(portal.publish());
        qputenv("CUBBYHOLD_REDUCE_MOTION", "0");
        MotionPreference preference;
        QTest::qWait(300);
        qunsetenv("CUBBYHOLD_REDUCE_MOTION");
        QVERIFY(!preference.reduceMotion());
        QCOMPARE(portal.reads, 0);
    }

    // KDE's settings file is another program's: a named pipe or a huge file under its name
    // gives no answer, at once, instead of holding up the start (a pipe without a writer
    // never answers a reader).
    void anOddKdeSettingsFileGivesNoAnswerAtOnce_data()
    {
        QTest::addColumn<bool>("isPipe");
        QTest::newRow("a named pipe") << true;
        QTest::newRow("a huge file") << false;
    }
    void anOddKdeSettingsFileGivesNoAnswerAtOnce()
    {
        QFETCH(bool, isPipe);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kdeglobals"));
        if (isPipe) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // Sparse: half a gigabyte of nothing, then the key that would answer.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.seek(qint64(512) * 1024 * 1024));
            QVERIFY(file.write("\n[KDE]\nAnimationDurationFactor=0\n") > 0);
        }
        std::promise<std::optional<bool>> read;
        std::future<std::optional<bool>> result = read.get_future();
        std::thread reader([&read, &path] { read.set_value(MotionPreference::kdeReducesMotion(path)); });
        const bool prompt = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!prompt && isPipe) {
            // A writer that comes and goes lets the waiting reader finish.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        reader.join();
        QVERIFY2(prompt, "reading KDE's settings waited");
        QVERIFY(!result.get().has_value());
    }

    void withoutAPortalMotionIsNotReduced()
    {
        MotionPreference preference;
        QTest::qWait(300);
        QVERIFY(!preference.reduceMotion());
    }
};

QTEST_MAIN(tst_MotionPortal)
#include "tst_MotionPortal.moc"
