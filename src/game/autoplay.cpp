#include "game/autoplay.h"

namespace pa {

void AutoPlayer::drive(InputState& input, float dt) {
    (void)dt;
    input.keyAxis = {0, 0};
}

}  // namespace pa
