#pragma once
// Input as the game reads it, filled by a backend (SDL events) or by the autoplay player.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace pa {

struct Pointer {
    int64_t id = 0;          // mouse = 0, touch fingers = their finger id + 1
    glm::vec2 position{0};   // pixels, origin top-left
    bool down = false;       // held now
    bool pressed = false;    // went down this frame
    bool released = false;   // went up this frame
};

struct InputState {
    std::vector<Pointer> pointers;   // every pointer that is down or changed this frame
    glm::vec2 keyAxis{0};            // WASD / arrows, x right, y up, length <= 1
    glm::vec2 padAxis{0};            // controller left stick after dead zone, same axes
    bool padConfirm = false;         // controller A / keyboard Space or Enter went down this frame
    bool back = false;               // Escape / controller B went down this frame
    bool toggleFullscreen = false;   // F11 / Alt+Enter
    glm::vec2 screenSize{1280, 720};
    float uiScale = 1.0f;            // short side / 1080 times the display's DPI factor
    std::string typedText;           // text typed this frame (UTF-8), for a focused text input
    bool backspace = false;          // Backspace went down this frame
    // Typing that came before this frame's first press: it belongs to the field focused
    // before that press, not to the one the press may focus.
    std::string typedBeforePress;
    bool backspaceBeforePress = false;
    bool pressSeen = false;
    // Pointers the UI took this frame (went down over an interactable widget): the
    // movement stick ignores them.
    std::vector<int64_t> uiCaptured;
    bool capturedByUi(int64_t id) const {
        for (auto c : uiCaptured)
            if (c == id) return true;
        return false;
    }

    const Pointer* primary() const {
        for (auto& p : pointers)
            if (p.down || p.pressed || p.released) return &p;
        return nullptr;
    }
    void beginFrame() {
        // keep held pointers, drop the ones released last frame
        std::vector<Pointer> kept;
        for (auto& p : pointers)
            if (p.down) kept.push_back({p.id, p.position, true, false, false});
        pointers.swap(kept);
        std::vector<int64_t> still;
        for (auto c : uiCaptured)
            for (auto& p : pointers)
                if (p.id == c) still.push_back(c);
        uiCaptured.swap(still);
        padConfirm = back = toggleFullscreen = backspace = backspaceBeforePress = pressSeen = false;
        typedText.clear();
        typedBeforePress.clear();
    }
};

}  // namespace pa
