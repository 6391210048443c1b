/*
 * Puts the farmer on a vehicle, takes him off while he works, and runs the offers of parked
 * vehicles. The index being ridden lives in the player's container as currentVehicleSkin; a change
 * hides the old model and shows the new one, and VehicleSpeed on the model adds or removes speed
 * in step. A parked vehicle's trigger sends its index over a channel to the offer window, which
 * hands it to both panel and button. Choosing an open vehicle announces the change, choosing a
 * locked one starts an advert, and either may end in the refresh channel that redraws the panels.
 */
#include "skins/vehicles.h"

#include "activities/activity.h"
#include "ads/ad_sdk_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace pa {

// ---- VehiclesOnPlayer ----

void VehiclesOnPlayer::buildMounts() {
    if (!vehicleSkinsContainer) return;
    const size_t n = size_t(vehicleSkinsContainer->Count());
    // The list only grows, so models set in content keep their slots. With 4 catalogue entries and
    // 2 slots, of which slot 1 is filled, the loop makes models for 2 and 3; slot 0 stands for
    // riding nothing and is skipped.
    if (Vehicles.size() < n) Vehicles.resize(n);
    Engine* engine = services().engine;
    for (size_t i = 1; i < n; ++i) {
        if (Vehicles[i] || !engine) continue;
        CharacterSkin* v = vehicleSkinsContainer->At(int32_t(i));
        if (!v || !v->mountPrefab) continue;
        GameObject* m = engine->loader().instantiate(*v->mountPrefab, scene(), &object());
        if (!m) continue;
        m->setActive(false);  // mounted models wait, hidden, until ridden
        Vehicles[i] = m;
    }
}

void VehiclesOnPlayer::onCreate() {
    // Must come before OnChangeVehicle below, which turns any index beyond the end of Vehicles
    // into 0.
    buildMounts();
    if (_onStartActivity) _onStartActivity->AddListener(this, &VehiclesOnPlayer::OnPlayerEnterActivaty);
    if (_onFinishActivity) _onFinishActivity->AddListener(this, &VehiclesOnPlayer::OnActivityFinished);
    if (_OnExitFactory) _OnExitFactory->AddListener(this, &VehiclesOnPlayer::OnPlayerExitActivaty);
    _listening = true;
    oldVehicleBeforeActivity = skinsContainer ? skinsContainer->chosenVehicle : 0;
    // nothing is shown yet: start from riding nothing, then get on
    if (skinsContainer) skinsContainer->currentVehicleSkin = 0;
    OnChangeVehicle(oldVehicleBeforeActivity);
    if (OnChangeVehicleSkinFromUI) OnChangeVehicleSkinFromUI->AddListener(this, &VehiclesOnPlayer::changeVehicleSkinUI);
}

void VehiclesOnPlayer::onDestroy() {
    // Does nothing unless onCreate subscribed. Each AddListener there needs its RemoveListener
    // here.
    if (!_listening) return;
    if (_onStartActivity) _onStartActivity->RemoveListener(this, &VehiclesOnPlayer::OnPlayerEnterActivaty);
    if (_onFinishActivity) _onFinishActivity->RemoveListener(this, &VehiclesOnPlayer::OnActivityFinished);
    if (_OnExitFactory) _OnExitFactory->RemoveListener(this, &VehiclesOnPlayer::OnPlayerExitActivaty);
    if (OnChangeVehicleSkinFromUI) OnChangeVehicleSkinFromUI->RemoveListener(this, &VehiclesOnPlayer::changeVehicleSkinUI);
    _listening = false;
}

GameObject* VehiclesOnPlayer::Mounted(int32_t index) const {
    if (index < 0 || size_t(index) >= Vehicles.size()) return nullptr;
    return Vehicles[size_t(index)].get();
}

// Acts on whatever Ridden() gives at that moment, so callers must mind when they change the index.
// A model in slot 0 stays active and only has its renderers switched.
void VehiclesOnPlayer::ActivateVehicle(bool val) {
    const int32_t index = Ridden();
    GameObject* m = Mounted(index);
    if (!m) return;
    if (index != 0) {
        m->setActive(val);
    } else if (auto* r = m->get<RendererActivator>()) {
        r->RendrersActivation(val);
    }
}

void VehiclesOnPlayer::OnChangeVehicle(int32_t index) {
    if (!skinsContainer) return;
    // Index 0 passes even when the list is empty. With 4 slots, -1 and 4 both end up as 0.
    if (index < 0 || (index != 0 && (size_t(index) >= Vehicles.size() ||
                                     (vehicleSkinsContainer && !vehicleSkinsContainer->Has(index))))) {
        Log::warn("No vehicle " + std::to_string(index) + " to ride: riding none");
        index = 0;
    }
    // Hide, write, show: both calls read the current index, so writing it first would leave the
    // old model on screen with its speed still added.
    ActivateVehicle(false);
    skinsContainer->currentVehicleSkin = index;
    ActivateVehicle(true);
}

void VehiclesOnPlayer::OnPlayerEnterActivaty(Activity* activity) {
    _working = activity;
    // Keeps the remembered vehicle when a second activity starts on foot. Riding 2, the first
    // start stores 2 and rides 0; the next returns here, so the finish still brings back 2 and not
    // 0.
    if (Ridden() == 0) return;
    oldVehicleBeforeActivity = Ridden();
    OnChangeVehicle(0);
}

// The factory exit channel calls this directly, without asking whether the last activity is still
// running.
void VehiclesOnPlayer::OnPlayerExitActivaty() {
    Log::info("oldVehicleBeforeActivity  " + std::to_string(oldVehicleBeforeActivity));
    OnChangeVehicle(oldVehicleBeforeActivity);
}

void VehiclesOnPlayer::OnActivityFinished() {
    // Every activity's finish comes on this channel: while the work he started last still
    // runs, the finish is a saw's batch ending behind him, and he stays off the vehicle.
    if (Activity* a = _working.get(); a && a->IsActivityRunning()) return;
    OnPlayerExitActivaty();
}

void VehiclesOnPlayer::changeVehicleSkinUI(int32_t Index) {
    CharacterSkin* vehicle = vehicleSkinsContainer ? vehicleSkinsContainer->At(Index) : nullptr;
    if (!vehicle) {
        Log::warn("Array lengh ya Baba");
        return;
    }
    if (vehicle->AdsIsOpened()) {
        // Remembered here as well, so the next remount after work brings back the new choice and
        // not the earlier one.
        oldVehicleBeforeActivity = Index;
        if (skinsContainer) skinsContainer->ChooseVehicle(Index);
        OnChangeVehicle(Index);
        if (OnWatchSkinAdsLoadUISkinsAgain) OnWatchSkinAdsLoadUISkinsAgain->Invoke();
        return;
    }
    // One advert at a time from this component; further presses are ignored until the callback
    // clears the flag.
    if (_waiting) return;
    _waiting = true;
    // The component may be gone when the advert ends, so the flag is cleared through a Ref. The
    // reward is counted either way, through plain pointers to the vehicle and channel, which must
    // outlive the advert.
    Ref<VehiclesOnPlayer> self(this);
    EventSO<>* refresh = OnWatchSkinAdsLoadUISkinsAgain;
    // Names count from 1: index 2 asks for rv_vehicle_3.
    ShowRewardedAdvert("rv_vehicle_" + std::to_string(Index + 1), [self, vehicle, refresh, Index](bool isReward) {
        if (VehiclesOnPlayer* me = self.get()) me->_waiting = false;
        if (!isReward) return;
        Log::info("Ads Watched");
        // Comparing before and after reports the unlock only for the advert that opens the
        // vehicle. The farmer does not get on by himself; that takes another choice.
        const bool was = vehicle->AdsIsOpened();
        vehicle->WatchSkinAds();
        if (refresh) refresh->Invoke();
        if (!was && vehicle->AdsIsOpened())
            SkinAnalytics::ReportVehicle("unlock_vehicle_" + std::to_string(Index + 1));
    });
}

// ---- VehicleSpeed ----

ThirdPersonController* VehicleSpeed::controller() {
    if (!tpc) tpc = object().getInParent<ThirdPersonController>(true);
    return tpc.get();
}

// Looks for the seat part under the vehicle's parent, beside the vehicle itself. The shift is
// relative, so the same height must be passed back negated to undo it.
void VehicleSpeed::lift(float dy) {
    if (dy == 0.0f || !object().parent()) return;
    if (GameObject* s = object().parent()->findChild(seat, false))
        s->setLocalPosition(s->localPosition() + glm::vec3(0, dy, 0));
}

void VehicleSpeed::ChangeSpeed() {
    if (_applied) return;
    ThirdPersonController* c = controller();
    if (!c) return;
    c->MoveSpeed += vehicleSpeed;
    // Remembers the amount really added. If vehicleSpeed goes from 3 to 4 while riding, 3 is still
    // what comes off.
    _added = vehicleSpeed;
    _applied = true;
    lift(seatHeight);
}

void VehicleSpeed::onEnable() {
    Log::info("Enable Vehicle");
    ChangeSpeed();
}

void VehicleSpeed::onDisable() {
    Log::info("Disable Vehicle");
    if (!_applied) return;
    // Uses the stored controller without a new search, as the speed must come off the same one it
    // was added to.
    if (ThirdPersonController* c = tpc.get()) c->MoveSpeed -= _added;
    _applied = false;
    lift(-seatHeight);
}

// ---- parked vehicles ----

void VehicleInScene::clear() {
    GameObject* p = vehiclePlacement.get();
    if (!p) return;
    // Works on a copy, so destroying children cannot disturb the list being walked.
    const std::vector<GameObject*> children = p->children();
    for (GameObject* c : children) scene().destroy(c);
}

void VehicleInScene::onCreate() {
    clear();
    invoke("CreateNewVehicleInScene", 0.5f, [this] { CreateNewVehicleInScene(); });
}

void VehicleInScene::CreateNewVehicleInScene() {
    // Clearing again lets this be called repeatedly without stacking models on the spot.
    clear();
    // Index 0 means riding nothing, so there is no model to park. The later use of v relies on At
    // finding whatever Has accepts.
    if (!vehicleSkin || vehicleIndex == 0 || !vehicleSkin->Has(vehicleIndex)) return;
    CharacterSkin* v = vehicleSkin->At(vehicleIndex);
    GameObject* p = vehiclePlacement.get();
    Engine* engine = services().engine;
    if (!v->skinPrefab || !p || !engine) return;
    engine->loader().instantiate(*v->skinPrefab, scene(), p->position(), p->rotation(), p);
}

bool VehicleInScene::callOperation(std::string_view name) {
    if (name != "CreateNewVehicleInScene") return false;
    CreateNewVehicleInScene();
    return true;
}

void VehicleInScene::onTriggerEnter(Collider& other) {
    // only the farmer: workers and creatures walking by open nothing
    if (other.object().tag != "Player") return;
    Log::info("Triggered " + std::to_string(vehicleIndex));
    if (EnableUIForSkinInScene) EnableUIForSkinInScene->Invoke(vehicleIndex);
}

void VehicleInScene::onTriggerExit(Collider& other) {
    if (other.object().tag != "Player") return;
    if (DisableUIForSkinInScene) DisableUIForSkinInScene->Invoke();
}

// ---- the offer ----

void LoadOneCharacterSkins::onCreate() {
    if (OnWatchSkinAdsLoadUISkinsAgain)
        OnWatchSkinAdsLoadUISkinsAgain->AddListener(this, &LoadOneCharacterSkins::loadUISkin);
}

void LoadOneCharacterSkins::onDestroy() {
    if (OnWatchSkinAdsLoadUISkinsAgain)
        OnWatchSkinAdsLoadUISkinsAgain->RemoveListener(this, &LoadOneCharacterSkins::loadUISkin);
}

void LoadOneCharacterSkins::LoadSkinAttiributes(int32_t index) {
    // Stored before the lookup, since loadUISkin redraws this index on each refresh.
    saveind = index;
    Log::info("Skin index " + std::to_string(index));
    CharacterSkin* v = skinsVehicleContainer ? skinsVehicleContainer->At(index) : nullptr;
    if (!v) return;
    // Reads the chosen vehicle, not the one ridden now, so the panel still marks it while the
    // farmer works on foot.
    const int32_t ridden = skinsPlayerContainer ? skinsPlayerContainer->chosenVehicle : 0;
    if (SkinPanalUI* p = skinUI.get()) p->SetVehicleSkin(v, index == ridden);
}

void LoadOrWatchVehicleSkin::loadskin() {
    CharacterSkin* v = vehicleSkinsContainer ? vehicleSkinsContainer->At(ind) : nullptr;
    if (!v) {
        Log::warn("The offer names no vehicle " + std::to_string(ind));
        return;
    }
    if (v->AdsIsOpened()) {
        vehicleSkinsContainer->playerCurrentSkin = ind;
        // The change goes out before the refresh, which makes panels read the containers again.
        if (OnChangeCharacterSkinFromUI) OnChangeCharacterSkinFromUI->Invoke(ind);
        if (OnWatchSkinAdsLoadUISkinsAgain) OnWatchSkinAdsLoadUISkinsAgain->Invoke();
        return;
    }
    if (_waiting) return;
    _waiting = true;
    Ref<LoadOrWatchVehicleSkin> self(this);
    EventSO<>* refresh = OnWatchSkinAdsLoadUISkinsAgain;
    // Copied because ind is overwritten when another offer opens; the reports then still name the
    // vehicle the advert was started for.
    const int32_t index = ind;
    ShowRewardedAdvert("rv_main_vechicle_" + std::to_string(index + 1), [self, v, refresh, index](bool isReward) {
        if (LoadOrWatchVehicleSkin* me = self.get()) me->_waiting = false;
        if (!isReward) return;
        // Sent for each rewarded advert and counted from 0, unlike the other names: index 2 gives
        // ads_get_vehicles:2 but unlock_vehicle_3.
        SkinAnalytics::ReportPlain("ads_get_vehicles:" + std::to_string(index));
        Log::info("Ads Watched");
        const bool was = v->AdsIsOpened();
        v->WatchSkinAds();
        if (!was && v->AdsIsOpened())
            SkinAnalytics::ReportVehicle("unlock_vehicle_" + std::to_string(index + 1));
        if (refresh) refresh->Invoke();
    });
}

bool LoadOrWatchVehicleSkin::callOperation(std::string_view name) {
    if (name != "loadskin") return false;
    loadskin();
    return true;
}

void VehicleInSceneUIManager::onCreate() {
    ui = &object();
    // Subscribed until destruction, not just while shown, because the hidden window is opened by
    // this very event.
    if (EnableUIForSkinInScene) EnableUIForSkinInScene->AddListener(this, &VehicleInSceneUIManager::CallSkinWithIndex);
    if (DisableUIForSkinInScene) DisableUIForSkinInScene->AddListener(this, &VehicleInSceneUIManager::Hide);
    object().setActive(false);
}

void VehicleInSceneUIManager::onEnable() {
    if (onDisableMovement) onDisableMovement->Raise();
}

void VehicleInSceneUIManager::onDestroy() {
    if (EnableUIForSkinInScene)
        EnableUIForSkinInScene->RemoveListener(this, &VehicleInSceneUIManager::CallSkinWithIndex);
    if (DisableUIForSkinInScene) DisableUIForSkinInScene->RemoveListener(this, &VehicleInSceneUIManager::Hide);
}

void VehicleInSceneUIManager::CallSkinWithIndex(int index) {
    if (GameObject* o = ui.get()) o->setActive(true);
    // Panel and button must get the same index, or the button would act on a different vehicle
    // from the one displayed.
    if (LoadOneCharacterSkins* l = loadCharacterSkins.get()) l->LoadSkinAttiributes(index);
    if (LoadOrWatchVehicleSkin* b = loadOrWatchVehicleSkin.get()) b->ind = index;
}

void VehicleInSceneUIManager::Hide() {
    if (GameObject* o = ui.get()) o->setActive(false);
}

bool VehicleInSceneUIManager::callOperation(std::string_view name) {
    if (name != "Close") return false;
    Hide();
    return true;
}

}  // namespace pa
