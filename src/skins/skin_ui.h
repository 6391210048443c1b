#pragma once
// The farmer's look: the character made from the worn skin, the skins window with its
// panels and buttons, and the skins button that steps aside while the farmer works.
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_channels.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/variables.h"
#include "skins/character_skin.h"

namespace pa {

// Makes the player character from the worn skin, and remakes it in place when the skin
// changes.
class SkinLoader : public Component {
public:
    SkinsContainer* skinsContainer = nullptr;
    EventSO<>* OnChangeCharacterSkinFromUI = nullptr;
    Ref<VirtualCamera> VC;
    Ref<GameObject> player;
    glm::vec3 startPosition{-1, 0, -5};

    template <class V>
    void fields(V& v) {
        v("skinsContainer", skinsContainer);
        v("OnChangeCharacterSkinFromUI", OnChangeCharacterSkinFromUI);
        v("VC", VC);
        v("player", player);
    }

    void SwapCharacter();
    GameObject* Character() const { return player.get(); }

protected:
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    GameObject* make(const glm::vec3& position, const glm::quat& rotation, GameObject* like);
    EventSO<>* _listening = nullptr;
};

// The skin buttons: wear an unlocked skin, or watch an advert towards a locked one.
class LoadOrWatchCharacterSkin : public Component {
public:
    SkinsContainer* skinsContainer = nullptr;
    SkinsContainer* vehicleSkinsContainer = nullptr;
    EventSO<>* OnChangeCharacterSkinFromUI = nullptr;
    EventSO<>* OnWatchSkinAdsLoadUISkinsAgain = nullptr;
    EventSO<int>* OnChangeVehicleSkinFromUI = nullptr;  // the vehicle list's buttons
    int32_t ind = 0;

    template <class V>
    void fields(V& v) {
        v("skinsContainer", skinsContainer);
        v("vehicleSkinsContainer", vehicleSkinsContainer);
        v("OnChangeCharacterSkinFromUI", OnChangeCharacterSkinFromUI);
        v("OnWatchSkinAdsLoadUISkinsAgain", OnWatchSkinAdsLoadUISkinsAgain);
        v("OnChangeVehicleSkinFromUI", OnChangeVehicleSkinFromUI);
        v("ind", ind);
    }

    void LoadSkinOrWatchAdsToOPenSkin(int32_t Index);
    void LoadSkinOrWatchAdsToOPenSkin();
    void LoadSkinOrWatchAdsToOPenVehicleSkin(int32_t Index);
    // "LoadSkinOrWatchAdsToOPenSkin <i>", "LoadSkinOrWatchAdsToOPenSkin", "ChooseVehicle <i>"
    bool callOperation(std::string_view name) override;
    bool WaitingForAdvert() const { return _waiting; }

protected:
    bool wantsUpdate() const override { return false; }

private:
    bool wear(int32_t index, bool refreshLists);
    void wearOrWatch(int32_t index, bool refreshLists);
    bool _waiting = false;
};

// One catalogue entry on screen.
class SkinPanalUI : public Component {
public:
    Ref<Image> playerSkin;
    Ref<UiElement> outliner;
    Ref<GameObject> ActivatedIcon;
    Ref<GameObject> Equiped;
    Ref<Label> skinUIName, persentage, AdsCount;

    template <class V>
    void fields(V& v) {
        v("playerSkin", playerSkin);
        v("outliner", outliner);
        v("ActivatedIcon", ActivatedIcon);
        v("Equiped", Equiped);
        v("skinUIName", skinUIName);
        v("persentage", persentage);
        v("AdsCount", AdsCount);
    }

    void SetSkin(const CharacterSkin* skin, bool activeSkin);
    void SetVehicleSkin(const CharacterSkin* skin, bool activeSkin);

protected:
    bool wantsUpdate() const override { return false; }

private:
    void texts(const CharacterSkin& skin, bool activeSkin);
};

// A list of panels, one per catalogue entry.
class LoadCharacterSkins : public Component {
public:
    SkinsContainer* skinsContainer = nullptr;
    SkinsContainer* skinsPlayerContainer = nullptr;
    std::vector<Ref<SkinPanalUI>> skinUI;
    EventSO<>* OnWatchSkinAdsLoadUISkinsAgain = nullptr;
    bool characterOrVehicle = true;

    template <class V>
    void fields(V& v) {
        v("skinsContainer", skinsContainer);
        v("skinsPlayerContainer", skinsPlayerContainer);
        v("skinUI", skinUI);
        v("OnWatchSkinAdsLoadUISkinsAgain", OnWatchSkinAdsLoadUISkinsAgain);
        v("characterOrVehicle", characterOrVehicle);
    }

    void LoadSkinsInUI();
    void LoadSkinAttiributes(int32_t index);

protected:
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    EventSO<>* _listening = nullptr;
};

// The skins window: found through its variable, hidden until opened.
class SkinsUI : public Component {
public:
    GameObjectVariable* skinsUISO = nullptr;
    template <class V>
    void fields(V& v) {
        v("skinsUISO", skinsUISO);
    }
    bool callOperation(std::string_view name) override;  // "Close"

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
};

class OpenHeroAndVehicleUI : public Component {
public:
    GameObjectVariable* UIGameObjectSO = nullptr;
    template <class V>
    void fields(V& v) {
        v("UIGameObjectSO", UIGameObjectSO);
    }
    void OpenUI();
    bool callOperation(std::string_view name) override;  // "OpenUI"

protected:
    bool wantsUpdate() const override { return false; }
};

// The skins button on the main screen: greyed out while the farmer works.
class SkinStore : public Component {
public:
    Ref<Button> skinUIButton;
    Ref<Image> skinUIIcon;
    Ref<GameObject> closeIcon;
    Ref<GameObject> ChangeVehicle;
    glm::vec4 color{0.55f, 0.55f, 0.55f, 1.0f};
    GameEvent* OnEnableMovement = nullptr;
    GameObjectVariable* skinsUISO = nullptr;  // the window, closed when work starts
    ActivityEventSO* _onStartActivity = nullptr;
    EventSO<>* _onFinishActivity = nullptr;
    EventSO<>* _OnExitFactory = nullptr;

    template <class V>
    void fields(V& v) {
        v("skinUIButton", skinUIButton);
        v("skinUIIcon", skinUIIcon);
        v("closeIcon", closeIcon);
        v("ChangeVehicle", ChangeVehicle);
        v("color", color);
        v("OnEnableMovement", OnEnableMovement);
        v("skinsUISO", skinsUISO);
        v("_onStartActivity", _onStartActivity);
        v("_onFinishActivity", _onFinishActivity);
        v("_OnExitFactory", _OnExitFactory);
    }

    void EnableSkinButton();
    void DisableSkinButton(Activity* activity);
    bool Enabled() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void set(bool on);
    void OnActivityFinished();
    Ref<Activity> _working;  // the activity started last
};

// Shows or hides a model's meshes (and its carried pile) without deactivating it.
class RendererActivator : public Component {
public:
    std::vector<Ref<MeshRenderer>> renderers;
    template <class V>
    void fields(V& v) {
        v("renderers", renderers);
    }
    void RendrersActivation(bool val);

protected:
    bool wantsUpdate() const override { return false; }
};

// Parses "Operation 3" into the index; false when name is not that operation.
bool ParseIndexedOperation(std::string_view name, std::string_view op, int32_t& index);

}  // namespace pa
