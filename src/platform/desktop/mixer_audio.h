#pragma once
// Sound through SDL_mixer and a controller's rumble for haptics.
#include <SDL.h>

#include <memory>

#include "platform/audio.h"

namespace pa::desktop {

// Never fails: falls back to SDL's dummy driver, then to silent audio.
std::unique_ptr<AudioDevice> openMixerAudio();
// A light impact is a short rumble on `*pad` while one is open; must not outlive the pointer.
std::unique_ptr<Haptics> makePadHaptics(SDL_GameController** pad);

}  // namespace pa::desktop
