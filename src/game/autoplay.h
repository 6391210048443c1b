#pragma once
// The built-in player: looks at the world as a person sees it (where things stand, which
// buttons are on screen) and plays through the same input a person uses: the stick
// direction and taps on the on-screen buttons. It never reads or writes game state.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine.h"
#include "platform/render_list.h"

namespace pa {

class AutoPlayer {
public:
    explicit AutoPlayer(Engine& engine) : engine_(engine) {}
    // Sets this frame's input.
    void drive(InputState& input, const std::vector<gfx::UiCmd>& screen, float dt);
    const std::string& goal() const { return goal_; }

private:
    Engine& engine_;
    std::string goal_ = "idle";
    double goalStarted_ = 0;
    int step_ = 0;
};

}  // namespace pa
