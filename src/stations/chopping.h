#pragma once
// Chopping spots: an area whose children are trees and rocks that give produce hit by hit,
// fall after a set number of hits and grow back once nobody stands at them.
#include <cstdint>
#include <string>
#include <vector>

#include "activities/activity.h"
#include "activities/activity_ads.h"
#include "activities/activity_upgrader.h"
#include "activities/tool_targets.h"
#include "core/callback.h"
#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/tutorial_channel.h"
#include "platform/content.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/variables.h"
#include "ui/motion.h"

namespace pa {

// A magic orb child of a "Magic" area: the area is released when no active orb has hit
// points left.
class IMagicOrb {
public:
    virtual ~IMagicOrb() = default;
    virtual int32_t HitPoints() const = 0;
};

// 0 when the inventory sets no carry capacity for the resource.
int32_t StackCapacityOf(const InventoryDataContext* inventory, const std::string& resource);
bool IsStackFull(const InventoryDataContext* inventory, const std::string& resource);

// The raw-material analytics record of one finished chopping run.
struct RawMaterialGet {
    std::string rawmaterial_type;
    int32_t change_rawmaterial = 0;
    int32_t rawmaterialcyleft = 0;
    std::string method;  // "tool" while the tool boost runs, else "general"
};

class ChoppingActivity : public Activity {
public:
    StringEventSO* fullStackEvent = nullptr;
    ActivityAdsSO* activityAdsSO = nullptr;
    int32_t startCapcity = 0;
    std::string analytic_rawmaterial_type;

    template <class V>
    void fields(V& v) {
        Activity::fields(v);
        v("fullStackEvent", fullStackEvent);
        v("activityAdsSO", activityAdsSO);
        v("analytic_rawmaterial_type", analytic_rawmaterial_type);
    }

    bool IsMagicReleased() const;

    void StartActivity() override;
    void FinishActivity() override;
    void OnEnterActivityArea() override;

    // The analytics bridge listens here ("gt_rawmaterial_get").
    static Callback<const RawMaterialGet&>& rawMaterialEvents();

private:
    bool stackFull() const { return IsStackFull(_inventory, _producedResource); }
    void raiseFullStack();
    Routine WaitForEnd();
};

class ChoppingObject : public Component, public IChopTarget {
public:
    InventoryDataContext* inventory = nullptr;
    std::string producedResource;
    int32_t maxChopCount = 3;
    float timeToGrow = 5.0f;
    ActivityEventSO* onPlayerEnterArea = nullptr;
    EventSO<>* onPlayerExitArea = nullptr;
    int32_t chopCount = 0;
    bool playerIn = false;

    template <class V>
    void fields(V& v) {
        v("inventory", inventory);
        v("producedResource", producedResource);
        v("maxChopCount", maxChopCount);
        v("timeToGrow", timeToGrow);
        v("onPlayerEnterArea", onPlayerEnterArea);
        v("onPlayerExitArea", onPlayerExitArea);
    }

    bool IsGrowing() const { return _isGrowing; }

    virtual void OnPlayerEnterArea(Activity* activity);
    virtual void OnPlayerExitArea();
    void Chop(IAIChopper* aiChopper) override;
    virtual void Grow() = 0;
    virtual void ChopPart() = 0;
    virtual void CompleteChopping() = 0;

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Regrow(float seconds);
    bool _isGrowing = false;
    int32_t _inTrigger = 0;
};

// Shows a cut that moves through the object hit by hit.
class ObjectCuttingController : public Component {
public:
    std::vector<Ref<MeshRenderer>> _renderers;
    std::vector<Ref<GameObject>> _cuttingPlanes;
    const Template* FXPrefab = nullptr;
    int32_t currentPlane = -1;

    template <class V>
    void fields(V& v) {
        v("_renderers", _renderers);
        v("_cuttingPlanes", _cuttingPlanes);
        v("FXPrefab", FXPrefab);
    }

    void Cut();
    void Reset();

    // Renderers carry the cut as named floats "<name>.x" .. "<name>.w".
    static void SetVector(MeshRenderer& r, const std::string& name, const glm::vec4& v);
    static glm::vec4 GetVector(const MeshRenderer& r, const std::string& name);

protected:
    bool wantsUpdate() const override { return false; }

private:
    GameObject* plane(int32_t index) const;
};

// A tree or a rock.
class CuttableObject : public ChoppingObject {
public:
    Ref<GameObject> wholeObject;
    Ref<GameObject> brokenObject;
    int32_t produceAmount = 1;
    StringEventSO* _onResourceProduced = nullptr;  // the badges hear what the player first gathers
    Vector3Variable* activityLocation = nullptr;
    AnimationCurveSO* growCurveSO = nullptr;
    AnimationCurveSO* hitCurveSO = nullptr;
    int32_t phase = -1;  // the tutorial step a hit achieves; -1 none
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    // How the standing object leaves when felled: tipped over by fallAngle degrees (trees),
    // or shrunk into the ground when fallAngle is 0 (rocks).
    float fallAngle = 0.0f;
    float fallSeconds = 0.6f;

    template <class V>
    void fields(V& v) {
        ChoppingObject::fields(v);
        v("wholeObject", wholeObject);
        v("brokenObject", brokenObject);
        v("produceAmount", produceAmount);
        v("_onResourceProduced", _onResourceProduced);
        v("activityLocation", activityLocation);
        v("growCurveSO", growCurveSO);
        v("hitCurveSO", hitCurveSO);
        v("phase", phase);
        v("tutorial", tutorial);
        v("fallAngle", fallAngle);
        v("fallSeconds", fallSeconds);
    }

    void Chop(IAIChopper* aiChopper) override;
    void Grow() override;
    void ChopPart() override;
    void CompleteChopping() override;

    Collider* ObjectCollider() const { return objectCollider.get(); }
    // Taken from the children on the first frame.
    const std::vector<Ref<Shaker>>& Shakers() const { return shakers; }
    ObjectCuttingController* CuttingController() const { return cuttingController.get(); }

protected:
    void onStart() override;

private:
    void runScale(AnimationCurveSO* curve, glm::vec3 from, glm::vec3 to, float seconds, const char* name);
    Ref<Collider> objectCollider;
    Ref<ObjectCuttingController> cuttingController;
    std::vector<Ref<Shaker>> shakers;
    glm::quat _standingRotation{1, 0, 0, 0};
    glm::vec3 _standingScale{1};
};

// How much of the chopped resource the player can carry, from the chopping upgrade level.
class ChoppingStackUpgrader : public ActivityUpgrader {
public:
    InventoryDataContext* _inventory = nullptr;
    std::vector<Ref<GameObject>> stackPivots;
    std::string resource;
    int32_t initialCapacity = 12;
    int32_t additionalCapacity = 6;

    template <class V>
    void fields(V& v) {
        ActivityUpgrader::fields(v);
        v("_inventory", _inventory);
        v("stackPivots", stackPivots);
        v("resource", resource);
        v("initialCapacity", initialCapacity);
        v("additionalCapacity", additionalCapacity);
    }

    using ActivityUpgrader::UpgradeActivity;
    void UpgradeActivity() override;
};

}  // namespace pa
