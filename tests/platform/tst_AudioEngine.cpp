/*
 * These tests pull audio out of the player by hand, as a sound device would, and compare the
 * samples with what was scheduled. Buffers go in as separate left and right channels and come out
 * as interleaved frames, padded with silence once the queue is empty. Volume, sample format and
 * reverb are each set before anything is read. The reverb is judged by the energy in stretches of
 * output, since its exact samples are not fixed here.
 */
#include "platform/AudioEngine.h"
#include "platform/Reverb.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <cstring>

namespace {

// Both channels are expected to have the same length, as one frame takes a sample from each.
AudioBuffer bufferOf(QList<float> left, QList<float> right)
{
    AudioBuffer buffer;
    buffer.left = std::move(left);
    buffer.right = std::move(right);
    return buffer;
}

// Reads whole frames from the player as the sink would: interleaved left, right.
QList<float> readFrames(AudioPlayer& player, qint64 frames)
{
    // A frame is two floats, or 8 bytes, so two frames ask for 16.
    QByteArray bytes = player.read(frames * 2 * qint64(sizeof(float)));
    // The list is sized by what came back, not by what was asked for, so a short read shows up as
    // a shorter list.
    QList<float> samples(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

// Sums the squares over the half-open range [from, to). The positions count single samples, not
// frames, so one second at 44100 frames spans 88200 of them.
double energy(const QList<float>& samples, qsizetype from, qsizetype to)
{
    double sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return sum;
}

} // namespace

class TestAudioEngine : public QObject {
    Q_OBJECT

private slots:
    void buffersPlayBackToBackThenSilence()
    {
        AudioPlayer player;
        QSignalSpy drained(&player, &AudioPlayer::drained);
        player.scheduleBuffer(bufferOf({ 0.1f, 0.2f, 0.3f }, { -0.1f, -0.2f, -0.3f }));
        player.scheduleBuffer(bufferOf({ 0.4f, 0.5f }, { -0.4f, -0.5f }));
        QCOMPARE(player.pendingFrames(), 5);

        // Read across the boundary between the two buffers.
        QCOMPARE(readFrames(player, 2), (QList<float> { 0.1f, -0.1f, 0.2f, -0.2f }));
        QCOMPARE(player.pendingFrames(), 3);
        QCOMPARE(drained.count(), 0);
        // Three real frames are left of the five asked for; the other two come out as four zero
        // samples.
        QCOMPARE(readFrames(player, 5), (QList<float> { 0.3f, -0.3f, 0.4f, -0.4f, 0.5f, -0.5f, 0, 0, 0, 0 }));
        QCOMPARE(player.pendingFrames(), 0);
        // Only scheduled frames count as played, not the two of padding.
        QCOMPARE(player.playedFrames(), 5);
        QCOMPARE(drained.count(), 1);

        // Idle: silence, and no second "drained".
        QCOMPARE(readFrames(player, 3), (QList<float>(6, 0.0f)));
        QCOMPARE(drained.count(), 1);

        // A buffer scheduled later plays at once.
        player.scheduleBuffer(bufferOf({ 0.7f }, { 0.6f }));
        QCOMPARE(readFrames(player, 1), (QList<float> { 0.7f, 0.6f }));
        QCOMPARE(drained.count(), 2);
    }

    void readsOnlyWholeFrames()
    {
        AudioPlayer player;
        player.scheduleBuffer(bufferOf({ 0.25f, 0.5f }, { 0.25f, 0.5f }));
        // 13 bytes hold one frame of 8 and part of a second. The part is not handed out, since
        // that would shift left and right for every later read.
        QByteArray bytes = player.read(8 + 5); // one frame and a bit
        QCOMPARE(bytes.size(), 8);
        QCOMPARE(player.pendingFrames(), 1);
    }

    void volumeScalesAndClamps()
    {
        AudioPlayer player;
        player.setVolume(0.5);
        player.scheduleBuffer(bufferOf({ 0.5f, 3.0f }, { -0.5f, -3.0f }));
        // 3.0 at half volume is 1.5, which is clamped to 1.0; 0.5 simply becomes 0.25.
        QCOMPARE(readFrames(player, 2), (QList<float> { 0.25f, -0.25f, 1.0f, -1.0f }));
    }

    void sixteenBitOutput()
    {
        AudioPlayer player;
        player.setSampleFormat(AudioPlayer::SampleFormat::Int16);
        player.scheduleBuffer(bufferOf({ 1.0f, 0.5f }, { -1.0f, 0.0f }));
        // Two frames of two channels at two bytes each.
        QByteArray bytes = player.read(2 * 2 * 2);
        QCOMPARE(bytes.size(), 8);
        qint16 samples[4];
        std::memcpy(samples, bytes.constData(), sizeof samples);
        QCOMPARE(samples[0], qint16(32767));
        // The scale is 32767 in both directions, so −1.0 does not reach −32768.
        QCOMPARE(samples[1], qint16(-32767));
        // 0.5 × 32767 is 16383.5, and the fraction is dropped.
        QCOMPARE(samples[2], qint16(16383));
        QCOMPARE(samples[3], qint16(0));
    }

    void stopDropsWhatIsScheduled()
    {
        AudioPlayer player;
        // Fully wet, so that a reverb tail left over after stop() would be heard.
        player.setWetDryMix(100);
        player.scheduleBuffer(bufferOf(QList<float>(1000, 0.5f), QList<float>(1000, 0.5f)));
        // Half the buffer is played first: this feeds the reverb and leaves 500 frames for stop()
        // to drop.
        readFrames(player, 500);
        player.stop();
        QCOMPARE(player.pendingFrames(), 0);
        // The tail is gone too.
        QList<float> after = readFrames(player, 4000);
        QCOMPARE(energy(after, 0, after.size()), 0.0);
    }

    // The reverb keeps ringing after the dry sound, dies away, and is mixed in by its share.
    void reverbTailRingsAndDecays()
    {
        AudioPlayer player;
        player.setWetDryMix(100);
        // A single full sample followed by nine silent ones, so nearly all that is heard later is
        // the reverb's own.
        QList<float> click(10, 0.0f);
        click[0] = 1.0f;
        player.scheduleBuffer(bufferOf(click, click));
        QList<float> out = readFrames(player, 3 * 44100);
        // Fully wet: the click itself is not there.
        QVERIFY(std::abs(out[0]) < 0.05f);
        // One second counted in interleaved samples, the unit energy() expects.
        const qsizetype second = 2 * 44100;
        const double first = energy(out, 0, second);
        const double middle = energy(out, second, 2 * second);
        const double last = energy(out, 2 * second, 3 * second);
        QVERIFY(first > 0);
        QVERIFY2(middle > 0, "no tail after one second");
        QVERIFY(middle < first);
        QVERIFY(last < middle);
        for (float sample : out)
            QVERIFY(std::isfinite(sample) && std::abs(sample) <= 1.0f);
    }

    void wetShareMixesDryAndWet()
    {
        AudioPlayer dryOnly;
        AudioPlayer mixed;
        // 32 % wet leaves 68 % for the dry sound. The other player keeps its default mix, which
        // the checks below expect to be dry.
        mixed.setWetDryMix(32);
        QList<float> click(1, 1.0f);
        dryOnly.scheduleBuffer(bufferOf(click, click));
        mixed.scheduleBuffer(bufferOf(click, click));
        QList<float> dryOut = readFrames(dryOnly, 44100);
        QList<float> mixedOut = readFrames(mixed, 44100);
        // The first frame is the dry click at 68 %; the combs have not answered yet.
        QCOMPARE(dryOut[0], 1.0f);
        QVERIFY(std::abs(mixedOut[0] - 0.68f) < 1e-6f);
        // Index 2 skips the first frame, which holds the click in both channels.
        QCOMPARE(energy(dryOut, 2, dryOut.size()), 0.0);
        QVERIFY(energy(mixedOut, 2, mixedOut.size()) > 0);
    }

    void reverbIsSilentForSilence()
    {
        Reverb reverb;
        // Both start at 1, so the zeros below can only have been written by process().
        float left = 1;
        float right = 1;
        for (int i = 0; i < 10000; ++i) {
            reverb.process(0, 0, left, right);
            QCOMPARE(left, 0.0f);
            QCOMPARE(right, 0.0f);
        }
    }
};

QTEST_GUILESS_MAIN(TestAudioEngine)
#include "tst_AudioEngine.moc"
