#pragma once

#include "model/SoundEffects.h"

// The interface sounds, as the model asks for them (only while the person's setting
// allows sounds; the model checks that itself).
class Sounds {
public:
    virtual ~Sounds() = default;
    virtual void play(SoundEffects::Effect effect) = 0;
};
