#pragma once
// Small pieces of the world's content: the island marker, a scale-in effect, a player
// trigger with bound calls, and the first island's treasure-box reward.
#include <cstdint>
#include <string>
#include <vector>

#include "analytics/land_marker.h"
#include "core/callback.h"
#include "core/event_channels.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace pa {


// Grows the object from nothing to its own scale when it appears.
class DoScale : public Component {
public:
    bool canScaleIn = false;
    template <class V>
    void fields(V& v) {
        v("canScaleIn", canScaleIn);
    }
    static constexpr float kAppearSeconds = 0.5f;
    void ScaleIn(float time);
    void ScaleOut(float time);
    bool callOperation(std::string_view name) override;  // "ScaleIn", "ScaleOut"

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    glm::vec3 _scale{1.0f};
};

// Offers the player's steps onto and off its trigger: bound calls for content (an empty
// target means this object) and callbacks for code.
class SceneTrigger : public Component {
public:
    // authored as "onTriggerEnter" and "onTriggerExit"
    std::vector<UiCall> enterCalls, exitCalls;
    template <class V>
    void fields(V& v) {
        v("onTriggerEnter", enterCalls);
        v("onTriggerExit", exitCalls);
    }
    static constexpr const char* kTag = "Player";
    Callback<Collider*> entered, exited;

protected:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    void run(const std::vector<UiCall>& calls);
};

// The first island counts as unlocked: its treasure-box reward starts at 0.
class UlnockFirstIsland : public Component {
public:
    EventSO<int>* _treasureBoxRewardEvent = nullptr;
    template <class V>
    void fields(V& v) {
        v("_treasureBoxRewardEvent", _treasureBoxRewardEvent);
    }

protected:
    void onEnable() override {
        if (_treasureBoxRewardEvent) _treasureBoxRewardEvent->Invoke(0);
    }
    bool wantsUpdate() const override { return false; }
};

// The islands in the scene now (the first included), by their markers.
int32_t islandsInWorld(Scene& scene);
// The index of the island the object stands on (the Land among its parents); 0 for none.
int32_t landIndexOf(const GameObject& obj);

}  // namespace pa
