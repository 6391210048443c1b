#pragma once
// Badges: one-time achievements for the first production of a resource and the first hire
// of a worker. Earning one shows a pop-up and may open an island's extension spot.
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_channels.h"
#include "core/inventory.h"

namespace pa {

struct BadgeItemData {
    std::string _displayName;  // shown once earned
    bool _unlocksZones = false;
    bool IsUnlocked = false;

    const std::string& DisplayName() const { return _displayName; }
    bool UnlocksZones() const { return _unlocksZones; }
    template <class V>
    void fields(V& v) {
        v("_displayName", _displayName);
        v("_unlocksZones", _unlocksZones);
        v("IsUnlocked", IsUnlocked);
    }
};

using BadgeItem = KeyedRecord<std::string, BadgeItemData, "ID", "Data">;
class BadgesHolder : public DictionaryObject<std::string, BadgeItemData, BadgeItem> {};

// badge key -> sprite
using BadgesIconItem = KeyedRecord<std::string, std::string, "_type", "_icon">;
class BadgesIcons : public DictionaryObject<std::string, std::string, BadgesIconItem> {};

// resource type -> badge key
using ResourceBadgesItem = KeyedRecord<std::string, std::string, "_resource", "_badge">;
class ResourceBadges : public DictionaryObject<std::string, std::string, ResourceBadgesItem> {};

class BadgesHolderDataContext : public DataContext<std::string, BadgeItemData, BadgeItem> {
public:
    StringEventSO* OnBadgeUnlocked = nullptr;
    BadgesIcons* Icons = nullptr;
    template <class V>
    void fields(V& v) {
        DataContext::fields(v);
        v("OnBadgeUnlocked", OnBadgeUnlocked);
        v("Icons", Icons);
    }

    // Earns a badge the table holds and that is not yet earned; otherwise nothing.
    void UnlockBadge(const std::string& badge);
    bool IsUnlocked(const std::string& badge) const;
    BadgeItemData Get(const std::string& badge) const;
    std::vector<std::string> Keys() const;
    std::string IconOf(const std::string& badge) const;
    int32_t UnlockedCount() const;

protected:
    // A save keeps only whether each badge is earned: names and zone flags come from content,
    // so a content fix reaches existing saves; badges content no longer has are dropped.
    void OnLoaded(std::vector<BadgeItem>& items) override;
};

class BadgesController : public DataController<std::string, BadgeItemData, BadgeItem> {
public:
    StringEventSO* _onResourceProduced = nullptr;
    StringEventSO* _onWorkerHired = nullptr;
    ResourceBadges* _producedResourceBadges = nullptr;
    ResourceBadges* _hiredWorkersBadges = nullptr;
    BadgesHolderDataContext* _badges = nullptr;
    template <class V>
    void fields(V& v) {
        v("_onResourceProduced", _onResourceProduced);
        v("_onWorkerHired", _onWorkerHired);
        v("_producedResourceBadges", _producedResourceBadges);
        v("_hiredWorkersBadges", _hiredWorkersBadges);
        v("_badges", _badges);
    }

    void OnResourceProduces(std::string resource);
    void OnWorkerHired(std::string resource);

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    void earn(ResourceBadges* map, const std::string& resource);
};

}  // namespace pa
