#pragma once

#include "model/Sounds.h"

// The desktop's sounds: the program's one SoundEffects player.
class SharedSounds : public Sounds {
public:
    void play(SoundEffects::Effect effect) override;
};
