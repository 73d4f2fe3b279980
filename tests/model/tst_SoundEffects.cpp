#include "model/SoundEffects.h"
#include "support/LogCapture.h"
#include "support/StandInProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using Effect = SoundEffects::Effect;

namespace {

const QString soundCategory = QStringLiteral("com.vantorel.Cubbyhold.sound");

bool near(double actual, double expected)
{
    return std::abs(actual - expected) <= 1e-8 + 1e-5 * std::abs(expected);
}

// Points gsettings at a key file inside the test's home, so the desktop setting can be
// set without a dconf service; restores the environment when done.
class EventSoundSetting {
public:
    explicit EventSoundSetting(const QString& value)
    {
        m_oldBackend = qgetenv("GSETTINGS_BACKEND");
        qputenv("GSETTINGS_BACKEND", "keyfile");
        const QString folder
            = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config") + "/glib-2.0/settings";
        QDir().mkpath(folder);
        m_file = folder + "/keyfile";
        QFile file(m_file);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!value.isEmpty())
            file.write("[org/gnome/desktop/sound]\nevent-sounds=" + value.toUtf8() + "\n");
    }
    ~EventSoundSetting()
    {
        QFile::remove(m_file);
        if (m_oldBackend.isNull())
            qunsetenv("GSETTINGS_BACKEND");
        else
            qputenv("GSETTINGS_BACKEND", m_oldBackend);
    }

private:
    QByteArray m_oldBackend;
    QString m_file;
};

} // namespace

class TestSoundEffects : public QObject {
    Q_OBJECT

private slots:
    void frameCounts_data()
    {
        QTest::addColumn<Effect>("effect");
        QTest::addColumn<qsizetype>("frames");
        QTest::newRow("chime, 2.0 s") << Effect::chime << qsizetype(88200);
        QTest::newRow("shimmer, 2.6 s") << Effect::shimmer << qsizetype(114660);
    }
    void frameCounts()
    {
        QFETCH(Effect, effect);
        QFETCH(qsizetype, frames);
        const AudioBuffer buffer = SoundEffects::render(effect, 44100);
        QCOMPARE(buffer.sampleRate, 44100);
        QCOMPARE(buffer.frameLength(), frames);
        QCOMPARE(buffer.right.size(), frames);
        // Sample 0: every bell is at attack 0 and phase 0, and the voice has not swelled yet.
        QCOMPARE(buffer.left.first(), 0.0f);
        QCOMPARE(buffer.right.first(), 0.0f);
    }

    // Values worked out independently of this code from the sound's formulas.
    void samplesMatchReference_data()
    {
        QTest::addColumn<Effect>("effect");
        QTest::addColumn<int>("frame");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        const struct {
            Effect effect;
            const char* name;
            int frame;
            double left, right;
        } rows[] = {
            { Effect::chime, "chime, first frame after 0", 1, 0.000140858501, 8.45151009e-05 },
            { Effect::chime, "chime, in the attack", 100, 0.0442049608, 0.0265229765 },
            { Effect::chime, "chime, after the attack", 265, -0.0820803217, -0.049248193 },
            { Effect::chime, "chime, second bell strikes", 4851, -0.0626934815, -0.0376160889 },
            { Effect::chime, "chime, both bells", 10000, -0.00927790755, -0.023302192 },
            { Effect::chime, "chime, late", 60000, -0.00492446839, -0.00634320257 },
            { Effect::chime, "chime, in the fade", 87000, -1.98162921e-05, 0.000353367159 },
            // Faded to (1/44100)/0.05 ≈ 0.00045 of -0.000484 and -0.000689.
            { Effect::chime, "chime, last frame", 88199, -2.19470029e-07, -3.12281566e-07 },
            { Effect::shimmer, "shimmer, first frame after 0", 1, 8.82312571e-05, 3.36250224e-05 },
            { Effect::shimmer, "shimmer, first bells", 1000, -0.0266352591, -0.00954676502 },
            { Effect::shimmer, "shimmer, all bells", 3307, 0.0553730206, 0.0192976087 },
            { Effect::shimmer, "shimmer, voice swelling", 40000, -0.00627320934, -0.00391654977 },
            { Effect::shimmer, "shimmer, voice gone", 79000, 0.000100813575, -0.000848752475 },
            { Effect::shimmer, "shimmer, late", 100000, 2.51143032e-05, -1.72634512e-05 },
            { Effect::shimmer, "shimmer, one bell left", 112000, 1.50077052e-06, 3.95657682e-06 },
            { Effect::shimmer, "shimmer, in the fade", 114500, 9.89773122e-07, 2.60940187e-06 },
            { Effect::shimmer, "shimmer, last frame", 114659, 5.92327675e-09, 1.56159114e-08 },
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << row.effect << row.frame << row.left << row.right;
    }
    void samplesMatchReference()
    {
        QFETCH(Effect, effect);
        QFETCH(int, frame);
        QFETCH(double, left);
        QFETCH(double, right);
        const AudioBuffer buffer = SoundEffects::render(effect, 44100);
        QVERIFY2(near(buffer.left[frame], left), qPrintable(QString::number(buffer.left[frame], 'g', 10)));
        QVERIFY2(near(buffer.right[frame], right), qPrintable(QString::number(buffer.right[frame], 'g', 10)));
    }

    // Until the second bell strikes (0.11 s) only the first sounds: pan −0.25 gives the
    // left 0.625 and the right 0.375 of it.
    void chimeFirstBellPansLeft()
    {
        const AudioBuffer buffer = SoundEffects::render(Effect::chime, 44100);
        int checked = 0;
        for (int i = 1; i < 4851; ++i) {
            if (std::abs(buffer.right[i]) < 1e-4f)
                continue;
            QVERIFY2(near(buffer.left[i] / buffer.right[i], 0.625 / 0.375), qPrintable(QString::number(i)));
            ++checked;
        }
        QVERIFY(checked > 4000);
        QVERIFY(std::abs(buffer.left[200]) > std::abs(buffer.right[200]));
    }

    // A bell falls silent once its envelope is at 0.0005 or below: in the shimmer, bells
    // 0 to 4 (decay 3.4) stop ln(2000)/3.4 ≈ 2.236 s after they strike, so from the last of
    // them (struck at 0.3 s) on only bell 5 sounds, panned +0.45.
    void shimmerBellsStopBelowTheEnvelopeFloor()
    {
        const AudioBuffer buffer = SoundEffects::render(Effect::shimmer, 44100);
        const double cutOff = 0.3 + std::log(2000.0) / 3.4;
        const int firstAlone = int(std::ceil(cutOff * 44100)) + 1;
        int checked = 0;
        for (int i = firstAlone; i < buffer.frameLength(); ++i) {
            if (std::abs(buffer.right[i]) < 1e-7f)
                continue;
            QVERIFY2(near(buffer.left[i] / buffer.right[i], 0.55 / 1.45), qPrintable(QString::number(i)));
            ++checked;
        }
        QVERIFY(checked > 1000);
        // Just before, bells on both sides still sound.
        int differing = 0;
        for (int i = firstAlone - 3000; i < firstAlone - 2000; ++i) {
            if (std::abs(buffer.right[i]) > 1e-6f && !near(buffer.left[i] / buffer.right[i], 0.55 / 1.45))
                ++differing;
        }
        QVERIFY(differing > 500);
    }

    void systemSoundsFollowDesktopSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("not set") << QString() << true;
        QTest::newRow("off") << "false" << false;
        QTest::newRow("on") << "true" << true;
    }
    void systemSoundsFollowDesktopSetting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        if (QStandardPaths::findExecutable("gsettings").isEmpty())
            QFAIL("gsettings is needed (package libglib2.0-bin)");
        EventSoundSetting setting(stored);
        QCOMPARE(SoundEffects::systemSoundsEnabled(), enabled);
    }

    // While either switch is off, play builds nothing and logs nothing.
    void silentWhileSwitchedOff_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("eventSounds");
        QTest::newRow("sounds switched off") << false << QString();
        QTest::newRow("desktop event sounds off") << true << "false";
    }
    void silentWhileSwitchedOff()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, eventSounds);
        EventSoundSetting setting(eventSounds);
        LogCapture log;
        SoundEffects sounds;
        QTRY_VERIFY(sounds.desktopSoundsEnabled().has_value());
        sounds.setEnabled(enabled);
        sounds.play(Effect::chime);
        sounds.play(Effect::shimmer);
        QVERIFY(!sounds.hasEngine());
        QVERIFY(!sounds.hasRenderedBuffer(Effect::chime));
        QVERIFY(!sounds.isStopPending());
        QCOMPARE(log.messages(soundCategory), QStringList());
    }

    // The desktop setting is read in the background and kept: a play never waits for it,
    // and a change of the setting reaches the next play.
    void desktopSettingIsKeptAndFollowed()
    {
        {
            // A desktop that takes its time to answer.
            StandInProgram slow(QStringLiteral("gsettings"));
            QVERIFY(slow.isValid());
            slow.setOutput("false\n");
            slow.setDelay(1.0);
            SoundEffects sounds;
            QElapsedTimer clock;
            clock.start();
            sounds.play(Effect::chime);
            sounds.play(Effect::shimmer);
            QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
            QTRY_COMPARE_WITH_TIMEOUT(sounds.desktopSoundsEnabled(), std::optional<bool>(false), 10000);
        }
        if (QStandardPaths::findExecutable("gsettings").isEmpty())
            QFAIL("gsettings is needed (package libglib2.0-bin)");
        auto setting = std::make_unique<EventSoundSetting>(QStringLiteral("true"));
        SoundEffects sounds;
        QTRY_COMPARE_WITH_TIMEOUT(sounds.desktopSoundsEnabled(), std::optional<bool>(true), 10000);
        setting.reset();
        EventSoundSetting off(QStringLiteral("false"));
        // Heard from the desktop, or at the latest asked again by the next sound.
        sounds.play(Effect::chime);
        QTRY_COMPARE_WITH_TIMEOUT(sounds.desktopSoundsEnabled(), std::optional<bool>(false), 10000);
    }

    // main() points the sound server address at a socket that does not exist. The missing
    // device is said once, however many sounds a sort or a drop asks for after it.
    void noSoundDeviceIsLoggedOnceAndSilent()
    {
        LogCapture log;
        SoundEffects sounds;
        QElapsedTimer clock;
        clock.start();
        sounds.play(Effect::chime);
        sounds.play(Effect::shimmer);
        QVERIFY2(clock.elapsed() < 10000, "play must not hang without a sound device");
        QVERIFY(!sounds.isEngineRunning());
        QVERIFY(!sounds.isStopPending());
        for (int i = 0; i < 3; ++i) {
            sounds.play(Effect::shimmer);
            sounds.play(Effect::chime);
        }
        QVERIFY(!sounds.isEngineRunning());
        const QStringList messages = log.messages(soundCategory);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith("Sound engine failed: ") && messages.first().size() > 21,
            qPrintable(messages.first()));
        const auto lines = log.lines();
        for (const auto& line : lines) {
            if (line.category == soundCategory)
                QCOMPARE(line.type, QtCriticalMsg);
        }
    }
};

int main(int argc, char* argv[])
{
    // No sound device: the sound server's address leads nowhere.
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", ("unix:" + nowhere.path() + "/no-such-socket").toUtf8());
    QCoreApplication app(argc, argv);
    TestSoundEffects test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SoundEffects.moc"
