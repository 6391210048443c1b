// SDL events built by hand, mapped to what the game reads: pointers in drawable pixels,
// touches apart from the mouse, keys and buttons, focus and window requests.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/desktop/input_map.h"

namespace pa::desktop {
namespace {

// The event is zeroed first, so fields not set here hold no stray values. The device in which
// tells a real mouse (0 here) from the mouse events SDL makes out of touches, which carry
// SDL_TOUCH_MOUSEID.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}
// SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse, which comes
// in window points.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event key(SDL_Keycode k, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}
SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Keeps input and focus from one event to the next, so a run of calls acts as the events of a
// single frame until beginFrame is called.
struct Mapper {
    // Mouse positions are multiplied by the first pair, finger fractions by the second: mouse
    // (100, 50) becomes (200, 100), and finger (0.25, 0.5) becomes (400, 600).
    InputGeometry geometry{{2, 2}, {1600, 1200}};  // a high-DPI window of 800x600
    InputState input;
    WindowFocus focus;
    WindowRequest operator()(const SDL_Event& e) { return mapEvent(e, geometry, input, focus); }
};

TEST(InputMap, MouseIsPointerZeroInDrawablePixelsWithPressAndRelease) {
    Mapper m;
    m(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    ASSERT_EQ(m.input.pointers.size(), 1u);
    const Pointer& p = m.input.pointers[0];
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(p.position, glm::vec2(200, 100));
    EXPECT_TRUE(p.down && p.pressed && !p.released);
    m(mouseMotion(110, 60));
    EXPECT_EQ(m.input.pointers[0].position, glm::vec2(220, 120));
    m(mouseButton(SDL_MOUSEBUTTONUP, 120, 70));
    EXPECT_TRUE(!m.input.pointers[0].down && m.input.pointers[0].released);
    // A released pointer stays in the list until the next frame begins, so the game gets to see
    // the release once.
    m.input.beginFrame();
    EXPECT_TRUE(m.input.pointers.empty());
    // right button, motion with no button down, and mouse events SDL makes from touches change nothing
    m(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT));
    m(mouseMotion(5, 5));
    m(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(m.input.pointers.empty());
}

TEST(InputMap, EachFingerIsItsOwnPointerAtItsFractionOfTheDrawable) {
    Mapper m;
    m(finger(SDL_FINGERDOWN, 0, 0.25f, 0.5f));
    m(finger(SDL_FINGERDOWN, 7, 0.75f, 0.1f));
    ASSERT_EQ(m.input.pointers.size(), 2u);
    // Pointer ids are the finger id plus one, because 0 belongs to the mouse and SDL may number a
    // finger 0 as well.
    EXPECT_EQ(m.input.pointers[0].id, 1);
    EXPECT_EQ(m.input.pointers[0].position, glm::vec2(400, 600));
    EXPECT_EQ(m.input.pointers[1].id, 8);
    m(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    EXPECT_EQ(m.input.pointers[1].position, glm::vec2(800, 600));
    EXPECT_TRUE(m.input.pointers[1].down);
    // Lifting one finger leaves the other pointer down and in its place in the list.
    m(finger(SDL_FINGERUP, 0, 0.25f, 0.5f));
    EXPECT_TRUE(m.input.pointers[0].released && !m.input.pointers[0].down);
    EXPECT_TRUE(m.input.pointers[1].down);
}

TEST(InputMap, KeysButtonsAndTypingBecomeTheGamesActions) {
    struct Case {
        SDL_Event event;
        bool confirm, back, fullscreen;
    } cases[] = {
        {key(SDLK_SPACE), true, false, false},
        {key(SDLK_RETURN), true, false, false},
        {key(SDLK_KP_ENTER), true, false, false},
        {key(SDLK_ESCAPE), false, true, false},
        {key(SDLK_AC_BACK), false, true, false},
        {key(SDLK_F11), false, false, true},
        {key(SDLK_RETURN, KMOD_LALT), false, false, true},
        {key(SDLK_SPACE, 0, 1), false, false, false},  // a held key repeats nothing
        {key(SDLK_q), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.event.key.keysym.sym));
        // A new mapper for every case, as the action flags stay set until the frame is over and
        // would leak into the next case.
        Mapper m;
        const WindowRequest r = m(c.event);
        EXPECT_EQ(m.input.padConfirm, c.confirm);
        EXPECT_EQ(m.input.back, c.back);
        EXPECT_EQ(m.input.toggleFullscreen, c.fullscreen);
        // Fullscreen is reported twice, in the input state and in the returned request, and the
        // two must agree. Alt with Return asks for it without also counting as a confirm.
        EXPECT_EQ(r.toggleFullscreen, c.fullscreen);
    }
    Mapper m;
    SDL_Event a{}, b{};
    a.type = b.type = SDL_CONTROLLERBUTTONDOWN;
    a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    m(a);
    m(b);
    EXPECT_TRUE(m.input.padConfirm && m.input.back);
    // typing reaches a focused text field, backspace too
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strcpy(t.text.text, "pa");
    m(t);
    // One accented letter as its two UTF-8 bytes; typed text is appended as bytes and must come
    // through whole.
    std::strcpy(t.text.text, "\xc3\xa9");
    m(t);
    m(key(SDLK_BACKSPACE));
    // Backspace only raises a flag and leaves the text typed in this frame as it is.
    EXPECT_EQ(m.input.typedText, "pa\xc3\xa9");
    EXPECT_TRUE(m.input.backspace);
    // a click splits the frame's typing: what came before it belongs to the old field
    m(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    std::strcpy(t.text.text, "x");
    m(t);
    // The press moves both the text and the backspace flag into their "before press" fields and
    // starts afresh, so only the "x" is left for whatever the click focuses.
    EXPECT_EQ(m.input.typedBeforePress, "pa\xc3\xa9");
    EXPECT_TRUE(m.input.backspaceBeforePress);
    EXPECT_EQ(m.input.typedText, "x");
    EXPECT_FALSE(m.input.backspace);
}

TEST(InputMap, FocusAndMinimisingPauseAndClosingQuits) {
    Mapper m;
    EXPECT_FALSE(m.focus.pausing());
    m(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(m.focus.pausing());
    m(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    // Focus is back by now, so minimising alone must be enough to pause.
    m(window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(m.focus.pausing());
    m(window(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(m.focus.pausing());
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    m(bg);
    EXPECT_TRUE(m.focus.pausing());
    EXPECT_TRUE(m(window(SDL_WINDOWEVENT_CLOSE)).quit);
    EXPECT_TRUE(m(window(SDL_WINDOWEVENT_SIZE_CHANGED)).resized);
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_TRUE(m(q).quit);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERDEVICEADDED;
    pad.cdevice.which = 0;
    // For an added pad SDL sends a device index, where 0 is a valid first device; for a removed
    // one it sends the instance id. The two numbers are not interchangeable.
    EXPECT_EQ(m(pad).padAdded, 0);
    pad.type = SDL_CONTROLLERDEVICEREMOVED;
    pad.cdevice.which = 3;
    EXPECT_EQ(m(pad).padRemoved, 3);
}

TEST(InputMap, KeyboardStickAndUiScale) {
    Uint8 keys[SDL_NUM_SCANCODES] = {};
    EXPECT_EQ(keyAxis(keys, SDL_NUM_SCANCODES), glm::vec2(0));
    keys[SDL_SCANCODE_W] = keys[SDL_SCANCODE_D] = 1;
    const glm::vec2 diag = keyAxis(keys, SDL_NUM_SCANCODES);
    // Two keys at once would give a length of about 1.41 unnormalised, making diagonal movement
    // faster than straight.
    EXPECT_NEAR(glm::length(diag), 1.0f, 1e-5f);
    EXPECT_GT(diag.x, 0);
    EXPECT_GT(diag.y, 0);
    keys[SDL_SCANCODE_LEFT] = 1;  // left and right cancel
    // W and D are still held from above, so the left arrow cancels D even though it is a different
    // kind of key, and only up remains.
    EXPECT_EQ(keyAxis(keys, SDL_NUM_SCANCODES), glm::vec2(0, 1));
    EXPECT_EQ(keyAxis(keys, 4), glm::vec2(0));  // a short state array is read only as far as it goes

    EXPECT_EQ(stickAxis(3000, -3000), glm::vec2(0));  // inside the dead zone
    EXPECT_NEAR(stickAxis(32767, 0).x, 1.0f, 1e-4f);
    EXPECT_NEAR(stickAxis(0, -32767).y, 1.0f, 1e-4f);  // stick up is +y
    // 9000 is about 0.27 of the full range, yet the result is below 0.1: the output is measured
    // from the edge of the dead zone, so there is no sudden jump on leaving it.
    EXPECT_LT(glm::length(stickAxis(9000, 0)), 0.1f);  // just past the dead zone starts near zero

    // A density of 0 stands for unknown and counts as no scaling. Otherwise the scale is density
    // over 96, divided by the backing scale: 144 / 96 = 1.5, and 192 / 96 / 2 = 1.
    EXPECT_FLOAT_EQ(uiScaleFor({1920, 1080}, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(uiScaleFor({1920, 1080}, 144, 1), 1.5f);
    EXPECT_FLOAT_EQ(uiScaleFor({1920, 1080}, 192, 2), 1.0f);  // the backing scale is already in the pixels
    // A very small window shrinks the interface, even with the density unknown.
    EXPECT_FLOAT_EQ(uiScaleFor({320, 200}, 0, 1), 0.5f);
}

}  // namespace
}  // namespace pa::desktop
