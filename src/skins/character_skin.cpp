/*
 * Keeps advert counts and the player's choices in the preference store, puts looks on characters
 * and reports unlocks. Each entry stores its count under its own key, while a container stores two
 * chosen indexes under "Skin" and "Vehicle"; without a store everything loads as 0 and saving does
 * nothing. The controller drives both catalogues, but only the skins container has its choices
 * loaded and saved by it. Dressing hides parts, then swaps colours, then hangs pieces on.
 */
#include "skins/character_skin.h"
#include "analytics/qarn_analysis.h"
#include "analytics/reports.h"

#include <cmath>

#include "analytics/analytics_system.h"
#include "analytics/qarn_analysis.h"
#include "analytics/tracked_events.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/services.h"

namespace pa {

namespace {
// Alpha is left out. The tolerance is just over one step of an 8-bit channel (1/255 is about
// 0.0039), so a colour that was rounded still matches.
bool sameColour(const glm::vec4& a, const glm::vec4& b) {
    const glm::vec4 d = glm::abs(a - b);
    return d.r < 0.004f && d.g < 0.004f && d.b < 0.004f;
}
GameObject* partOf(GameObject& character, const std::string& part) {
    if (part.empty()) return &character;
    return character.findChild(part, true);
}
}  // namespace

// ---- CharacterSkin ----

PrefsStore* CharacterSkin::prefs() const { return services ? services->prefs : nullptr; }

std::string CharacterSkin::Name() const {
    const size_t slash = id.rfind('/');
    // "skins/red" gives "red", and an id without a slash is used whole. Two ids with the same last
    // part would share a preference key.
    return slash == std::string::npos ? id : id.substr(slash + 1);
}

void CharacterSkin::WatchSkinAds() {
    // Counting stops at the price: with a price of 3, counts 0, 1 and 2 still go up and 3 stays.
    if (AdsIsOpened()) return;
    ++numberOfWatchedAds;
    Save();
}

void CharacterSkin::Save() {
    if (PrefsStore* p = prefs()) p->setInt(Key(), numberOfWatchedAds);
}

void CharacterSkin::Load() {
    PrefsStore* p = prefs();
    const int32_t stored = p ? p->getInt(Key(), 0) : 0;
    if (stored < 0) Log::warn("Skin_" + Name() + ": a negative advert count reads as 0");
    // A count below zero would ask for more adverts than the price says.
    numberOfWatchedAds = std::max(0, stored);
    Log::info("Skin_" + Name() + ", " + std::to_string(numberOfWatchedAds));
}

void CharacterSkin::Dress(GameObject& character) const {
    for (const std::string& name : hide)
        if (GameObject* part = character.findChild(name, true)) part->setActive(false);
    for (const SkinColour& c : colours) {
        GameObject* part = partOf(character, c.part);
        if (!part) {
            Log::warn("Skin " + Name() + ": the character has no part \"" + c.part + "\"");
            continue;
        }
        // Inactive meshes are included, so a part that is shown later has the right colour. Only
        // the rgb of `to` is used; the mesh keeps its own alpha.
        for (MeshRenderer* m : part->getAllInChildren<MeshRenderer>(true))
            if (sameColour(m->color, c.from)) m->SetColor(glm::vec4(glm::vec3(c.to), m->color.a));
    }
    Engine* engine = services ? services->engine : nullptr;
    for (const SkinOutfit& o : outfit) {
        GameObject* part = partOf(character, o.part);
        if (!part) {
            Log::warn("Skin " + Name() + ": the character has no part \"" + o.part + "\" to wear a piece on");
            // A piece whose part is missing is still worn, on the character itself, whereas a
            // colour swap for a missing part is dropped.
            part = &character;
        }
        // Pieces go on after the swaps, so the swaps do not recolour them. Dressing the same
        // character twice would add every piece twice.
        if (o.piece && engine) engine->loader().instantiate(*o.piece, character.scene(), part);
    }
}

// ---- SkinsContainer ----

PrefsStore* SkinsContainer::prefs() const { return services ? services->prefs : nullptr; }

void SkinsContainer::CangeCurrentPlayerSkin(int32_t index) {
    if (!Has(index)) {
        Log::warn("Skins " + id + ": no entry " + std::to_string(index));
        return;
    }
    playerCurrentSkin = index;
    Save();
}

void SkinsContainer::ChooseVehicle(int32_t index) {
    // The index points into the vehicle catalogue, which this container does not hold, so the
    // range check waits until Load() reads it back.
    chosenVehicle = index;
    Save();
}

void SkinsContainer::Save() {
    PrefsStore* p = prefs();
    if (!p || !savesChoices) return;
    p->setInt("Skin", playerCurrentSkin);
    p->setInt("Vehicle", chosenVehicle);
}

void SkinsContainer::Load(const SkinsContainer* vehicleCatalogue) {
    PrefsStore* p = savesChoices ? prefs() : nullptr;
    int32_t skin = p ? p->getInt("Skin", 0) : 0;
    int32_t vehicle = p ? p->getInt("Vehicle", 0) : 0;
    if (!Has(skin)) {
        Log::warn("Stored skin " + std::to_string(skin) + " is not in the catalogue: the first skin is worn");
        skin = 0;
    }
    // 0 means riding none and needs no catalogue. Any other index must exist there: a stored 5
    // with three vehicles, or with no catalogue given, becomes 0.
    if (vehicle != 0 && (!vehicleCatalogue || !vehicleCatalogue->Has(vehicle))) {
        Log::warn("Stored vehicle " + std::to_string(vehicle) + " is not in the catalogue: riding none");
        vehicle = 0;
    }
    playerCurrentSkin = skin;
    currentVehicleSkin = chosenVehicle = vehicle;
}

int32_t SkinsContainer::UnlockedByAdverts() const {
    int32_t n = 0;
    for (CharacterSkin* s : Skins)
        if (s && s->skinAdsPrice > 0 && s->AdsIsOpened()) ++n;
    return n;
}

// ---- analytics ----

void SkinAnalytics::ReportSkin(const std::string& id) {
    gt_game_getskin e;
    e.skin_id = id;
    AnalyticsSystem::Track(e);
    skinUnlocked().Invoke(id);
}

void SkinAnalytics::ReportVehicle(const std::string& id) {
    gt_game_vehicle e;
    e.vehicle_id = id;
    AnalyticsSystem::Track(e);
    vehicleUnlocked().Invoke(id);
}

void SkinAnalytics::ReportPlain(const std::string& name) {
    if (QarnAnalysis* q = QarnAnalysis::Instance()) q->LogEvent(name);
    plainEvent().Invoke(name);
}

// Each channel always reaches analytics; other listeners come and go.
namespace {
Callback<const std::string&> forwarding(void (*send)(const std::string&)) {
    static const int tag = 0;
    Callback<const std::string&> c;
    // Add() takes a pointer along with the function. A plain function has no object to offer, so
    // the address of a static, valid for the whole run, is used.
    c.Add(static_cast<const void*>(&tag), send);
    return c;
}
}  // namespace

Callback<const std::string&>& SkinAnalytics::skinUnlocked() {
    // Built on the first call, with the forwarding in place before any other listener can be
    // added.
    static Callback<const std::string&> c = forwarding([](const std::string& id) { analytics::GetSkin(id); });
    return c;
}
Callback<const std::string&>& SkinAnalytics::vehicleUnlocked() {
    static Callback<const std::string&> c = forwarding([](const std::string& id) { analytics::GetVehicle(id); });
    return c;
}
Callback<const std::string&>& SkinAnalytics::plainEvent() {
    static Callback<const std::string&> c = forwarding([](const std::string& name) {
        if (QarnAnalysis* q = QarnAnalysis::Instance()) q->LogEvent(name);
    });
    return c;
}

// ---- SkinsController ----

void SkinsController::LoadAll() {
    if (_skinsContainer) {
        // The stored vehicle index lives with the skins but points into the vehicle catalogue, so
        // that catalogue is passed in for the check.
        _skinsContainer->Load(_vehiclesContainer);
        _skinsContainer->LoadAll();
    }
    if (_vehiclesContainer) _vehiclesContainer->LoadAll();
}

void SkinsController::SaveAll() {
    if (_skinsContainer) {
        _skinsContainer->Save();
        _skinsContainer->SaveAll();
    }
    // Only the advert counts of the vehicles are written here; the chosen vehicle went out with
    // the skins container above.
    if (_vehiclesContainer) _vehiclesContainer->SaveAll();
}

}  // namespace pa
