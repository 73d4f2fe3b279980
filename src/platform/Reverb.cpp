/*
 * Mixes the stereo input to one quiet mono signal, feeds it to the combs of both channels side by
 * side, sums each channel's combs, then passes that sum through its all-passes one after another.
 * The constructor sizes the delay buffers for the sample rate and derives the gains. Each
 * process() call moves the buffers on by one frame, so frames must come in playing order.
 */
#include "platform/Reverb.h"

#include <algorithm>
#include <cmath>

namespace {
// Delay lengths in frames at 44.1 kHz: mutually prime-ish, so the echoes do not pile
// up on one period.
constexpr std::array<int, 8> combTuning { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, 4> allpassTuning { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;
constexpr float inputGain = 0.015f;
constexpr float allpassFeedback = 0.5f;

// Rounds to the nearest frame: 1116 becomes 1215 at 48 kHz. The minimum of 1 keeps buffer[index]
// valid in both filters.
std::size_t scaled(int frames, int sampleRate)
{
    return std::max<std::size_t>(1, std::size_t(std::lround(double(frames) * sampleRate / 44100.0)));
}
} // namespace

float Reverb::Comb::process(float input, float feedback, float damp1, float damp2)
{
    const float output = buffer[index];
    // A low-pass inside the loop, so highs fade faster on each pass. damp1 and damp2 add up to 1,
    // which leaves the loop gain at no more than the feedback.
    store = output * damp2 + store * damp1;
    buffer[index] = input + store * feedback;
    if (++index == buffer.size())
        index = 0;
    return output;
}

float Reverb::Allpass::process(float input)
{
    const float delayed = buffer[index];
    buffer[index] = input + delayed * allpassFeedback;
    if (++index == buffer.size())
        index = 0;
    // A single 1 comes out as -1 at once, then as 1, 0.5, 0.25 … one buffer length apart.
    return delayed - input;
}

Reverb::Reverb(int sampleRate)
    : Reverb(sampleRate, Settings {})
{
}

Reverb::Reverb(int sampleRate, Settings settings)
{
    for (std::size_t i = 0; i < combTuning.size(); ++i) {
        m_combLeft[i].buffer.assign(scaled(combTuning[i], sampleRate), 0.0f);
        m_combRight[i].buffer.assign(scaled(combTuning[i] + stereoSpread, sampleRate), 0.0f);
    }
    for (std::size_t i = 0; i < allpassTuning.size(); ++i) {
        m_allpassLeft[i].buffer.assign(scaled(allpassTuning[i], sampleRate), 0.0f);
        m_allpassRight[i].buffer.assign(scaled(allpassTuning[i] + stereoSpread, sampleRate), 0.0f);
    }
    const double room = std::clamp(settings.roomSize, 0.0, 1.0);
    const double damp = std::clamp(settings.damping, 0.0, 1.0);
    const double width = std::clamp(settings.width, 0.0, 1.0);
    // Feedback between 0.7 and 0.98: above that the tail would not die away.
    m_feedback = float(0.7 + 0.28 * room);
    m_damp1 = float(0.4 * damp);
    m_damp2 = 1.0f - m_damp1;
    // The two gains add up to 1: width 1 gives 1 and 0, width 0 gives 0.5 and 0.5, so both outputs
    // are equal.
    m_wet1 = float(width / 2 + 0.5);
    m_wet2 = float((1 - width) / 2);
}

void Reverb::process(float inLeft, float inRight, float& outLeft, float& outRight)
{
    const float input = (inLeft + inRight) * inputGain;
    float left = 0;
    float right = 0;
    for (std::size_t i = 0; i < m_combLeft.size(); ++i) {
        left += m_combLeft[i].process(input, m_feedback, m_damp1, m_damp2);
        right += m_combRight[i].process(input, m_feedback, m_damp1, m_damp2);
    }
    for (std::size_t i = 0; i < m_allpassLeft.size(); ++i) {
        left = m_allpassLeft[i].process(left);
        right = m_allpassRight[i].process(right);
    }
    outLeft = left * m_wet1 + right * m_wet2;
    outRight = right * m_wet1 + left * m_wet2;
}

void Reverb::clear()
{
    for (auto* combs : { &m_combLeft, &m_combRight }) {
        for (Comb& comb : *combs) {
            std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
            // The low-pass memory goes too, or the old tail would leak back into the emptied
            // buffer.
            comb.store = 0;
            comb.index = 0;
        }
    }
    for (auto* allpasses : { &m_allpassLeft, &m_allpassRight }) {
        for (Allpass& allpass : *allpasses) {
            std::fill(allpass.buffer.begin(), allpass.buffer.end(), 0.0f);
            allpass.index = 0;
        }
    }
}
