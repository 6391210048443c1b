/*
 * Lets the player pay off a price unit by unit and then opens the next part of a field.
 * StartDeductingResources() starts Deduct(), which takes units from the inventory and off
 * requiredResources frame by frame; at zero it runs Upgrade(), reports and destroys the pad's
 * object. StopDeducting() ends the routine early, and what was paid stays paid, so a later start
 * goes on from the rest.
 */
#include "farming/farm_enlargement.h"

#include <algorithm>

#include "activities/activity.h"
#include "analytics/land_events.h"
#include "farming/farm_activities.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "ui/audio_manager.h"

namespace pa {

std::function<int32_t(const GameObject&)> FarmExtender::landIndexOf;

void FarmAreaUpgrader::Upgrade() {
    if (_isUpgraded) return;  // redone twice, the outline would move twice
    GameObject& area = object();
    if (GameObject* indicator = area.findChild("Resource Indicator", false)) {
        glm::vec3 to(colliderBounds.center.x, indicator->localPosition().y, colliderBounds.center.z);
        scene().tweens().localMove(indicator, to, kIndicatorSeconds);
    }
    _isUpgraded = true;
    for (Collider* c : area.getAll<Collider>())
        if (c->shape == Shape::Box) {
            c->center = colliderBounds.center;
            c->size = colliderBounds.size;
            break;
        }
    if (upgradableArea) upgradableArea->setActive(true);
    if (border) border->setActive(false);
    if (ActivityArea* a = area.get<ActivityArea>())
        if (GameObject* outline = a->activityOutline.get()) {
            outline->setLocalPosition(outline->localPosition() + outlineShift);
            if (outlineSize != glm::vec3(0))
                if (auto* r = outline->get<MeshRenderer>()) r->size = outlineSize;
        }
    for (auto& c : area.components())
        if (auto* u = dynamic_cast<IUpgradableActivity*>(c.get())) u->OnUpgrade();
}

// ---- FarmExtender ----

void FarmExtender::RestorePrice(int32_t price) {
    // authored() runs before the assignment, so even a first call here captures the price as it
    // was before the restore. With 100 authored, 130 becomes 100 and -5 becomes 0.
    requiredResources = std::clamp(price, 0, authored());
    showPrice();
}

void FarmExtender::showPrice() {
    if (resourceText) resourceText->setText(std::to_string(requiredResources));
}

void FarmExtender::onStart() {
    showPrice();
    if (_farmAreaUpgrader && _farmAreaUpgrader->IsUpgraded()) scene().destroy(&object());
}

void FarmExtender::StartDeductingResources() {
    // two "Player" colliders stepping on start one payment
    if (Deducting()) return;
    startMoney = _inventoryDataContext ? _inventoryDataContext->GetCount(resource) : 0;
    _started = true;
    startRoutine(Deduct(), kRoutine);
}

void FarmExtender::StopDeducting() {
    // At zero the routine is left alone: it may be waiting for its next frame before it calls
    // Upgrade(), and stopping it there would lose a paid step.
    if (requiredResources <= 0 || !_started) return;
    stopRoutines(kRoutine);
    stopSound();
    report(false);
}

Routine FarmExtender::Deduct() {
    PacedCount pace;
    while (requiredResources > 0 && _inventoryDataContext && _inventoryDataContext->GetCount(resource) > 0) {
        if (!_soundPlaying && !_countSFX.empty()) {
            _soundPlaying = true;
            if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound(_countSFX, false, false);
        }
        // fastest at first, slower as the rest shrinks (the same at any frame rate); never
        // more than the rest: a long frame must not overpay
        const int32_t held = _inventoryDataContext->GetCount(resource);
        int64_t k = pace.take(PacedCount::shrinking(requiredResources - pace.owed(), kLastPerSecond, scene().dt()));
        // With 3 held, 10 still due and 7 from the pace, 3 are taken; neither the inventory nor
        // the price goes below zero.
        k = std::clamp<int64_t>(k, 0, std::min(held, requiredResources));
        _inventoryDataContext->AddResource(resource, -k);
        requiredResources -= int32_t(k);
        showPrice();
        co_await Wait::frame();
    }
    stopSound();
    // Running out of money reports nothing here; the report comes from StopDeducting().
    if (requiredResources >= 1) co_return;  // the rest stays on the pad
    if (_farmAreaUpgrader) _farmAreaUpgrader->Upgrade();
    report(true);
    // Last, since report() still reads the pad's object.
    scene().destroy(&object());
}

void FarmExtender::report(bool success) {
    // startMoney minus now is the net change: 50 at the start and 20 now is reported as 30.
    const int32_t now = _inventoryDataContext ? _inventoryDataContext->GetCount(resource) : 0;
    const int32_t land = landIndexOf ? landIndexOf(object()) : 0;
    LandAnalytics::Report(startMoney - now, now, land, kLandType, success);
}

void FarmExtender::stopSound() {
    // Also reached from onDestroy(); the flag keeps a pad from stopping a sound it did not start.
    if (!_soundPlaying) return;
    _soundPlaying = false;
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->StopSound(_countSFX);
}

bool FarmExtender::callOperation(std::string_view name) {
    if (name == "StartDeductingResources") StartDeductingResources();
    else if (name == "StopDeducting") StopDeducting();
    else return false;
    return true;
}

}  // namespace pa
