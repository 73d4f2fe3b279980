/*
 * Forwards each effect to the shared player and keeps no state.
 */
#include "model/SharedSounds.h"

void SharedSounds::play(SoundEffects::Effect effect)
{
    SoundEffects::shared().play(effect);
}
