#pragma once
// The grinder: loaded with stones, it runs on its own. Stones ride a belt into a sorting
// fan; every full group of stones also makes a stone mushroom. The fan sends stones along a
// waste belt into a bin and mushrooms along an output belt into a container, where they
// reach the inventory.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "activities/activity.h"
#include "activities/activity_upgrader.h"
#include "core/tutorial_channel.h"
#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/save_system.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/variables.h"
#include "ui/flight.h"
#include "ui/sawing_progress_ui.h"

namespace pa {

class GrindingActivity;
class GrinderFan;
class GrinderContainer;

// A rotor turning at a constant angular speed about its axis while it runs.
class DoRotate : public Component {
public:
    glm::vec3 axis{0, 0, 1};

    template <class V>
    void fields(V& v) {
        v("axis", axis);
    }

    // Degrees per second are 50 times the machine's speed.
    virtual void SetSpeed(float speed) { _speed = speed * 50.0f; }
    virtual void StopRotate() { _isRotating = false; }
    virtual void Rotate() { _isRotating = true; }
    float GetSpeed() const { return _speed; }
    bool IsRotating() const { return _isRotating; }

protected:
    void update() override;

    bool _isRotating = false;
    float _speed = 0;
};

// A belt's surface: scrolls its renderer's texture instead of turning.
class MaterialOffsetRotateEffect : public DoRotate {
public:
    Ref<MeshRenderer> _material;
    template <class V>
    void fields(V& v) {
        DoRotate::fields(v);
        v("_material", _material);
    }
    // Units per second: the items on the belt move at the same speed.
    void SetSpeed(float speed) override { _speed = speed; }
    float Offset() const { return _offset; }

protected:
    void onCreate() override;
    void update() override;

private:
    float _offset = 0;
};

// The rollers that crush the stones.
class RollingGrinder : public Component {
public:
    std::vector<Ref<DoRotate>> _rollingGrinderRotate;
    template <class V>
    void fields(V& v) {
        v("_rollingGrinderRotate", _rollingGrinderRotate);
    }
    void StartRolling();
    void StopRolling();
    void SetSpeed(float speed);

protected:
    bool wantsUpdate() const override { return false; }
};

// One belt: items ride from its start to its end at the belt's speed, then go on to the
// fan or the container at its end.
class ConveyorBelt : public Component {
public:
    ResourcesPrefab* prefabs = nullptr;
    Ref<GameObject> _startTransform;
    Ref<GameObject> _endTransform;
    std::vector<std::string> _conveyResources;
    Ref<GrindingActivity> _activity;
    Ref<GrinderFan> _fan;
    Ref<GrinderContainer> _container;
    Ref<MaterialOffsetRotateEffect> _materialOffsetRotateEffect;

    template <class V>
    void fields(V& v) {
        v("prefabs", prefabs);
        v("_startTransform", _startTransform);
        v("_endTransform", _endTransform);
        v("_conveyResources", _conveyResources);
        v("_activity", _activity);
        v("_fan", _fan);
        v("_container", _container);
        v("_materialOffsetRotateEffect", _materialOffsetRotateEffect);
    }

    void StartRotate(int32_t requiredResourcesCount);
    void UpdateResourcesToTranslate(int32_t resourcesCount) { _requiredResourcesToTranslate = resourcesCount; }
    void StopRotate();
    // Sends one item along the belt; ignored once the belt has sent all it was asked for.
    void TranslateResources(const std::string& resourceString);
    void SetSpeed(float speed);
    float Speed() const;
    // True only for a belt that carries exactly this one resource type.
    bool CheckResource(const std::string& resource) const;

    int32_t RequiredResourcesToTranslate() const { return _requiredResourcesToTranslate; }
    int32_t TranslatedResources() const { return _translatedResources; }
    int32_t CurrentResourceCount() const { return _currentResourceCount; }
    // Items riding the belt now.
    const std::vector<Ref<GameObject>>& riding() const { return _riding; }

protected:
    bool wantsUpdate() const override { return false; }
    void onDestroy() override;

private:
    void arrived(GameObject* item, const std::string& resource);
    int32_t _requiredResourcesToTranslate = 0;
    int32_t _translatedResources = 0;
    int32_t _currentResourceCount = 0;
    bool _isLastResource = false;
    float _speed = 1.0f;  // without a scrolling effect
    std::vector<Ref<GameObject>> _riding;
};

// The fan at the input belt's end: sends each item onto the out-belt for its type.
class GrinderFan : public Component {
public:
    Ref<GrindingActivity> _grinder;
    Ref<DoRotate> _fanRotate;
    std::vector<Ref<ConveyorBelt>> _outBelts;
    int32_t fanRandomValue = 30;

    template <class V>
    void fields(V& v) {
        v("_grinder", _grinder);
        v("_fanRotate", _fanRotate);
        v("_outBelts", _outBelts);
    }

    void StartSort(const std::string& resource);
    void StartRotate();
    void StopRotate();
    void SetSpeed(float speed);

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }
};

// The bin (stones) or the container (mushrooms, into the inventory) at an out-belt's end.
class GrinderContainer : public Component {
public:
    Ref<GrindingActivity> _activity;
    InventoryDataContext* _inventory = nullptr;
    int32_t _capacity = 6;
    bool _inventoryItem = false;
    Ref<AddToInventoryAnimation> _animation;
    Ref<ConveyorBelt> _belt;

    template <class V>
    void fields(V& v) {
        v("_activity", _activity);
        v("_inventory", _inventory);
        v("_capacity", _capacity);
        v("_inventoryItem", _inventoryItem);
        v("_animation", _animation);
        v("_belt", _belt);
    }

    // A point inside the container's collider, where a landing item comes to rest.
    glm::vec3 GetRandomPoint();
    void AddToContainer(GameObject* item, const std::string& resource, bool isLastResource);
    int32_t CurrentCapacity() const { return _currentCapacity; }
    size_t shownItems() const;

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    void empty();
    int32_t _currentCapacity = 0;
    int32_t _accumulatedCapacity = 0;
};

class Belts : public Component {
public:
    std::vector<Ref<ConveyorBelt>> _belts;
    template <class V>
    void fields(V& v) {
        v("_belts", _belts);
    }
    void SetSpeed(float speed);

protected:
    bool wantsUpdate() const override { return false; }
};

class GrindingActivity : public Activity {
public:
    EventSO<>* _OnExitFactory = nullptr;
    std::string consumeResource = "Rock/Stone";
    int32_t consumeAmount = 3;
    Ref<RollingGrinder> _rollingGrinderRotate;
    Ref<GrinderFan> _fan;
    Ref<ConveyorBelt> _belt;
    Ref<SawingProgressUI> _progressUI;
    int32_t _produceAmount = 1;
    float requiredTime = 6.0f;
    Vector3Variable* activityLocation = nullptr;
    Ref<Belts> _belts;
    std::string _sfx;
    std::vector<Ref<GameObject>> grinderPoints;
    std::vector<Ref<GameObject>> dots;
    int32_t phase = -1;
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    float _batchSize = 1;
    float _batchwaitTime = 0.5f;

    template <class V>
    void fields(V& v) {
        Activity::fields(v);
        v("_OnExitFactory", _OnExitFactory);
        v("consumeResource", consumeResource);
        v("consumeAmount", consumeAmount);
        v("_rollingGrinderRotate", _rollingGrinderRotate);
        v("_fan", _fan);
        v("_belt", _belt);
        v("_progressUI", _progressUI);
        v("_produceAmount", _produceAmount);
        v("requiredTime", requiredTime);
        v("activityLocation", activityLocation);
        v("_belts", _belts);
        v("_sfx", _sfx);
        v("grinderPoints", grinderPoints);
        v("dots", dots);
        v("phase", phase);
        v("tutorial", tutorial);
        v("_batchSize", _batchSize);
        v("_batchwaitTime", _batchwaitTime);
    }

    // The shortest batch time upgrades can reach.
    static constexpr float kMinRequiredTime = 0.5f;

    void StartActivity() override;
    void FinishActivity() override;
    void OnExitActivityArea() override;
    int32_t GetResourceCount() override;

    // Queues count more stones and runs; a hired miner unloads through this too.
    void StartGrinding(int32_t count);
    void UpdateGrinderRequiredTime(float minusValue);
    // Sets the time from the authored one less the upgrades' total (never below the floor).
    void SetRequiredTimeReduction(float total);
    void UpdateUIProgress();
    void UpdateUICount(int32_t minus);
    void StopProgress();
    // The batch's last mushroom has landed.
    void OnMushroomLanded(int32_t amount);

    // Stones queued whose mushrooms have not all landed yet (a stone count, for the save).
    int32_t GetRemainingCount() const;
    void SetRemainingCount(int32_t value) { RequiredResourcesCount = std::max(value, 0); }
    int32_t GetMushroomAmount() const { return _mushroomAmount; }
    int32_t MushroomItems() const;
    const std::string& GetProducedResource() const { return _producedResource; }
    bool IsStarted() const { return _isStarted; }
    bool IsWorking() const { return RequiredResourcesCount > 0; }
    float Speed() const { return _speed; }
    float TotalTime() const { return _totalTime; }
    int32_t TranslatedIndex() const { return _translatedIndex; }
    int32_t AddedToInventory() const { return AddedToInventoryResources; }
    int32_t Queued() const { return RequiredResourcesCount; }
    // Restores a saved batch; the first frame resumes it.
    void Restore(int32_t remaining);

    // A start that loaded stones, with the tutorial step it achieves.
    static Callback<int32_t>& phaseEvents();

    int32_t _mushroomsSorted = 0;  // mushrooms the fan has passed on in this batch

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void rememberBaseTime();
    glm::vec3 inMachine(const GameObject& point) const;
    void UpdateGrinderSpeed();
    void initBatch(int32_t count);
    int32_t group() const { return consumeAmount > 0 ? consumeAmount : 0; }
    void showDots(int32_t upTo);
    void hideDots();
    void finishBatch();
    Routine Stones();

    int32_t RequiredResourcesCount = 0;
    int32_t _translatedIndex = 0;
    int32_t AddedToInventoryResources = 0;
    float _speed = 0;
    float _baseRequiredTime = 6.0f;  // as authored, before upgrades
    bool _baseSet = false;
    int32_t _mushroomAmount = 0;
    bool _isStarted = false;
    int32_t _mushroomsCount = 0;
    float _totalTime = 0;
    float _waitTime = 0;
    int32_t _sent = 0;  // stones of the batch sent so far
};

// Saves the unfinished batch: {"remainingCount":..,"addedToInventory":..,"translatedIndex":..}.
class GrinderProgressSaver : public Saveable {
public:
    std::string Save() override;

protected:
    void Load() override;

private:
    GrindingActivity* activity() const { return object().get<GrindingActivity>(); }
};

class GrindingActivityUpgrader : public ActivityUpgrader {
public:
    Ref<GrindingActivity> _activity;
    FloatVariable* _timeMinusFactor = nullptr;

    template <class V>
    void fields(V& v) {
        ActivityUpgrader::fields(v);
        v("_activity", _activity);
        v("_timeMinusFactor", _timeMinusFactor);
    }

    using ActivityUpgrader::UpgradeActivity;
    // Applies every bought level from the authored time, so a restart keeps the speed.
    void UpgradeActivity() override;
};

}  // namespace pa
