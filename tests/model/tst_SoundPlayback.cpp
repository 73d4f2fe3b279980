// Plays the sounds for real into the test environment's null PulseAudio sink.
#include "model/SoundEffects.h"
#include "support/LogCapture.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Effect = SoundEffects::Effect;

namespace {
const QString soundCategory = QStringLiteral("com.vantorel.Cubbyhold.sound");
constexpr qint64 chimeFrames = 88200;
constexpr qint64 shimmerFrames = 114660;
} // namespace

class TestSoundPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QFAIL("no audio output: run through scripts/test-env, which starts a null PulseAudio sink");
    }

    void cleanupTestCase()
    {
        // Let the sound server answer the last stream's disconnection before the process
        // tears down Qt's PulseAudio connection: libpulse aborts on a reply that arrives
        // while its dispatcher is being freed.
        QTest::qWait(500);
    }

    // The shimmer asked for while the chime plays follows it on the same stream, and
    // both reach the sink at the pace of real time. Together they outlast the idle delay:
    // the stream stays open until both are through, then closes after the delay.
    void playsBothSoundsOneAfterTheOther()
    {
        LogCapture log;
        SoundEffects sounds(nullptr, 1500ms);
        QElapsedTimer clock;
        clock.start();
        sounds.play(Effect::chime);
        QVERIFY(sounds.isEngineRunning());
        AudioPlayer* player = sounds.engine()->player();
        QVERIFY(player->pendingFrames() > chimeFrames - 44100);
        sounds.play(Effect::shimmer);
        QVERIFY(sounds.isEngineRunning());
        QVERIFY(player->pendingFrames() > chimeFrames + shimmerFrames - 44100);
        QVERIFY(sounds.hasRenderedBuffer(Effect::chime));
        QVERIFY(sounds.hasRenderedBuffer(Effect::shimmer));

        QSignalSpy drained(player, &AudioPlayer::drained);
        QSignalSpy stopped(&sounds, &SoundEffects::engineStopped);
        QVERIFY(drained.wait(20000));
        QCOMPARE(player->playedFrames(), chimeFrames + shimmerFrames);
        QCOMPARE(stopped.count(), 0);
        QVERIFY(sounds.isEngineRunning());
        QElapsedTimer sinceDrained;
        sinceDrained.start();
        // 4.6 s of sound cannot go through a real sink much faster than that.
        QVERIFY2(clock.elapsed() > 4000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(player->sampleFormat(), QAudioFormat::Float);
        QVERIFY(stopped.wait(10000));
        QVERIFY2(sinceDrained.elapsed() >= 1400, qPrintable(QString::number(sinceDrained.elapsed())));
        QCOMPARE(log.messages(soundCategory), QStringList());
    }

    // The stream closes the idle delay after the latest sound, not the first. The second
    // sound comes once the first is through and ends before the first one's delay is over.
    // (The null sink takes about 2 s to start consuming; hence the long delay.)
    void engineStopsIdleDelayAfterLastPlay()
    {
        constexpr int delay = 7000;
        LogCapture log;
        SoundEffects sounds(nullptr, std::chrono::milliseconds(delay));
        QSignalSpy stopped(&sounds, &SoundEffects::engineStopped);
        QElapsedTimer sinceFirst;
        sounds.play(Effect::chime);
        sinceFirst.start();
        QVERIFY(sounds.isEngineRunning());
        QSignalSpy drained(sounds.engine()->player(), &AudioPlayer::drained);
        QVERIFY(drained.wait(10000));
        QElapsedTimer sinceSecond;
        sounds.play(Effect::chime);
        sinceSecond.start();
        QVERIFY(drained.wait(10000));
        // Past the first play's delay, before the second's.
        if (sinceFirst.elapsed() < delay + 300)
            QTest::qWait(int(delay + 300 - sinceFirst.elapsed()));
        if (sinceSecond.elapsed() < delay - 300) {
            QVERIFY(sounds.isEngineRunning());
            QCOMPARE(stopped.count(), 0);
        } else {
            qWarning("the second chime took too long to play; the check in between was skipped");
        }
        QVERIFY(stopped.wait(delay + 5000));
        QVERIFY2(sinceSecond.elapsed() >= delay, qPrintable(QString::number(sinceSecond.elapsed())));
        QVERIFY(!sounds.isEngineRunning());
        QVERIFY(sounds.hasEngine());

        // The next sound starts the same engine again.
        AudioEngine* engine = sounds.engine();
        sounds.play(Effect::shimmer);
        QVERIFY(sounds.isEngineRunning());
        QCOMPARE(sounds.engine(), engine);
        QVERIFY(stopped.wait(delay + 5000));
        QCOMPARE(log.messages(soundCategory), QStringList());
    }

    // The real delay: four seconds.
    void defaultIdleDelayIsFourSeconds()
    {
        SoundEffects sounds;
        QSignalSpy stopped(&sounds, &SoundEffects::engineStopped);
        QElapsedTimer clock;
        sounds.play(Effect::chime);
        clock.start();
        QVERIFY(sounds.isEngineRunning());
        QTest::qWait(3500);
        QVERIFY(sounds.isEngineRunning());
        QVERIFY(stopped.wait(10000));
        QVERIFY2(clock.elapsed() >= 4000 && clock.elapsed() < 9000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSoundPlayback)
#include "tst_SoundPlayback.moc"
