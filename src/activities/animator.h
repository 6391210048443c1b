#pragma once
// A small animation state holder: named float/bool parameters and triggers plus the name
// of the current state and of the controller set in use. Game code writes it; the
// procedural animation reads it and poses the model.
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/content.h"

namespace pa {

class Animator : public Component {
public:
    std::string controller = "Normal";  // the animation set in use ("Normal", "Heavy")
    std::string state = "Idle";

    template <class V>
    void fields(V& v) {
        v("controller", controller);
        v("state", state);
    }

    // The parameters every character writes each frame have fixed slots, so the controller
    // and the pose touch two small arrays instead of walking string maps; other names live in
    // the maps. A name and its slot are the same parameter.
    enum class Float : uint8_t { Speed, MotionSpeed, Count };
    enum class Bool : uint8_t { Grounded, Jump, FreeFall, Moving, Running, Waiting, Sleep, Count };
    void SetFloat(Float p, float value) { floatSlots_[size_t(p)] = value; }
    float GetFloat(Float p) const { return floatSlots_[size_t(p)]; }
    void SetBool(Bool p, bool value) { boolSlots_[size_t(p)] = value; }
    bool GetBool(Bool p) const { return boolSlots_[size_t(p)]; }

    void SetFloat(std::string_view name, float value) {
        if (const int s = floatSlot(name); s >= 0) floatSlots_[size_t(s)] = value;
        else set(floats_, name, value);
    }
    float GetFloat(std::string_view name) const {
        if (const int s = floatSlot(name); s >= 0) return floatSlots_[size_t(s)];
        auto it = floats_.find(name);
        return it == floats_.end() ? 0.0f : it->second;
    }
    void SetBool(std::string_view name, bool value) {
        if (const int s = boolSlot(name); s >= 0) boolSlots_[size_t(s)] = value;
        else set(bools_, name, value);
    }
    bool GetBool(std::string_view name) const {
        if (const int s = boolSlot(name); s >= 0) return boolSlots_[size_t(s)];
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name) { triggers_.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }
    bool HasTriggers() const { return !triggers_.empty(); }
    // Reads and clears a trigger, as a state machine consumes it.
    bool ConsumeTrigger(std::string_view name) {
        if (triggers_.empty()) return false;
        auto it = triggers_.find(name);
        if (it == triggers_.end()) return false;
        triggers_.erase(it);
        return true;
    }
    const std::string& lastTrigger() const { return lastTrigger_; }

protected:
    bool wantsUpdate() const override { return false; }

private:
    template <class M, class T>
    static void set(M& m, std::string_view name, T value) {
        if (auto it = m.find(name); it != m.end()) it->second = value;
        else m.emplace(std::string(name), value);
    }
    static int floatSlot(std::string_view n) {
        if (n == "Speed") return int(Float::Speed);
        if (n == "MotionSpeed") return int(Float::MotionSpeed);
        return -1;
    }
    static int boolSlot(std::string_view n) {
        static constexpr std::string_view kNames[] = {"Grounded", "Jump", "FreeFall", "Moving", "Running", "Waiting", "Sleep"};
        static_assert(std::size(kNames) == size_t(Bool::Count));
        for (size_t i = 0; i < std::size(kNames); ++i)
            if (n == kNames[i]) return int(i);
        return -1;
    }
    // what every character reads each frame first, next to the names: a crowd does not fit
    // in the caches, so each line touched per character counts
    std::array<float, size_t(Float::Count)> floatSlots_{};
    std::array<bool, size_t(Bool::Count)> boolSlots_{};
    std::set<std::string, std::less<>> triggers_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, bool, std::less<>> bools_;
    std::string lastTrigger_;
};

// Poses a low-poly character by its child parts ("Body", "Head", "ArmL", "ArmR", "LegL",
// "LegR", optional "Hat") from the animator: idle breathing, walk swing by "Speed", a
// carry pose while the heavy set is in use, and tool swings started by the work triggers
// ("Chop", "Mine", "Hammer", "Farm", "Grow", "Release", "Magic"; "Done" ends a loop).
// The farming swing raises the "FarmAreas" animation event on the object's components.
class ProceduralCharacterAnimation : public Component {
    struct Part {
        Ref<GameObject> obj;
        glm::vec3 basePos{0};
        glm::quat baseRot{1, 0, 0, 0};
        // the last pose asked for and what it set, so a still part skips its rotation maths
        bool posed = false;
        glm::vec3 askedOffset{0}, askedEuler{0};
        glm::vec3 setPos{0};
        glm::quat setRot{1, 0, 0, 0};
    };
    enum class Action : uint8_t { None, Chop, Mine, Hammer, Farm, Grow, Release, Magic };
    // what every frame reads first, then the arm posed in every run: the other parts are
    // picture only and are not read when nobody sees the run
    bool bound_ = false;
    // Nobody sees this run: only the right arm is posed, as the hand and the tools it holds
    // work the ground where they are; the rest of the body is picture only.
    bool unseen_ = false;
    Action actionKind_ = Action::None;
    float phase_ = 0, time_ = 0, actionTime_ = 0;
    float sinOf_ = 0, sin_ = 0;  // sin(sinOf_)
    Ref<Animator> animator_;

public:
    float walkSwing = 35.0f;     // degrees of arm/leg swing at full speed
    float stepsPerUnit = 1.6f;   // leg cycles per unit walked
    float bobHeight = 0.04f;
    float referenceSpeed = 5.0f; // the "Speed" at which the swing is full

    template <class V>
    void fields(V& v) {
        v("walkSwing", walkSwing);
        v("stepsPerUnit", stepsPerUnit);
        v("bobHeight", bobHeight);
        v("referenceSpeed", referenceSpeed);
    }

    const std::string& currentAction() const { return action_; }

protected:
    void onStart() override;
    void update() override;

private:
    void bind(Part& p, const char* name);
    void pose(Part& p, glm::vec3 offset, glm::vec3 eulerDeg) const;
    glm::vec3 rightArm(float swing, float s, float walk, bool heavy, float chop) const;

    Part armR_;
    std::string action_;  // the looping work swing, empty when none
    Part body_, head_, armL_, legL_, legR_;
};

}  // namespace pa
