#pragma once
// One plot of a farm area: empty, planted with a seed, or carrying a grown crop, with the
// planting, growing and harvest animations.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "activities/tool_targets.h"
#include "core/catalogues.h"
#include "core/datasets.h"
#include "core/inventory.h"
#include "platform/object.h"
#include "platform/render.h"
#include "ui/flight.h"

namespace pa {

class FarmingActivity;
class ResourceBasket;
class MeshRenderer;

enum class GroundState : int32_t { Empty = 0, Planted = 1, Grown = 2 };
template <>
struct EnumNames<GroundState> {
    static constexpr std::array<const char*, 3> names{"Empty", "Planted", "Grown"};
};

// How a plot looks while its crop grows.
class PlantGrowingEffect : public Component {
public:
    // Over duration seconds; 0 or less means at once.
    virtual void Play(float duration) = 0;
    virtual void Reset() = 0;

protected:
    bool wantsUpdate() const override { return false; }
};

// Blends a renderer from its seed look (color) to its grown look (color2) through "_Blend":
// on a plot's soil this is the watered, darker earth.
class TextureBlendEffect : public PlantGrowingEffect {
public:
    Ref<MeshRenderer> _renderer;
    template <class V>
    void fields(V& v) {
        v("_renderer", _renderer);
    }
    static constexpr const char* kParameter = "_Blend";
    static constexpr float kStep = 0.03f;
    void Play(float duration) override;
    void Reset() override;

protected:
    void onCreate() override;

private:
    Routine Blend(float duration);
    void set(float t);
};

class PlantArea : public Component, public IFieldTarget {
public:
    GroundState state = GroundState::Empty;
    InventoryDataContext* _inventory = nullptr;
    AnimationCurveSO* _animationCurveSO = nullptr;
    MovetoUIAnimation* _movetoUIAnimation = nullptr;  // none: the crop lands at once
    AnimationCurveSO* basketAnimationCurve = nullptr;
    AnimationCurveSO* basketHeightAnimationCurve = nullptr;
    Ref<GameObject> plant;
    Ref<GameObject> slice;
    std::string _consumedResource;
    std::string _producedResource;
    PrefabsDataset* _mushroomGroups = nullptr;
    Ref<GameObject> _dust;
    bool _randomRotation = false;
    bool _showSliceOnGrow = true;
    std::string _popSound, _dropSound, _cutSound;

    template <class V>
    void fields(V& v) {
        v("state", state);
        v("_inventory", _inventory);
        v("_animationCurveSO", _animationCurveSO);
        v("_movetoUIAnimation", _movetoUIAnimation);
        v("basketAnimationCurve", basketAnimationCurve);
        v("basketHeightAnimationCurve", basketHeightAnimationCurve);
        v("plant", plant);
        v("slice", slice);
        v("_consumedResource", _consumedResource);
        v("_producedResource", _producedResource);
        v("_mushroomGroups", _mushroomGroups);
        v("_dust", _dust);
        v("_randomRotation", _randomRotation);
        v("_showSliceOnGrow", _showSliceOnGrow);
        v("_popSound", _popSound);
        v("_dropSound", _dropSound);
        v("_cutSound", _cutSound);
    }

    static constexpr float kSeedPopSeconds = 0.6f;
    static constexpr float kSeedFlightSeconds = 0.5f;
    static constexpr float kGrowSeconds = 2.0f;
    static constexpr int kFlightLayer = 9;

    // Plants after delay seconds unless an earlier planting is already on its way; nothing
    // starts without a seed to plant.
    void Farm(Ref<GameObject> hand, float delay, bool isAI);
    bool HasSeed() const;
    bool plantingPending() const;
    void Grow(bool isAI);
    // basket: a worker's, or null for the player.
    void Release(ResourceBasket* basket);
    void PlayBasketAnimation(ResourceBasket* basket);

    bool IsEmptyField() const override { return state == GroundState::Empty; }
    bool IsPlantedField() const override { return state == GroundState::Planted; }
    bool IsGrownField() const override { return state == GroundState::Grown; }
    void FarmByPlayer(Ref<GameObject> hand, float delay) override { Farm(std::move(hand), delay, false); }
    void GrowByPlayer() override { Grow(false); }
    void ReleaseByPlayer() override { Release(nullptr); }

    virtual void SetupPlantForAnimation();
    virtual void ResetPlant(glm::vec3 startPosition);
    virtual void PlayReleaseAnimation();

    // Shows the current state at once (set-up and restored saves).
    void ShowState();
    FarmingActivity* farmingActivity() const { return _farmingActivity.get(); }
    bool playedPop() const { return _playedPop; }
    // Harvested produce not yet credited (its crop is still on the way to the counter).
    int32_t pendingProduce() const { return _pendingProduce; }
    uint64_t epoch() const { return _epoch; }

protected:
    void onCreate() override;
    void onStart() override;
    void onSave() override;
    void onBeforeSave() override { flushProduce(); }
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

    void addSpinner();
    void removeSpinner();
    void setCropLayer(int layer);
    void ResetPlot();
    // Credits produce whose crop has not landed yet: before a replant, on pause and on exit.
    void flushProduce();

    Ref<FarmingActivity> _farmingActivity;
    std::vector<Ref<PlantGrowingEffect>> _effects;
    glm::vec3 _seedScale{1.0f};
    glm::vec3 _seedRestPosition{0.0f};
    glm::vec3 _cropRestPosition{0.0f};
    bool _playedPop = false;
    int32_t _pendingProduce = 0;
    uint64_t _epoch = 0;  // changes whenever the plot changes state
    int _spinKey = 0;
    RoutineId _planting = 0;
    double _plantingDue = 0;

private:
    Routine Planting(Ref<GameObject> hand, float delay, bool isAI);
    Routine BasketFlight(glm::vec3 start, Ref<ResourceBasket> basket, uint64_t epoch);
    void Collect(glm::vec3 start, uint64_t epoch);
    void Landed(glm::vec3 start, uint64_t epoch);
    void setState(GroundState s);
    void playSound(const std::string& name, bool oneShot);
    void resetEffects();
    void playEffects(float duration);
    bool _setUp = false;
};

// The standing bamboo and the cut bundle it turns into.
class BambooPlant : public Component {
public:
    Ref<GameObject> plant;
    Ref<GameObject> stack;
    template <class V>
    void fields(V& v) {
        v("plant", plant);
        v("stack", stack);
    }

protected:
    bool wantsUpdate() const override { return false; }
};

class BambooPlantArea : public PlantArea {
public:
    void SetupPlantForAnimation() override;
    void ResetPlant(glm::vec3 startPosition) override;
    void PlayReleaseAnimation() override;

private:
    BambooPlant* bamboo() const;
    void convertToBundle();
};

}  // namespace pa
