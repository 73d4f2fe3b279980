// Plays the sounds for real into the test environment's null PulseAudio sink; the idle
// stop waits on the test's clock, but for the one check of the real delay.
#include "model/SoundEffects.h"
#include "support/FakeScheduler.h"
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
    // both reach the sink at the pace of real time. Together they outlast the idle delay
    // (on the test's clock): the stream stays open until both are through, then closes
    // after the delay.
    void playsBothSoundsOneAfterTheOther()
    {
        LogCapture log;
        auto clock = std::make_shared<FakeScheduler>();
        SoundEffects sounds(nullptr, 1500ms, clock);
        QElapsedTimer realTime;
        realTime.start();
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
        // The delay passes while the sounds still play: the stream waits for them.
        clock->advance(1500ms);
        QVERIFY(player->pendingFrames() > 0);
        QVERIFY(sounds.isEngineRunning());
        QVERIFY(sounds.isStopPending());
        QCOMPARE(stopped.count(), 0);
        QVERIFY(drained.wait(20000));
        QCOMPARE(player->playedFrames(), chimeFrames + shimmerFrames);
        QCOMPARE(stopped.count(), 0);
        QVERIFY(sounds.isEngineRunning());
        // 4.6 s of sound cannot go through a real sink much faster than that.
        QVERIFY2(realTime.elapsed() > 4000, qPrintable(QString::number(realTime.elapsed())));
        QCOMPARE(player->sampleFormat(), AudioPlayer::SampleFormat::Float);
        // The whole delay again from the end of the sounds.
        clock->advance(1499ms);
        QVERIFY(sounds.isEngineRunning());
        QCOMPARE(stopped.count(), 0);
        clock->advance(1ms);
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!sounds.isEngineRunning());
        QVERIFY(!sounds.isStopPending());
        QCOMPARE(log.messages(soundCategory), QStringList());
    }

    // The stream closes the idle delay after the latest sound, not the first: the second
    // sound comes once the first is through and before the first one's delay is over, which
    // then passes without a stop (on the test's clock; the sounds play in real time).
    void engineStopsIdleDelayAfterLastPlay()
    {
        constexpr auto delay = 4000ms;
        LogCapture log;
        auto clock = std::make_shared<FakeScheduler>();
        SoundEffects sounds(nullptr, delay, clock);
        QSignalSpy stopped(&sounds, &SoundEffects::engineStopped);
        sounds.play(Effect::chime);
        QVERIFY(sounds.isEngineRunning());
        AudioPlayer* player = sounds.engine()->player();
        QSignalSpy drained(player, &AudioPlayer::drained);
        QVERIFY(drained.wait(10000));
        clock->advance(3000ms);
        QVERIFY(sounds.isEngineRunning());
        sounds.play(Effect::chime);
        QVERIFY(drained.wait(10000));
        // Past the first play's delay, before the second's.
        clock->advance(1500ms);
        QVERIFY(sounds.isEngineRunning());
        QVERIFY(sounds.isStopPending());
        QCOMPARE(stopped.count(), 0);
        clock->advance(2499ms);
        QVERIFY(sounds.isEngineRunning());
        QCOMPARE(stopped.count(), 0);
        clock->advance(1ms);
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!sounds.isEngineRunning());
        QVERIFY(sounds.hasEngine());

        // The next sound starts the same engine again, and it closes again after the delay.
        AudioEngine* engine = sounds.engine();
        sounds.play(Effect::shimmer);
        QVERIFY(sounds.isEngineRunning());
        QCOMPARE(sounds.engine(), engine);
        QVERIFY(drained.wait(10000));
        clock->advance(delay);
        QCOMPARE(stopped.count(), 2);
        QVERIFY(!sounds.isEngineRunning());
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
