#pragma once
// Vehicles: models the farmer rides, faster than walking. Mounted on the player character,
// put away while he works at an activity, parked around the islands with an offer.
#include <cstdint>
#include <vector>

#include "activities/movement.h"
#include "core/event_channels.h"
#include "platform/object.h"
#include "platform/variables.h"
#include "skins/character_skin.h"
#include "skins/skin_ui.h"

namespace pa {

class Activity;

class VehiclesOnPlayer : public Component {
public:
    ActivityEventSO* _onStartActivity = nullptr;
    EventSO<>* _onFinishActivity = nullptr;
    EventSO<>* _OnExitFactory = nullptr;
    // Indexed like the catalogue; entry 0 (riding nothing) may stay empty. Entries the
    // content leaves out are made from the catalogue's mounted models.
    std::vector<Ref<GameObject>> Vehicles;
    SkinsContainer* skinsContainer = nullptr;
    int32_t oldVehicleBeforeActivity = 0;
    SkinsContainer* vehicleSkinsContainer = nullptr;
    EventSO<int>* OnChangeVehicleSkinFromUI = nullptr;
    EventSO<>* OnWatchSkinAdsLoadUISkinsAgain = nullptr;

    template <class V>
    void fields(V& v) {
        v("_onStartActivity", _onStartActivity);
        v("_onFinishActivity", _onFinishActivity);
        v("_OnExitFactory", _OnExitFactory);
        v("Vehicles", Vehicles);
        v("skinsContainer", skinsContainer);
        v("vehicleSkinsContainer", vehicleSkinsContainer);
        v("OnChangeVehicleSkinFromUI", OnChangeVehicleSkinFromUI);
        v("OnWatchSkinAdsLoadUISkinsAgain", OnWatchSkinAdsLoadUISkinsAgain);
    }

    void OnChangeVehicle(int32_t index);
    void OnChangeVehicle() { OnChangeVehicle(oldVehicleBeforeActivity); }
    void changeVehicleSkinUI(int32_t Index);
    int32_t Ridden() const { return skinsContainer ? skinsContainer->currentVehicleSkin : 0; }
    GameObject* Mounted(int32_t index) const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void OnPlayerEnterActivaty(Activity* activity);
    void OnPlayerExitActivaty();
    void OnActivityFinished();
    void ActivateVehicle(bool val);
    void buildMounts();
    Ref<Activity> _working;  // the activity he started last
    bool _waiting = false;
    bool _listening = false;
};

// On a mounted model: its speed is added while it is shown, and taken away exactly once
// when it is put away, so the farmer's speed never drifts. It also lifts the rider onto
// the seat.
class VehicleSpeed : public Component {
public:
    Ref<ThirdPersonController> tpc;
    float vehicleSpeed = 3.0f;
    float seatHeight = 0.0f;
    std::string seat = "Model";  // the rider's part lifted onto the seat

    template <class V>
    void fields(V& v) {
        v("tpc", tpc);
        v("vehicleSpeed", vehicleSpeed);
        v("seatHeight", seatHeight);
        v("seat", seat);
    }

    // Adds the speed if it is not already added.
    void ChangeSpeed();
    bool Applied() const { return _applied; }

protected:
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

private:
    ThirdPersonController* controller();
    void lift(float dy);
    bool _applied = false;
    float _added = 0;
};

// A vehicle parked in the world: the player walking up to it opens its offer.
class VehicleInScene : public Component {
public:
    SkinsContainer* vehicleSkin = nullptr;
    Ref<GameObject> vehiclePlacement;
    int32_t vehicleIndex = 0;
    EventSO<int>* EnableUIForSkinInScene = nullptr;
    EventSO<>* DisableUIForSkinInScene = nullptr;  // the player walked away

    template <class V>
    void fields(V& v) {
        v("vehicleSkin", vehicleSkin);
        v("vehiclePlacement", vehiclePlacement);
        v("vehicleIndex", vehicleIndex);
        v("EnableUIForSkinInScene", EnableUIForSkinInScene);
        v("DisableUIForSkinInScene", DisableUIForSkinInScene);
    }

    void CreateNewVehicleInScene();
    bool callOperation(std::string_view name) override;  // "CreateNewVehicleInScene"

protected:
    void onCreate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    void clear();
};

// One vehicle on one panel (the parked vehicle's offer).
class LoadOneCharacterSkins : public Component {
public:
    SkinsContainer* skinsVehicleContainer = nullptr;
    SkinsContainer* skinsPlayerContainer = nullptr;
    Ref<SkinPanalUI> skinUI;
    EventSO<>* OnWatchSkinAdsLoadUISkinsAgain = nullptr;
    int32_t saveind = 0;

    template <class V>
    void fields(V& v) {
        v("skinsVehicleContainer", skinsVehicleContainer);
        v("skinsPlayerContainer", skinsPlayerContainer);
        v("skinUI", skinUI);
        v("OnWatchSkinAdsLoadUISkinsAgain", OnWatchSkinAdsLoadUISkinsAgain);
    }

    void LoadSkinAttiributes(int32_t index);
    void loadUISkin() { LoadSkinAttiributes(saveind); }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
};

// The offer's button: ride an unlocked vehicle or watch an advert towards it.
class LoadOrWatchVehicleSkin : public Component {
public:
    int32_t ind = 0;
    SkinsContainer* skinsContainer = nullptr;
    SkinsContainer* vehicleSkinsContainer = nullptr;
    EventSO<int>* OnChangeCharacterSkinFromUI = nullptr;
    EventSO<>* OnWatchSkinAdsLoadUISkinsAgain = nullptr;

    template <class V>
    void fields(V& v) {
        v("ind", ind);
        v("skinsContainer", skinsContainer);
        v("vehicleSkinsContainer", vehicleSkinsContainer);
        v("OnChangeCharacterSkinFromUI", OnChangeCharacterSkinFromUI);
        v("OnWatchSkinAdsLoadUISkinsAgain", OnWatchSkinAdsLoadUISkinsAgain);
    }

    void loadskin();
    bool callOperation(std::string_view name) override;  // "loadskin"

protected:
    bool wantsUpdate() const override { return false; }

private:
    bool _waiting = false;
};

class VehicleInSceneUIManager : public Component {
public:
    EventSO<int>* EnableUIForSkinInScene = nullptr;
    EventSO<>* DisableUIForSkinInScene = nullptr;
    Ref<LoadOneCharacterSkins> loadCharacterSkins;
    GameEvent* onDisableMovement = nullptr;
    Ref<LoadOrWatchVehicleSkin> loadOrWatchVehicleSkin;
    Ref<GameObject> ui;

    template <class V>
    void fields(V& v) {
        v("EnableUIForSkinInScene", EnableUIForSkinInScene);
        v("DisableUIForSkinInScene", DisableUIForSkinInScene);
        v("loadCharacterSkins", loadCharacterSkins);
        v("onDisableMovement", onDisableMovement);
        v("loadOrWatchVehicleSkin", loadOrWatchVehicleSkin);
    }

    void CallSkinWithIndex(int index);
    void Hide();
    bool callOperation(std::string_view name) override;  // "Close"

protected:
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
