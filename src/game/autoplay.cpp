#include "game/autoplay.h"

namespace pa {

void AutoPlayer::drive(InputState& input, const std::vector<gfx::UiCmd>& screen, float dt) {
    (void)dt;
    (void)screen;
    input.keyAxis = {0, 0};
}

}  // namespace pa
