#pragma once

#include <array>
#include <vector>

// A Freeverb-style stereo reverb: eight damped feedback combs in parallel, then four
// all-passes in series, per channel, the right channel's delays a little longer for
// width. Tuned as a large hall. Processes one frame at a time, so it can sit in the
// output path and keep ringing after the last sound ends.
class Reverb {
public:
    struct Settings {
        double roomSize = 0.85; // 0…1: longer tail as it grows
        double damping = 0.25; // 0…1: how quickly the highs die in the tail
        double width = 1.0; // 0 mono … 1 full stereo
    };

    explicit Reverb(int sampleRate = 44100);
    Reverb(int sampleRate, Settings settings);

    // The wet signal only, for one stereo input frame.
    void process(float inLeft, float inRight, float& outLeft, float& outRight);
    // Forgets the tail.
    void clear();

private:
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float store = 0;
        float process(float input, float feedback, float damp1, float damp2);
    };
    struct Allpass {
        std::vector<float> buffer;
        std::size_t index = 0;
        float process(float input);
    };

    std::array<Comb, 8> m_combLeft, m_combRight;
    std::array<Allpass, 4> m_allpassLeft, m_allpassRight;
    float m_feedback = 0;
    float m_damp1 = 0;
    float m_damp2 = 0;
    float m_wet1 = 0;
    float m_wet2 = 0;
};
