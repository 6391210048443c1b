#pragma once
// The tutorial's channel: gameplay below the tutorial asks which step is being taught and
// reports a step done, without knowing the tutorial, which sets the step and hears the
// reports. A component without the channel, or a channel no tutorial runs, means none.
#include <cstdint>

#include "core/event_channels.h"
#include "platform/content.h"

namespace pa {

class TutorialChannel : public Asset {
public:
    bool running = false;  // set by the tutorial while it runs
    int32_t phase = -1;    // the step being taught
    bool finished = false;  // set by the tutorial when its last guide is done
    EventSO<int32_t> onPhaseAchieved;
    // An island unlocked for the first time asks for its guide (by number).
    EventSO<int32_t> onOpenGuide;

    bool Teaches(int32_t p) const { return running && phase == p; }
    // Step p done; heard only while that step is taught.
    void Achieve(int32_t p) {
        if (Teaches(p)) onPhaseAchieved.Invoke(p);
    }
};

}  // namespace pa
