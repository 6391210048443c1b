/*
 * Takes the price of a small extension from the player's stock frame by frame and, once nothing
 * remains, upgrades whatever implements IAreaExtender on the extended object. Load restores the
 * remaining price, and onStart shows it or removes a spot that is already paid.
 * StartDeductingResources and StopDeducting control one named routine, Deduct, which also drives
 * the sound. BuildingUnlocker works apart from this: it opens its building from a saved flag, or
 * waits for the event that names its island.
 */
#include "world/extenders.h"

#include <algorithm>
#include <cctype>

#include "platform/log.h"
#include "platform/scene.h"
#include "ui/audio_manager.h"

namespace pa {

// Whitespace anywhere is dropped and case is ignored, so " TRUE " reads as true. Empty text or "1"
// gives nothing, which callers keep apart from false.
std::optional<bool> parseSavedFlag(const std::string& text) {
    std::string t;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) t += char(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true") return true;
    if (t == "false") return false;
    return std::nullopt;
}

void PandaAreaExtender::Upgrade() {
    if (unluckablePanda) unluckablePanda->setActive(true);
    isupgraded = true;
}

// ---- AreaExtender ----

IAreaExtender* AreaExtender::target() { return extendedArea ? extendedArea->get<IAreaExtender>() : nullptr; }

void AreaExtender::Load() {
    const int32_t authored = std::max(requiredResources, 0);
    std::optional<std::string> text = Register();
    if (!text || text->empty()) return;
    AreaExtenderData d{false, authored};
    if (auto flag = parseSavedFlag(*text)) {
        d.IsUpgraded = *flag;  // written before the remainder was kept
    } else if (std::string why; !fromJsonText(*text, d, &why)) {
        KeepUnreadable(why);
        Log::error("Extender " + SaveId() + ": keeping the authored price");
        return;
    }
    // A saved remainder can lower the authored price but never raise it: with 100 authored, 40
    // stays 40, 250 becomes 100 and -5 becomes 0.
    requiredResources = std::clamp(d.RequiredResources, 0, authored);
    if (d.IsUpgraded) {
        if (IAreaExtender* t = target()) t->Upgrade();
        else Log::warn("Extender " + SaveId() + " has nothing to extend");
    }
}

void AreaExtender::onStart() {
    if (resourceText) resourceText->setText(std::to_string(requiredResources));
    if (IAreaExtender* t = target(); t && t->IsUpgraded()) scene().destroy(&object());
}

std::string AreaExtender::Save() {
    IAreaExtender* t = target();
    return toJsonText(AreaExtenderData{t && t->IsUpgraded(), requiredResources});
}

void AreaExtender::StartDeductingResources() {
    // a second "Player" collider stepping on must not start a second payment
    if (isRoutineRunning(kRoutine)) return;
    startRoutine(Deduct(), kRoutine);
}

void AreaExtender::StopDeducting() {
    // At zero the routine still has to run once more, because it takes the last units in one frame
    // and upgrades in the next. Stopping it in between would take the full price and give nothing.
    if (requiredResources <= 0 || !isRoutineRunning(kRoutine)) return;
    stopRoutines(kRoutine);
    stopSound();
}

Routine AreaExtender::Deduct() {
    PacedCount pace;
    for (;;) {
        const int32_t stock = _inventoryDataContext ? _inventoryDataContext->GetCount(resource) : 0;
        // An empty stock ends the routine with the rest still owed, so paying on needs another
        // start. A missing inventory counts as stock 0 and also ends here, which is why the
        // pointer is used unchecked below.
        if (requiredResources <= 0 || stock <= 0) {
            stopSound();
            if (requiredResources < 1) {
                if (IAreaExtender* t = target()) t->Upgrade();
                object().setActive(false);
            }
            co_return;
        }
        playSound();
        // fastest at first, slower as the rest shrinks (the same at any frame rate); never
        // more than the rest
        int64_t n = pace.take(PacedCount::shrinking(requiredResources - pace.owed(), kLastPerSecond, scene().dt()));
        // Both limits are above zero here, so the range is valid: with 3 left to pay and 5 in
        // stock, at most 3 go.
        n = std::clamp<int64_t>(n, 0, std::min(stock, requiredResources));
        _inventoryDataContext->AddResource(resource, -n);
        requiredResources -= int32_t(n);
        if (resourceText) resourceText->setText(std::to_string(requiredResources));
        co_await Wait::frame();
    }
}

void AreaExtender::playSound() {
    if (_soundPlaying || _countSFX.empty()) return;
    _soundPlaying = true;
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound(_countSFX, false, false);
}

void AreaExtender::stopSound() {
    if (!_soundPlaying) return;
    _soundPlaying = false;
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->StopSound(_countSFX);
}

bool AreaExtender::callOperation(std::string_view name) {
    if (name == "StartDeductingResources") StartDeductingResources();
    else if (name == "StopDeducting") StopDeducting();
    else return false;
    return true;
}

// ---- BuildingUnlocker ----

void BuildingUnlocker::Load() {
    std::optional<std::string> text = Register();
    const std::optional<bool> flag = text && !text->empty() ? parseSavedFlag(*text) : std::nullopt;
    if (text && !text->empty() && !flag) KeepUnreadable("not \"True\" or \"False\"");
    if (flag.value_or(false)) {
        open();
        return;
    }
    // Unreadable text counts as closed, so the event can still open the building; one that is
    // already open never listens.
    if (_onIslansUnlocked) {
        _onIslansUnlocked->AddListener(this, &BuildingUnlocker::OnIslandUnlocked);
        _listening = true;
    }
}

void BuildingUnlocker::OnIslandUnlocked(std::string island) {
    if (island == _island) open();
}

void BuildingUnlocker::open() {
    _isUnlocked = true;
    if (_building) _building->setActive(true);
}

void BuildingUnlocker::OnDestroyed() {
    if (_listening && _onIslansUnlocked) _onIslansUnlocked->RemoveListener(this, &BuildingUnlocker::OnIslandUnlocked);
    _listening = false;
}

}  // namespace pa
