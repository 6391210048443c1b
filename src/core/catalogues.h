#pragma once
// Catalogues keyed by resource type, authored animation curves and the short count format.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/inventory.h"
#include "platform/routine.h"

namespace pa {

// Resource type -> icon (a sprite name).
using ResourceIconItem = KeyedRecord<std::string, std::string, "_type", "_icon">;
class ResourcesIcons : public DictionaryObject<std::string, std::string, ResourceIconItem> {};

// Resource type -> the templates that show it.
using ResourcePrefabItem = KeyedRecord<std::string, std::vector<const Template*>, "_type", "_prefabs">;
class ResourcesPrefab : public DictionaryObject<std::string, std::vector<const Template*>, ResourcePrefabItem> {};

// Resource type -> screen position of that resource's counter; counters enter themselves.
class ResourecUIlocations : public SceneDictionary<std::string, glm::vec2> {};

// ---- curves ----

enum class CurveMode { Smooth, Linear };
template <>
struct EnumNames<CurveMode> {
    static constexpr std::array<const char*, 2> names{"Smooth", "Linear"};
};

struct CurveKey {
    float time = 0;
    float value = 0;
    template <class Vis>
    void fields(Vis& v) {
        v("time", time);
        v("value", value);
    }
};

// Authored keyframes. Smooth: cubic Hermite with automatic tangents (the slope between the
// neighbours; flat at the first and last key). Outside the keys the end values hold.
struct AnimationCurve {
    std::vector<CurveKey> keys;
    CurveMode mode = CurveMode::Smooth;

    template <class Vis>
    void fields(Vis& v) {
        v("keys", keys);
        v("mode", mode);
    }

    float Evaluate(float t) const;
    static AnimationCurve Linear01() { return {{{0, 0}, {1, 1}}, CurveMode::Linear}; }
};

// Drives a value along an authored curve over time.
class AnimationCurveSO : public Asset {
public:
    AnimationCurve animationCurve;

    template <class Vis>
    void fields(Vis& v) {
        v("animationCurve", animationCurve);
    }
    void onEnable() override;

    float Evaluate(float t) const { return animationCurve.Evaluate(t); }

    // Start the returned routine on a component. The first value is set at once; the number
    // and rotation forms end on the last value below the end time, the vector form on `to`.
    Routine DoAnimation(std::function<void(float)> setter, float from, float to, float animationTime) const;
    Routine DoAnimation(std::function<void(glm::vec3)> setter, glm::vec3 from, glm::vec3 to,
                        float animationTime) const;
    Routine DoAnimation(std::function<void(glm::quat)> setter, glm::quat from, glm::quat to,
                        float animationTime) const;
};

// ---- number formatting ----

struct Extentions {
    // 1234 -> "1.2K", 2500000 -> "2.5M"; below 1000 plain. One decimal, '.' everywhere;
    // ties round away from zero.
    static std::string ToScore(int32_t value);
};

}  // namespace pa
