#pragma once
// SDL events to the game's InputState, as pure functions: no window, no SDL calls, so tests
// build SDL_Event values by hand and check what the game would see.
#include <SDL.h>

#include <glm/glm.hpp>

#include "platform/input.h"

namespace pa::desktop {

// Window and drawable geometry the events are read against.
struct InputGeometry {
    glm::vec2 pixelRatio{1};           // drawable pixels per window coordinate
    glm::vec2 drawable{1280, 720};     // touch coordinates are fractions of this
};

// Focus state the events change; the game pauses while unfocused or minimised.
struct WindowFocus {
    bool focused = true, minimized = false;
    bool pausing() const { return minimized || !focused; }
};

// What an event asks of the window itself.
struct WindowRequest {
    bool quit = false;
    bool resized = false;
    bool toggleFullscreen = false;
    int padAdded = -1;        // device index of a controller plugged in
    SDL_JoystickID padRemoved = -1;
};

WindowRequest mapEvent(const SDL_Event& e, const InputGeometry& geometry, InputState& input, WindowFocus& focus);

// WASD / arrows from SDL's keyboard state (indexed by scancode), x right, y up, length <= 1.
glm::vec2 keyAxis(const Uint8* keys, int count);
// A stick's raw axes (SDL's range, y down) past a dead zone, rescaled to start from zero.
glm::vec2 stickAxis(Sint16 x, Sint16 y);
// The UI scale for a drawable: its short side over 1080, times the display's DPI beyond the
// high-DPI backing scale (ddpi 0 = unknown).
float uiScaleFor(glm::ivec2 drawable, float ddpi, float pixelRatio);

}  // namespace pa::desktop
