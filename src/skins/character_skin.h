#pragma once
// Skins and vehicles: catalogue entries unlocked by watching rewarded adverts, counted
// across restarts. A skin is data over the farmer's model: colours swapped on named parts
// and outfit pieces (hats, scarves) put on them, so the model itself can change freely.
#include <cstdint>
#include <string>
#include <vector>

#include "core/callback.h"
#include "platform/content.h"
#include "platform/object.h"
#include "platform/prefs.h"

namespace pa {

// One colour swap: every mesh under `part` (the whole model when empty) drawn in `from`
// is drawn in `to` instead.
struct SkinColour {
    std::string part;
    glm::vec4 from{1};
    glm::vec4 to{1};
    template <class V>
    void fields(V& v) {
        v("part", part);
        v("from", from);
        v("to", to);
    }
};

// A piece worn on a part: a hat on the head, a scarf on the body.
struct SkinOutfit {
    std::string part;
    const Template* piece = nullptr;
    template <class V>
    void fields(V& v) {
        v("part", part);
        v("piece", piece);
    }
};

class CharacterSkin : public Asset {
public:
    int32_t StarsCount = 3;
    int32_t percentage = 20;
    std::string skinName;
    const Template* skinPrefab = nullptr;  // the character, or a parked vehicle
    std::string skinSprite;
    glm::vec4 spriteColor{1};
    int32_t skinAdsPrice = 0;
    int32_t numberOfWatchedAds = 0;
    int32_t currentVehicleSkin = 0;
    std::vector<SkinColour> colours;
    std::vector<SkinOutfit> outfit;
    std::vector<std::string> hide;  // parts this look goes without (the everyday hat under a crown)
    const Template* mountPrefab = nullptr;  // vehicles: the model the farmer rides

    template <class V>
    void fields(V& v) {
        v("StarsCount", StarsCount);
        v("percentage", percentage);
        v("skinName", skinName);
        v("skinPrefab", skinPrefab);
        v("skinSprite", skinSprite);
        v("spriteColor", spriteColor);
        v("skinAdsPrice", skinAdsPrice);
        v("currentVehicleSkin", currentVehicleSkin);
        v("colours", colours);
        v("outfit", outfit);
        v("hide", hide);
        v("mountPrefab", mountPrefab);
    }

    // "At least": a price lowered below a count already watched still unlocks.
    bool AdsIsOpened() const { return numberOfWatchedAds >= skinAdsPrice; }
    // One more advert, unless already unlocked; written at once so a killed game keeps it.
    void WatchSkinAds();
    // The asset's name: its id after the last "/".
    std::string Name() const;
    std::string Key() const { return "Skin_" + Name(); }
    void Save();
    void Load();
    // Puts this look on a freshly made character.
    void Dress(GameObject& character) const;
    std::optional<SaveKey> saveKey() const override { return SaveKey{"id", Key()}; }
    void onEnable() override { numberOfWatchedAds = 0; }

private:
    PrefsStore* prefs() const;
};

class SkinsContainer : public Asset {
public:
    std::vector<CharacterSkin*> Skins;
    int32_t playerCurrentSkin = 0;
    int32_t currentVehicleSkin = 0;  // the ridden vehicle (0 while getting off to work)
    // The vehicle the player chose: what "Vehicle" keeps, so a game closed while the rider
    // is off at work gets back on after a restart.
    int32_t chosenVehicle = 0;
    // Only the character container writes "Skin" and "Vehicle"; the vehicle catalogue's
    // own choice is never stored.
    bool savesChoices = true;

    template <class V>
    void fields(V& v) {
        v("Skins", Skins);
        v("savesChoices", savesChoices);
    }

    int32_t Count() const { return int32_t(Skins.size()); }
    bool Has(int32_t index) const { return index >= 0 && index < Count() && Skins[size_t(index)]; }
    CharacterSkin* At(int32_t index) const { return Has(index) ? Skins[size_t(index)] : nullptr; }
    CharacterSkin* Worn() const { return At(playerCurrentSkin); }
    void CangeCurrentPlayerSkin(int32_t index);
    void ChooseVehicle(int32_t index);
    // "Skin" and "Vehicle"; stored indexes outside this catalogue (or of vehicleCatalogue for
    // "Vehicle") fall back to 0 with a log line.
    void Save();
    void Load(const SkinsContainer* vehicleCatalogue = nullptr);
    void SaveAll() {
        for (CharacterSkin* s : Skins)
            if (s) s->Save();
    }
    void LoadAll() {
        for (CharacterSkin* s : Skins)
            if (s) s->Load();
    }
    // Entries opened by adverts (free ones are not counted).
    int32_t UnlockedByAdverts() const;
    void onEnable() override { playerCurrentSkin = currentVehicleSkin = chosenVehicle = 0; }

private:
    PrefsStore* prefs() const;
};

// Unlock reports: sent to analytics, and heard here too.
struct SkinAnalytics {
    static void ReportSkin(const std::string& id);
    static void ReportVehicle(const std::string& id);
    static void ReportPlain(const std::string& name);
    static Callback<const std::string&>& skinUnlocked();     // gt_game_getskin: "unlock_skin_<n>"
    static Callback<const std::string&>& vehicleUnlocked();  // gt_game_vehicle: "unlock_vehicle_<n>"
    static Callback<const std::string&>& plainEvent();       // "ads_get_vehicles:<n>"
};

// Loads both catalogues before any character is made, and writes them whenever the game
// saves (pause, autosave, quit) as well as when it goes away.
class SkinsController : public Component {
public:
    SkinsContainer* _skinsContainer = nullptr;
    SkinsContainer* _vehiclesContainer = nullptr;

    template <class V>
    void fields(V& v) {
        v("_skinsContainer", _skinsContainer);
        v("_vehiclesContainer", _vehiclesContainer);
    }
    void SaveAll();
    void LoadAll();

protected:
    void onCreate() override { LoadAll(); }
    void onSave() override { SaveAll(); }
    void onPause(bool paused) override {
        if (paused) SaveAll();
    }
    void onQuit() override { SaveAll(); }
    void onDisable() override { SaveAll(); }
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
