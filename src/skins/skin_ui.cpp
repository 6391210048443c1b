/*
 * Lets the player wear skins or watch adverts to open them, and keeps the character and the panels
 * in step. A tap arrives as an operation name, often with an index: an open skin is stored in the
 * container and announced through callbacks, on which SkinLoader remakes the character and the
 * lists refill, while a locked one shows an advert first. The components meet only through shared
 * containers, variables and callbacks, so each listener has to be removed on destroy. The rest
 * opens and closes the window, blocks its button during activities and switches renderers.
 */
#include "skins/skin_ui.h"

#include <charconv>

#include "activities/activity.h"
#include "ads/ad_sdk_manager.h"
#include "core/save_system.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "stacks/transform_socket.h"

namespace pa {

// Accepts the operation, one space and a whole number, nothing more: "ChooseVehicle 2" gives 2,
// while "ChooseVehicle", "ChooseVehicle " and "ChooseVehicle 2x" are refused, as is a number too
// large for int32_t. A negative number passes, so the range is the caller's to check. On false the
// index may already have been overwritten ("2x" leaves 2) and must not be used.
bool ParseIndexedOperation(std::string_view name, std::string_view op, int32_t& index) {
    if (name.size() <= op.size() + 1 || name.substr(0, op.size()) != op || name[op.size()] != ' ') return false;
    const std::string_view digits = name.substr(op.size() + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return ec == std::errc{} && end == digits.data() + digits.size();
}

// ---- SkinLoader ----

void SkinLoader::onStart() {
    // Remembered so that onDestroy() takes the listener off the same callback, even if the field
    // has been changed since.
    _listening = OnChangeCharacterSkinFromUI;
    if (_listening) _listening->AddListener(this, &SkinLoader::SwapCharacter);
    GameObject* old = player.get();
    if (old) {
        // the character placed in the scene wears the first skin's template; a stored skin
        // remakes it
        if (skinsContainer && skinsContainer->playerCurrentSkin != 0) {
            SwapCharacter();
        } else if (CharacterSkin* s = skinsContainer ? skinsContainer->Worn() : nullptr) {
            // The placed character already has the right template, so dressing it where it stands
            // is enough. The remade one gets its look in make().
            s->Dress(*old);
        }
        return;
    }
    // With no character placed, one is made at the start position. If that fails, player stays
    // empty and the next swap tries there again.
    if (GameObject* made = make(startPosition, glm::quat(1, 0, 0, 0), nullptr)) {
        player = made;
        if (VirtualCamera* vc = VC.get()) vc->follow = made;
    }
}

void SkinLoader::onDestroy() {
    if (_listening) _listening->RemoveListener(this, &SkinLoader::SwapCharacter);
    _listening = nullptr;
}

// Builds and dresses the worn skin's character but leaves player, the cameras and the old
// character alone, so the caller can still back out on null. `like` is the character being
// replaced, or null for a first one.
GameObject* SkinLoader::make(const glm::vec3& position, const glm::quat& rotation, GameObject* like) {
    CharacterSkin* skin = skinsContainer ? skinsContainer->Worn() : nullptr;
    if (!skin || !skin->skinPrefab) {
        Log::warn("SkinLoader: the worn skin has no character template");
        return nullptr;
    }
    Engine* engine = services().engine;
    if (!engine) return nullptr;
    GameObject* made = engine->loader().instantiate(*skin->skinPrefab, scene(), position, rotation, nullptr);
    if (!made) return nullptr;
    if (like) {
        // The new character takes over the identity of the old one, so code that goes by name or
        // content id still finds it.
        made->name = like->name;
        made->contentId = like->contentId;
    }
    skin->Dress(*made);
    return made;
}

void SkinLoader::SwapCharacter() {
    GameObject* old = player.get();
    const glm::vec3 at = old ? old->position() : startPosition;
    const glm::quat facing = old ? old->rotation() : glm::quat(1, 0, 0, 0);
    // the new character loads what the old one carries now, not what the last save held
    std::vector<Saveable*> handed;
    if (old) handed = old->getAllInChildren<Saveable>(true);
    // Has to come before make(), so that the state is there for the new character to load.
    for (Saveable* s : handed) s->HandOver();
    GameObject* made = make(at, facing, old);
    if (!made) {
        // No replacement was made, so the old character stays in play and every hand-over is taken
        // back.
        for (Saveable* s : handed) s->Rejoin();
        return;
    }
    // removing the old one sends its trigger exits: areas and warehouses let it go
    if (old) scene().destroy(old);
    // From here on `old` is only compared as an address, since the object behind it has been given
    // to destroy().
    player = made;
    if (VirtualCamera* vc = VC.get()) vc->follow = made;
    // every other camera that watched the old character watches the new one
    if (old)
        for (VirtualCamera* vc : scene().findComponents<VirtualCamera>(true))
            if (vc->follow.raw() == old) vc->follow = made;
}

// ---- LoadOrWatchCharacterSkin ----

bool LoadOrWatchCharacterSkin::wear(int32_t index, bool refreshLists) {
    // The index is stored before the callbacks run because their listeners read it back:
    // SwapCharacter() builds from Worn(), and the lists mark the active entry. skinsContainer must
    // not be null here; both callers have found a skin in it first.
    skinsContainer->CangeCurrentPlayerSkin(index);
    if (OnChangeCharacterSkinFromUI) OnChangeCharacterSkinFromUI->Invoke();
    if (refreshLists && OnWatchSkinAdsLoadUISkinsAgain) OnWatchSkinAdsLoadUISkinsAgain->Invoke();
    return true;
}

void LoadOrWatchCharacterSkin::LoadSkinOrWatchAdsToOPenSkin(int32_t Index) {
    CharacterSkin* skin = skinsContainer ? skinsContainer->At(Index) : nullptr;
    if (!skin) {
        Log::warn("Skin button " + std::to_string(Index) + " is not in the catalogue");
        return;
    }
    if (skin->AdsIsOpened()) {
        wear(Index, true);
        return;
    }
    if (_waiting) return;  // one advert at a time: a second tap must not count twice
    _waiting = true;
    // The advert may end after this component is gone, so the callback holds a Ref and asks it
    // each time. The skin is held by plain pointer and has to outlive the advert.
    Ref<LoadOrWatchCharacterSkin> self(this);
    // Index counts from 0 but the names sent out count from 1: button 0 asks for "rv_skin_1" and
    // reports "unlock_skin_1".
    ShowRewardedAdvert("rv_skin_" + std::to_string(Index + 1), [self, skin, Index](bool isReward) {
        // Cleared before the reward is looked at, so that an advert broken off early does not
        // block the next tap.
        if (LoadOrWatchCharacterSkin* me = self.get()) me->_waiting = false;
        if (!isReward) return;
        // Taken before counting, so the unlock is reported just once, by the advert that reaches
        // the price: at a price of 3, going from 2 to 3 reports and going from 1 to 2 does not.
        const bool was = skin->AdsIsOpened();
        skin->WatchSkinAds();
        if (LoadOrWatchCharacterSkin* me = self.get(); me && me->OnWatchSkinAdsLoadUISkinsAgain)
            me->OnWatchSkinAdsLoadUISkinsAgain->Invoke();
        if (!was && skin->AdsIsOpened()) SkinAnalytics::ReportSkin("unlock_skin_" + std::to_string(Index + 1));
    });
}

void LoadOrWatchCharacterSkin::LoadSkinOrWatchAdsToOPenSkin() { wearOrWatch(ind, true); }

void LoadOrWatchCharacterSkin::LoadSkinOrWatchAdsToOPenVehicleSkin(int32_t Index) { wearOrWatch(Index, false); }

// Wears an open look at once; a locked one counts an advert watched to the end.
void LoadOrWatchCharacterSkin::wearOrWatch(int32_t index, bool refreshLists) {
    CharacterSkin* skin = skinsContainer ? skinsContainer->At(index) : nullptr;
    if (!skin) return;
    if (skin->AdsIsOpened()) {
        wear(index, refreshLists);
        return;
    }
    AdSdkManager* m = AdSdkManager::Instance();
    // The manager is checked before _waiting is set, since without it no callback would come to
    // clear the flag and later taps would be ignored.
    if (!m || _waiting) return;
    _waiting = true;
    Ref<LoadOrWatchCharacterSkin> self(this);
    m->ShowRewardVideo([self, skin, refreshLists](bool isReward) {
        if (LoadOrWatchCharacterSkin* me = self.get()) me->_waiting = false;
        if (!isReward) return;
        Log::info("Ads Watched");
        // The advert counts even if the component has gone meanwhile; only the refresh below needs
        // it alive.
        skin->WatchSkinAds();
        if (LoadOrWatchCharacterSkin* me = self.get(); refreshLists && me && me->OnWatchSkinAdsLoadUISkinsAgain)
            me->OnWatchSkinAdsLoadUISkinsAgain->Invoke();
    });
}

bool LoadOrWatchCharacterSkin::callOperation(std::string_view name) {
    int32_t i = 0;
    // The form with a number is tried first; the bare name fails that parse and falls to the next
    // test, which uses `ind`. True only means that the name is known, even when the tap changed
    // nothing.
    if (ParseIndexedOperation(name, "LoadSkinOrWatchAdsToOPenSkin", i)) {
        LoadSkinOrWatchAdsToOPenSkin(i);
        return true;
    }
    if (name == "LoadSkinOrWatchAdsToOPenSkin") {
        LoadSkinOrWatchAdsToOPenSkin();
        return true;
    }
    if (ParseIndexedOperation(name, "ChooseVehicle", i)) {
        if (OnChangeVehicleSkinFromUI) OnChangeVehicleSkinFromUI->Invoke(i);
        return true;
    }
    return false;
}

// ---- panels ----

void SkinPanalUI::texts(const CharacterSkin& skin, bool activeSkin) {
    // Each element is optional: a panel without a picture, label or outline simply leaves that
    // part out.
    if (Image* p = playerSkin.get()) {
        p->setIcon(skin.skinSprite);
        p->setColor(skin.spriteColor);
    }
    if (Label* l = skinUIName.get()) l->setText(skin.skinName);
    if (Label* l = persentage.get()) l->setText("+" + std::to_string(skin.percentage) + " %");
    if (Label* l = AdsCount.get())
        l->setText(std::to_string(skin.numberOfWatchedAds) + "/" + std::to_string(skin.skinAdsPrice));
    if (UiElement* o = outliner.get()) o->setEnabled(activeSkin);
}

void SkinPanalUI::SetSkin(const CharacterSkin* skin, bool activeSkin) {
    if (!skin) return;
    texts(*skin, activeSkin);
    if (GameObject* e = Equiped.get()) e->setActive(activeSkin);
    if (GameObject* a = ActivatedIcon.get(); a && skin->AdsIsOpened()) a->setActive(true);
}

void SkinPanalUI::SetVehicleSkin(const CharacterSkin* skin, bool activeSkin) {
    if (!skin) return;
    // Both marks are cleared first, so a panel used again for another vehicle does not keep those
    // of the one before.
    if (GameObject* e = Equiped.get()) e->setActive(false);
    if (GameObject* a = ActivatedIcon.get()) a->setActive(false);
    texts(*skin, activeSkin);
    if (skin->AdsIsOpened()) {
        Log::info("This is a completed skin");
        if (GameObject* a = ActivatedIcon.get()) a->setActive(true);
    }
    if (GameObject* e = Equiped.get(); e && activeSkin) e->setActive(true);
}

void LoadCharacterSkins::onStart() {
    _listening = OnWatchSkinAdsLoadUISkinsAgain;
    // The list is filled once now and again whenever the callback fires, which happens after a
    // skin is put on or an advert has been counted.
    if (_listening) _listening->AddListener(this, &LoadCharacterSkins::LoadSkinsInUI);
    LoadSkinsInUI();
}

void LoadCharacterSkins::onDestroy() {
    if (_listening) _listening->RemoveListener(this, &LoadCharacterSkins::LoadSkinsInUI);
    _listening = nullptr;
}

void LoadCharacterSkins::LoadSkinsInUI() {
    if (!skinsContainer) return;
    // Panels and entries are paired by position up to the shorter list: 5 panels for 7 entries
    // fill 5 and log a warning, while spare panels are left as they are.
    const size_t n = std::min(skinUI.size(), size_t(skinsContainer->Count()));
    if (skinUI.size() < size_t(skinsContainer->Count()))
        Log::warn("Skin list " + object().name + " has " + std::to_string(skinUI.size()) + " panels for " +
                  std::to_string(skinsContainer->Count()) + " entries: the rest are not shown");
    // A vehicle list holds no choice of its own, so the mark comes from the player's container. It
    // follows the chosen vehicle rather than the ridden one and so stays while the farmer is off
    // at work.
    const int32_t active = characterOrVehicle ? skinsContainer->playerCurrentSkin
                                              : (skinsPlayerContainer ? skinsPlayerContainer->chosenVehicle : 0);
    for (size_t i = 0; i < n; ++i)
        if (SkinPanalUI* p = skinUI[i].get()) p->SetSkin(skinsContainer->At(int32_t(i)), int32_t(i) == active);
}

void LoadCharacterSkins::LoadSkinAttiributes(int32_t index) {
    // A single entry is shown in the first panel, so at least one is needed. An index outside the
    // catalogue leaves the panel unchanged.
    if (!skinsContainer || skinUI.empty() || !skinsContainer->Has(index)) return;
    const int32_t worn = skinsPlayerContainer ? skinsPlayerContainer->playerCurrentSkin : 0;
    if (SkinPanalUI* p = skinUI[0].get()) p->SetSkin(skinsContainer->At(index), index == worn);
}

// ---- window and button ----

void SkinsUI::onCreate() {
    // The window publishes itself before hiding, so that OpenUI() and SkinStore can reach it
    // through the shared variable while it is inactive.
    if (skinsUISO) skinsUISO->Value = &object();
    object().setActive(false);
}

bool SkinsUI::callOperation(std::string_view name) {
    if (name != "Close") return false;
    object().setActive(false);
    return true;
}

void OpenHeroAndVehicleUI::OpenUI() {
    if (!UIGameObjectSO) return;
    // The variable is empty until the window has been created, and a tap before that does nothing.
    if (GameObject* o = UIGameObjectSO->Value.get()) o->setActive(true);
}

bool OpenHeroAndVehicleUI::callOperation(std::string_view name) {
    if (name != "OpenUI") return false;
    OpenUI();
    return true;
}

void SkinStore::onCreate() {
    // These callbacks are held outside this component, so every add here needs its matching remove
    // in onDestroy(), or a later call would reach a dead listener.
    if (_onStartActivity) _onStartActivity->AddListener(this, &SkinStore::DisableSkinButton);
    if (_onFinishActivity) _onFinishActivity->AddListener(this, &SkinStore::OnActivityFinished);
    if (_OnExitFactory) _OnExitFactory->AddListener(this, &SkinStore::EnableSkinButton);
}

void SkinStore::onDestroy() {
    if (_onStartActivity) _onStartActivity->RemoveListener(this, &SkinStore::DisableSkinButton);
    if (_onFinishActivity) _onFinishActivity->RemoveListener(this, &SkinStore::OnActivityFinished);
    if (_OnExitFactory) _OnExitFactory->RemoveListener(this, &SkinStore::EnableSkinButton);
}

// Unlike OnActivityFinished(), this does not ask whether an activity is still running.
void SkinStore::EnableSkinButton() { set(true); }

void SkinStore::OnActivityFinished() {
    // a finish while the farmer's own work still runs is work ending elsewhere (a saw's batch)
    if (Activity* a = _working.get(); a && a->IsActivityRunning()) return;
    EnableSkinButton();
}

void SkinStore::DisableSkinButton(Activity* activity) {
    // Kept so that OnActivityFinished() can ask whether this very activity still runs. Once it has
    // stopped or is gone, any finish gives the button back.
    _working = activity;
    if (GameObject* c = ChangeVehicle.get()) c->setActive(false);
    // only a window that was open gives the movement back: an in-place activity that holds
    // the farmer still keeps him still
    GameObject* window = skinsUISO ? skinsUISO->Value.get() : nullptr;
    if (window && window->activeSelf()) {
        window->setActive(false);
        if (OnEnableMovement) OnEnableMovement->Raise();
    }
    set(false);
}

bool SkinStore::Enabled() const {
    Button* b = skinUIButton.get();
    return b && b->interactable;
}

// Button, icon tint and closed mark change together here, so what the player sees agrees with what
// Enabled() answers.
void SkinStore::set(bool on) {
    if (Button* b = skinUIButton.get()) b->setInteractable(on);
    if (Image* i = skinUIIcon.get()) i->setColor(on ? glm::vec4(1) : color);
    if (GameObject* c = closeIcon.get()) c->setActive(!on);
}

void RendererActivator::RendrersActivation(bool val) {
    // An empty list is filled on the first call, inactive children included, and then kept: meshes
    // added later are not switched, whereas the sockets below are looked up afresh each time.
    if (renderers.empty())
        for (MeshRenderer* m : object().getAllInChildren<MeshRenderer>(true)) renderers.emplace_back(m);
    for (auto& r : renderers)
        if (MeshRenderer* m = r.get()) m->setEnabled(val);
    for (TransformSocket* s : object().getAllInChildren<TransformSocket>(true)) s->setEnabled(val);
}

}  // namespace pa
