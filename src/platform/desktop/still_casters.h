#pragma once
// Which shadow casters a kept "still" shadow map can hold: casters that stood still for a
// while are drawn once into a map of their own, kept while the light box stays and none of
// them moves or goes; each frame starts from a copy of it and draws only the rest. GL-free.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render_list.h"

namespace pa::desktop {

class StillCasters {
public:
    struct Caster {
        uint32_t item = 0, slot = 0;  // index into the frame's items; mesh slot
        glm::mat4 model{1.0f};
    };
    enum class Plan {
        All,     // no still map this frame: every caster is drawn
        Still,   // the still map holds: copy it, draw the casters not held
        Remake,  // draw the held casters into a new still map first
    };
    static constexpr int kStillFrames = 30;  // frames a caster stands before the map takes it

    // `casters` in item order. `held[i]` tells whether the still map draws casters[i].
    Plan plan(const std::vector<gfx::DrawItem>& items, const std::vector<Caster>& casters, const glm::mat4& light,
              bool keep, std::vector<uint8_t>& held);
    void forget() { ok_ = false; }

private:
    std::vector<Caster> still_;        // what the still map holds, in item order
    std::vector<glm::mat4> lastModel_;  // per item, last frame
    std::vector<uint16_t> stillFor_;    // per item, frames its matrix has not changed
    bool ok_ = false;
    int sinceRemake_ = 0;
    glm::mat4 stillLight_{0}, lastLight_{0};
};

}  // namespace pa::desktop
