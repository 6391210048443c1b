/*
 * Lets the player pay for an island by standing on the spot, then creates the island and removes
 * the spot. Load chooses between three states: paid, which re-creates the island at once; open,
 * which shows the price; and locked, which waits for the badge event. While the spot is open,
 * update looks for the player each frame and calls Pay, and the payment that reaches the price
 * leads on to CreateIsland. The field requiredCount counts up towards numOfRequiredResource, so it
 * holds what is paid, not what is left.
 */
#include "world/island_extend_area.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/audio_manager.h"

namespace pa {

// Read from the template's data, because the island does not exist while its price is being paid.
// The first Land component decides; without one, or with an index that is no integer, the result
// is 0.
int32_t IslandExtendArea::LandIndex() const {
    if (!islandPrefab || !islandPrefab->root->is_object()) return 0;
    const Json& comps = islandPrefab->root->value("components", Json::array());
    if (!comps.is_array()) return 0;
    for (const Json& c : comps)
        if (c.is_object() && c.value("type", std::string()) == "Land") {
            const Json& i = c.value("index", Json(0));
            return i.is_number_integer() ? i.get<int32_t>() : 0;
        }
    return 0;
}

void IslandExtendArea::Load() {
    std::optional<std::string> text = Register();
    if (text && !text->empty()) {
        ExtendAreaData d;
        std::string why;
        if (fromJsonText(*text, d, &why)) {
            requiredCount = std::max(d.NumOfRequiredResource, 0);
            _isUnlocked = d.IsUnlocked;
        } else {
            KeepUnreadable(why);
            Log::error("Island area " + SaveId() + ": keeping the authored state");
        }
    }
    // at least the price: a price lowered since the payment still opens the island
    if (_isUnlocked && requiredCount >= numOfRequiredResource) {
        CreateIsland(false);
        return;
    }
    // A badge earned before this spot loaded is handled as if its event had just come, reward
    // included. A spot saved as open only needs its looks restored.
    if (!_isUnlocked && _badges && !unlockBadge.empty() && _badges->IsUnlocked(unlockBadge)) {
        OnBadgeUnlocked(unlockBadge);
    } else if (_isUnlocked) {
        Unlock();
    }
    if (!_isUnlocked && onBadgeUnlocked) {
        onBadgeUnlocked->AddListener(this, &IslandExtendArea::OnBadgeUnlocked);
        _listening = true;
    }
}

void IslandExtendArea::onStart() {
    if (_completed) return;
    if (unlockCountText) unlockCountText->setText(Extentions::ToScore(requiredCount));
    if (unlockNumText) unlockNumText->setText("/" + Extentions::ToScore(numOfRequiredResource));
    // an area opened in an earlier run keeps its badge hidden
    if (badge && !_isUnlocked) badge->MyBadge(unlockBadge);
}

std::string IslandExtendArea::Save() { return toJsonText(ExtendAreaData{requiredCount, _isUnlocked}); }

void IslandExtendArea::OnBadgeUnlocked(std::string badgeKey) {
    if (badgeKey != unlockBadge || _isUnlocked || _completed) return;
    // A quarter of the price with the fraction dropped: 250 gives 62.
    _treasureBoxRewardValue = int32_t(double(numOfRequiredResource) * 0.25);
    if (_treasureBoxRewardEvent) _treasureBoxRewardEvent->Invoke(_treasureBoxRewardValue);
    Unlock();
}

void IslandExtendArea::Unlock() {
    if (_lock) _lock->setActive(false);
    if (badge) badge->object().setActive(false);
    if (unlockCountText) unlockCountText->object().setActive(true);
    if (unlockNumText) unlockNumText->object().setActive(true);
    if (_iconImage) {
        _iconImage->object().setActive(true);
        if (icons) _iconImage->setIcon((*icons)[resource]);
    }
    for (auto& r : _renderers)
        if (r) r->SetFloat(kGreyScale, 1.0f);
    _isUnlocked = true;
}

void IslandExtendArea::update() {
    if (!_isUnlocked || _completed || !inventory) return;
    const int32_t stock = inventory->GetCount(resource, stockAt_);
    // Stock is tested first, so the physics query is skipped when there is nothing to pay with.
    // Running out while still on the spot therefore counts as leaving: the sound stops and an
    // unsuccessful stop is reported once.
    if (stock > 0 && !scene().physics().overlapSphere(object().position(), radius, 1u << playerLayer).empty()) {
        if (!_isInside) {
            // Taken once per visit, for reportStop to subtract the final stock from: 120 on
            // arrival and 45 at the end report 75 spent.
            _startAmount = stock;
            _pace.reset();
        }
        _isInside = true;
        Pay();
        return;
    }
    stopSound();
    if (_isInside) {
        _isInside = false;
        reportStop(false);
    }
}

void IslandExtendArea::reportStop(bool success) {
    const int32_t now = inventory ? inventory->GetCount(resource) : 0;
    LandAnalytics::Report(_startAmount - now, now, LandIndex(), kLandType, success);
}

void IslandExtendArea::stopSound() {
    if (!_soundPlaying) return;
    _soundPlaying = false;
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->StopSound(_countSFX);
}

void IslandExtendArea::Pay() {
    ResourcesInventory* table = inventory->inventory();
    if (!table || !table->ContainsKey(resource)) return;
    // A price that is already covered skips the payment and goes straight to completion.
    if (requiredCount < numOfRequiredResource) {
        if (!_soundPlaying && !_countSFX.empty()) {
            _soundPlaying = true;
            if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound(_countSFX, false, false);
        }
        // sixty units a second at first, faster as the paid amount grows (the same at any
        // frame rate); never past the price
        const int32_t stock = inventory->GetCount(resource);
        int64_t n = _pace.take(PacedCount::growing(requiredCount + _pace.owed(), kFirstPerSecond, scene().dt()));
        // With a price of 500, 490 paid, 8 in stock and 25 due from the pace, n becomes 10 here
        // and 8 on the next line.
        n = std::min<int64_t>(n, int64_t(numOfRequiredResource) - requiredCount);
        n = std::min<int64_t>(n, stock);
        if (n <= 0) return;
        inventory->AddResource(resource, -n);
        requiredCount += int32_t(n);
        if (unlockCountText) unlockCountText->setText(Extentions::ToScore(requiredCount));
        if (requiredCount < numOfRequiredResource) return;
    }
    // These steps belong to the payment itself, so an island re-created by Load repeats neither
    // the upgrades nor the report. CreateIsland comes last because it ends by destroying this
    // object.
    if (unlockedUpgradesDataContext) unlockedUpgradesDataContext->UnlockUpgrades(activitiesToUnlock);
    stopSound();
    _isInside = false;
    reportStop(true);
    Log::info("Island spot " + SaveId() + " is paid: " + (_island.empty() ? std::string("an island") : _island) +
              " appears");
    CreateIsland(true);
}

void IslandExtendArea::CreateIsland(bool fresh) {
    if (_completed) return;
    // Set before the events go out, so a listener that leads back here cannot create a second
    // island. It stays set even when no island could be made.
    _completed = true;
    Engine* engine = services().engine;
    if (islandPrefab && engine) {
        _createdIsland = engine->instantiate(islandPrefab->id, &scene());
        if (!_createdIsland) Log::error("Island area " + SaveId() + " could not create " + islandPrefab->id);
    } else {
        Log::error("Island area " + SaveId() + " has no island template");
    }
    if (_onAreaExtended) _onAreaExtended->Invoke(_saveId);
    if (tutorial) tutorial->Achieve(phase);
    // a restart re-creates the island without sending the player back through its guide
    if (tutorial && fresh && tutorialGuide >= 0) tutorial->onOpenGuide.Invoke(tutorialGuide);
    scene().destroy(&object());
}

void IslandExtendArea::OnDestroyed() {
    stopSound();
    if (_listening && onBadgeUnlocked) onBadgeUnlocked->RemoveListener(this, &IslandExtendArea::OnBadgeUnlocked);
    _listening = false;
}

}  // namespace pa
