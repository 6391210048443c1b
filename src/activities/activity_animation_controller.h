#pragma once
// The farmer's work: the right tool in the hand, the matching animation and sound, and the
// work itself on whatever lies within reach (trees, rocks, ice, fields, orbs).
#include <cstdint>
#include <string>
#include <vector>

#include "activities/activity.h"
#include "activities/activity_ads.h"
#include "activities/animator.h"
#include "activities/upgrades.h"
#include "platform/content.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace pa {

// A few fading ghosts dropped behind a swinging tool. Switched on and off by the work.
class ToolTrail : public Component {
public:
    bool emitting = false;
    int32_t ghosts = 6;
    float spacing = 0.03f;   // seconds between ghosts
    float lifetime = 0.18f;  // seconds a ghost takes to fade
    glm::vec3 size{0.08f, 0.5f, 0.08f};
    glm::vec4 color{1.0f, 0.96f, 0.9f, 0.6f};

    template <class V>
    void fields(V& v) {
        v("emitting", emitting);
        v("ghosts", ghosts);
        v("spacing", spacing);
        v("lifetime", lifetime);
        v("size", size);
        v("color", color);
    }

    void SetEmitting(bool on) { emitting = on; }
    int32_t VisibleGhosts() const;

protected:
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    struct Ghost {
        Ref<GameObject> obj;
        float age = 0;
    };
    std::vector<Ghost> pool_;
    size_t next_ = 0;
    float sinceLast_ = 0;
};

// The magic tool: shoots from the farmer towards what it faces.
class IMagicWand {
public:
    virtual ~IMagicWand() = default;
    virtual void Shoot(GameObject& from) = 0;
};
// Shoots the first magic tool the wand object carries, if any: the farmer and the wizard share it.
void ShootWand(GameObject* wand, GameObject& from);

class ActivityAnimationController : public Component {
public:
    // Trigger names of the character's animations.
    static constexpr const char* kChop = "Chop";
    static constexpr const char* kMine = "Mine";
    static constexpr const char* kFarm = "Farm";
    static constexpr const char* kGrow = "Grow";
    static constexpr const char* kHammer = "Hammer";
    static constexpr const char* kRelease = "Release";
    static constexpr const char* kMagic = "Magic";
    static constexpr const char* kDone = "Done";

    static constexpr float kSwingSeconds = 0.5f;
    static constexpr float kMagicRadius = 2.0f;
    static constexpr float kFarmDelayStep = 0.05f;

    UpgradesDataContext* upgradesDataContext = nullptr;
    Ref<GameObject> axe, sack, mushroomBasket, hammer, scissors, watercan, pickAxe;
    Ref<GameObject> wand;  // carries a component implementing IMagicWand
    uint32_t treeMask = kAllLayers;
    float growingRadius = 0.5f;
    std::vector<Ref<GameObject>> wateringEffects;
    Ref<GameObject> hand;
    // One watering-can colour per watering level (our meshes are flat-coloured, no textures).
    std::vector<glm::vec4> _wateringCanTextures;
    std::string wateringSound = "Watering", MineSound = "Mine", ChainsawSound = "Chainsaw", HammerSound = "Hammer";
    ActivityAdsSO* harvestActivityAdsSO = nullptr;
    ActivityAdsSO* choppingActivityAdsSO = nullptr;
    ActivityAdsSO* miningActivityAdsSO = nullptr;

    template <class V>
    void fields(V& v) {
        v("upgradesDataContext", upgradesDataContext);
        v("axe", axe); v("sack", sack); v("mushroomBasket", mushroomBasket); v("hammer", hammer);
        v("scissors", scissors); v("watercan", watercan); v("pickAxe", pickAxe); v("wand", wand);
        v("treeMask", treeMask);
        v("growingRadius", growingRadius);
        v("wateringEffects", wateringEffects);
        v("hand", hand);
        v("_wateringCanTextures", _wateringCanTextures);
        v("wateringSound", wateringSound); v("MineSound", MineSound);
        v("ChainsawSound", ChainsawSound); v("HammerSound", HammerSound);
        v("harvestActivityAdsSO", harvestActivityAdsSO);
        v("choppingActivityAdsSO", choppingActivityAdsSO);
        v("miningActivityAdsSO", miningActivityAdsSO);
    }

    void StartActivity(Activity* activity);
    void StopActivity();
    void UpdateGrowingDistance(const std::string& activity);
    // Called from events placed in the character's animations.
    void FarmAreas();
    void ShowPicaxeTrail();
    void HidePicaxeTrail();

    bool IsWorking() const { return activityCoroutine != 0; }
    // The activity the tools are out for (none once stopped).
    Activity* Animated() const { return _animated.get(); }
    // What the running chopping routine queries with (0 when none runs).
    float ChoppingRadius() const { return _chopRadius; }
    Animator* CharacterAnimator() const { return characterAnimator.get(); }

    bool callOperation(std::string_view name) override;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine ChoppingRoutine(Ref<ToolTrail> trail, std::string trigger, float radius);
    Routine WateringRoutine();
    Routine CuttingRoutine();
    Routine MagicRoutine();

    void show(const Ref<GameObject>& tool);
    void setTrigger(const char* name);
    void setGolden(const Ref<GameObject>& tool, const ActivityAdsSO* boost, float defaultEmission);
    void faceHorizontally(const glm::vec3& target);
    std::vector<Collider*> query(const glm::vec3& centre, float radius) const;
    void playOnce(const std::string& sound);
    static ToolTrail* trailOf(const Ref<GameObject>& tool);

    void growFields(const glm::vec3& centre, float radius);
    void releaseFields(const glm::vec3& centre, float radius);
    void farmFields(const glm::vec3& centre, float radius);

    Ref<Animator> characterAnimator;
    RoutineId activityCoroutine = 0;
    Ref<Activity> _animated;
    float _chopRadius = 0;
    float miningDefaultMaterial = 0, choppingDefaultMaterial = 0, harvestDefaultMaterial = 0;
    UpgradesDataContext* _listeningTo = nullptr;
};

}  // namespace pa
