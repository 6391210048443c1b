/*
 * Translates SDL input into the program's own input state. mapEvent takes one event at a time,
 * accumulates pointers, text and key flags in InputState, tracks focus, and returns what concerns
 * the window or controllers as a WindowRequest. Flags such as pressed and released are set but not
 * cleared here, so they build up over successive events. The axis functions instead convert polled
 * key and stick state to vectors no longer than 1, and uiScaleFor derives a scale from the
 * drawable size and DPI.
 */
#include "platform/desktop/input_map.h"

#include <algorithm>
#include <utility>

namespace pa::desktop {
namespace {

// Finds the pointer by id or appends one with its flags unset. Use the reference before adding
// another pointer, as growth may move the elements.
Pointer& pointerFor(InputState& in, int64_t id, glm::vec2 pos) {
    for (auto& p : in.pointers)
        if (p.id == id) return p;
    in.pointers.push_back({id, pos, false, false, false});
    return in.pointers.back();
}

// The first press splits the typed input: with "ab" typed, then a click, then "c",
// typedBeforePress holds "ab" and typedText "c". Later presses leave the split alone while
// pressSeen stays true. A quick tap ends with pressed and released both set and down false, so it
// is not lost.
void press(InputState& in, Pointer& p, bool down) {
    if (down && !std::exchange(in.pressSeen, true)) {
        in.typedBeforePress = std::move(in.typedText);
        in.typedText.clear();
        in.backspaceBeforePress = std::exchange(in.backspace, false);
    }
    if (down) {
        p.down = p.pressed = true;
    } else {
        p.down = false;
        p.released = true;
    }
}

}  // namespace

WindowRequest mapEvent(const SDL_Event& e, const InputGeometry& g, InputState& input, WindowFocus& focus) {
    WindowRequest r;
    switch (e.type) {
        case SDL_QUIT: r.quit = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: r.quit = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: focus.focused = false; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: focus.focused = true; break;
                case SDL_WINDOWEVENT_MINIMIZED: focus.minimized = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: focus.minimized = false; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: r.resized = true; break;
                default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: focus.minimized = true; break;
        case SDL_APP_DIDENTERFOREGROUND: focus.minimized = false; break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry touches
            // Motion only updates an existing mouse pointer, id 0; hovering before any click
            // creates none. Window coordinates become drawable pixels, so (100, 50) at ratio 2
            // gives (200, 100).
            for (auto& p : input.pointers)
                if (p.id == 0) p.position = glm::vec2(float(e.motion.x), float(e.motion.y)) * g.pixelRatio;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            const glm::vec2 pos = glm::vec2(float(e.button.x), float(e.button.y)) * g.pixelRatio;
            Pointer& p = pointerFor(input, 0, pos);
            p.position = pos;
            press(input, p, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // SDL reports finger positions as fractions of the window, so x = 0.5 on a 1920-pixel
            // drawable is 960.
            const glm::vec2 pos(e.tfinger.x * g.drawable.x, e.tfinger.y * g.drawable.y);
            // The offset of 1 keeps finger 0 apart from the mouse, which owns id 0.
            Pointer& p = pointerFor(input, int64_t(e.tfinger.fingerId) + 1, pos);
            p.position = pos;
            if (e.type != SDL_FINGERMOTION) press(input, p, e.type == SDL_FINGERDOWN);
            break;
        }
        case SDL_KEYDOWN: {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_BACKSPACE) input.backspace = true;  // repeats too, as in any text field
            if (e.key.repeat) break;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // Tested before plain Enter so that Alt+Enter does not also confirm.
            if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && alt)) {
                input.toggleFullscreen = true;
                r.toggleFullscreen = true;
            } else if (k == SDLK_SPACE || k == SDLK_RETURN || k == SDLK_KP_ENTER) {
                input.padConfirm = true;
            } else if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
                input.back = true;
            }
            break;
        }
        case SDL_TEXTINPUT: input.typedText += e.text.text; break;
        // For an added controller this is a device index, but for a removed one it is an instance
        // id; the two are not interchangeable.
        case SDL_CONTROLLERDEVICEADDED: r.padAdded = e.cdevice.which; break;
        case SDL_CONTROLLERDEVICEREMOVED: r.padRemoved = e.cdevice.which; break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) input.padConfirm = true;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) input.back = true;
            break;
        default: break;
    }
    return r;
}

// Opposite keys cancel and up is positive y. Scancodes at or beyond count read as not held. W and
// D together give (1, 1), normalised to about (0.71, 0.71) so diagonals are no faster.
glm::vec2 keyAxis(const Uint8* keys, int count) {
    auto held = [&](SDL_Scancode a, SDL_Scancode b) {
        return (int(a) < count && keys[a]) || (int(b) < count && keys[b]);
    };
    glm::vec2 axis(0);
    if (held(SDL_SCANCODE_A, SDL_SCANCODE_LEFT)) axis.x -= 1;
    if (held(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT)) axis.x += 1;
    if (held(SDL_SCANCODE_W, SDL_SCANCODE_UP)) axis.y += 1;
    if (held(SDL_SCANCODE_S, SDL_SCANCODE_DOWN)) axis.y -= 1;
    if (glm::length(axis) > 1) axis = glm::normalize(axis);
    return axis;
}

// SDL's stick y grows downwards, so it is negated to match keyAxis.
glm::vec2 stickAxis(Sint16 x, Sint16 y) {
    const glm::vec2 s(float(x) / 32767.0f, -float(y) / 32767.0f);
    const float len = glm::length(s);
    const float dead = 0.2f;
    // Also keeps a centred stick from dividing by zero below.
    if (len <= dead) return glm::vec2(0);
    // Rescales so output starts at 0 at the dead zone's edge: a length of 0.6 gives (0.6 - 0.2) /
    // 0.8 = 0.5. The cap handles corners, where the raw length can exceed 1.
    return s / len * std::min(1.0f, (len - dead) / (1.0f - dead));
}

// Uses the shorter side, so rotating the screen keeps the scale. A 1920x1080 drawable at 144 DPI
// and ratio 1 gives 1.0 * 1.5 = 1.5; a DPI of 0 or less leaves the factor at 1.
float uiScaleFor(glm::ivec2 drawable, float ddpi, float pixelRatio) {
    float dpiFactor = 1.0f;
    // drawable pixels already carry a high-DPI backing scale; only the rest counts
    if (ddpi > 0) dpiFactor = std::clamp(ddpi / (96.0f * std::max(pixelRatio, 1.0f)), 1.0f, 1.5f);
    return std::clamp(float(std::min(drawable.x, drawable.y)) / 1080.0f * dpiFactor, 0.5f, 3.0f);
}

}  // namespace pa::desktop
