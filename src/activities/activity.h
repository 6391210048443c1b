#pragma once
// Activity areas (trigger volumes the player walks into) and the activities they host.
// Areas announce enter / start / finish / exit through event channels, so buttons,
// animations, camera, speed and vehicles react without knowing the stations.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/event_channels.h"
#include "core/inventory.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/variables.h"

namespace pa {

class Activity;

class ActivityArea : public Component {
public:
    Ref<Activity> _initialActivity;
    ActivityEventSO* _onPlayerEnterArea = nullptr;
    ActivityEventSO* _onStartActivity = nullptr;
    EventSO<>* _onPlayerExitArea = nullptr;
    EventSO<>* _onFinishActivity = nullptr;
    bool _autoActive = true;
    Ref<GameObject> activityOutline;

    template <class V>
    void fields(V& v) {
        v("_initialActivity", _initialActivity);
        v("_onPlayerEnterArea", _onPlayerEnterArea);
        v("_onStartActivity", _onStartActivity);
        v("_onPlayerExitArea", _onPlayerExitArea);
        v("_onFinishActivity", _onFinishActivity);
        v("_autoActive", _autoActive);
        v("activityOutline", activityOutline);
    }

    bool PlayerIn() const { return _playerIn; }
    bool IsActive() const { return _isActive; }
    int32_t InColliders() const { return _inColliders; }
    void Activate();
    void Deactivate();
    // Called by Activity::FinishActivity: offers the next cycle while the player stays.
    void OnFinishActivity();

    bool callOperation(std::string_view name) override;

    static constexpr float kOutlineShownScale = 0.28f;
    static constexpr float kOutlineHiddenScale = 0.25f;
    static constexpr float kOutlineTweenSeconds = 0.25f;

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    Routine WaitForArea();
    void enterInitialActivity();
    void showOutline(bool shown);

    bool _playerIn = false;
    int32_t _inColliders = 0;
    bool _isActive = false;
    // Activate/Deactivate before the first frame win over _autoActive, whatever order the
    // first-frame hooks of the area and its activator run in.
    bool _activationSet = false;
};

class Activity : public Component {
public:
    std::string _activityName;
    std::string _producedResource;
    InventoryDataContext* _inventory = nullptr;

    template <class V>
    void fields(V& v) {
        v("_activityName", _activityName);
        v("_producedResource", _producedResource);
        v("_inventory", _inventory);
    }

    ActivityArea* area();
    bool IsActivityRunning() const { return _isActivityRunning; }

    // Starts the work, only while the player is inside the area and the work is not
    // already running.
    void OnStartActivity();

protected:
    void onStart() override;

public:
    virtual void StartActivity() = 0;
    virtual void FinishActivity();
    virtual void OnEnterActivityArea();
    virtual void OnExitActivityArea();
    virtual int32_t GetResourceCount();

    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }

    Ref<ActivityArea> _area;
    bool _isActivityRunning = false;
};

// Work during which the player cannot walk: movement is switched off at the start and on
// again at the finish through authored game events.
class InPlaceActivity : public Activity {
public:
    GameEvent* _onDisableMovement = nullptr;
    GameEvent* _onEnableMovement = nullptr;

    template <class V>
    void fields(V& v) {
        Activity::fields(v);
        v("_onDisableMovement", _onDisableMovement);
        v("_onEnableMovement", _onEnableMovement);
    }

    void StartActivity() override;
    void FinishActivity() override;
};

// Keeps an area closed until the player holds enough of a resource.
class ActivityAreaResourceActivator : public Component {
public:
    std::string _resource;
    InventoryDataContext* _inventory = nullptr;
    int32_t _consumeAmount = 0;

    template <class V>
    void fields(V& v) {
        v("_resource", _resource);
        v("_inventory", _inventory);
        v("_consumeAmount", _consumeAmount);
    }

    void UpdateArea();

protected:
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Ref<ActivityArea> _area;
    InventoryDataContext* _listeningTo = nullptr;
};

class TutorialSequenceActivity : public Component {
public:
    bool SequenceActivityStarted = false;
    bool SequenceActivityEnded = false;

    void StartTutorialActivity() { SequenceActivityStarted = true; }
    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
