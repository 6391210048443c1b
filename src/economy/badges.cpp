/*
 * Decides when a badge is earned and keeps the earned flags. BadgesController hears that a
 * resource was produced or a worker hired, looks up the badge for that resource, and asks the data
 * context to unlock it. The context sets the flag in its table and then announces the key, which
 * is what the badge windows listen for. On loading, saved flags are merged into the authored
 * entries.
 */
#include "economy/badges.h"

#include "economy/badge_ui.h"
#include "platform/log.h"

namespace pa {

void BadgesHolderDataContext::UnlockBadge(const std::string& badge) {
    if (!data) return;
    BadgeItemData* d = data->_items.find(badge);
    // Makes the announcement happen once per badge: producing the same resource again reaches this
    // point and stops.
    if (!d || d->IsUnlocked) return;
    // Set before the event is raised so that listeners reading the table already see the badge as
    // earned.
    d->IsUnlocked = true;
    if (OnBadgeUnlocked) OnBadgeUnlocked->Invoke(badge);
}

bool BadgesHolderDataContext::IsUnlocked(const std::string& badge) const {
    const BadgeItemData* d = data ? data->_items.find(badge) : nullptr;
    return d && d->IsUnlocked;
}

BadgeItemData BadgesHolderDataContext::Get(const std::string& badge) const {
    return data ? (*data)[badge] : BadgeItemData{};
}

std::vector<std::string> BadgesHolderDataContext::Keys() const { return data ? data->Keys() : std::vector<std::string>{}; }

std::string BadgesHolderDataContext::IconOf(const std::string& badge) const { return Icons ? (*Icons)[badge] : ""; }

int32_t BadgesHolderDataContext::UnlockedCount() const {
    int32_t n = 0;
    if (data)
        for (const auto& [k, v] : data->_items.entries()) n += v.IsUnlocked ? 1 : 0;
    return n;
}

void BadgesHolderDataContext::OnLoaded(std::vector<BadgeItem>& items) {
    if (!data) return;
    std::vector<BadgeItem> kept;
    for (auto& item : items) {
        const BadgeItemData* authored = data->_items.find(item.key);
        if (!authored) {
            Log::warn("Saved badge \"" + item.key + "\" is not in the badge table; dropped");
            continue;
        }
        // Example: a saved entry named "Old" and earned, with content now naming it "New", comes
        // out as "New" and earned.
        BadgeItem merged = item;
        merged.value = *authored;
        merged.value.IsUnlocked = item.value.IsUnlocked;
        kept.push_back(std::move(merged));
    }
    items = std::move(kept);
}

// ---- BadgesController ----

void BadgesController::onCreate() {
    // Assigned before the base onCreate runs, so the base already has the context; a context set
    // beforehand is left alone.
    if (!data) data = _badges;
    DataController::onCreate();
}

void BadgesController::onStart() {
    if (_onResourceProduced) _onResourceProduced->AddListener(this, &BadgesController::OnResourceProduces);
    if (_onWorkerHired) _onWorkerHired->AddListener(this, &BadgesController::OnWorkerHired);
}

void BadgesController::onDestroy() {
    DataController::onDestroy();
    if (_onResourceProduced) _onResourceProduced->RemoveListener(this, &BadgesController::OnResourceProduces);
    if (_onWorkerHired) _onWorkerHired->RemoveListener(this, &BadgesController::OnWorkerHired);
}

// Does nothing when the map is unset, the resource has no badge, or the mapped badge is not in the
// table.
void BadgesController::earn(ResourceBadges* map, const std::string& resource) {
    if (!map || !_badges || !map->ContainsKey(resource)) return;
    const std::string key = (*map)[resource];
    if (_badges->data && _badges->data->ContainsKey(key)) _badges->UnlockBadge(key);
}

void BadgesController::OnResourceProduces(std::string resource) { earn(_producedResourceBadges, resource); }
void BadgesController::OnWorkerHired(std::string resource) { earn(_hiredWorkersBadges, resource); }

}  // namespace pa
