/*
 * Declares components that react to events and taps instead of polling: each turns updates off.
 * The building passes its activity list to the data context, the panel shows the buttons whose
 * activity is in a list, and a tab swaps in another list. The pop-up stands apart, opened by its
 * own event. Each fields template hands the visitor a name with the member it belongs to, so a new
 * setting has to be listed there as well.
 */
#pragma once
// The upgrades panel and its buttons, the category tabs, the buildings that open the panel
// and the pop-up that offers a refused level for a rewarded advert.
#include <functional>
#include <string>
#include <vector>

#include "activities/upgrades.h"
#include "core/tutorial_channel.h"
#include "platform/ui.h"

namespace pa {

// "{0}" in a caption is replaced with the level the next purchase reaches.
std::string formatUpgradeString(const std::string& pattern, int32_t value);

// One row for one activity. It holds no level or price of its own: both are read from the context
// at each redraw, so the only state to protect is that of a running refusal.
class UpgradeButton : public Component {
public:
    std::string activity;
    UpgradesDataContext* upgradesDataContext = nullptr;
    ActionButtonIcons* icons = nullptr;
    Ref<Label> upgradesText;
    Ref<Label> nextUpgradesText;
    // Shown only when nothing can be bought, as either the locked or the completed caption.
    Ref<Label> completeText;
    Ref<Image> image;
    Ref<Button> button;
    std::string upgradeLevelString = "Level {0}";
    std::string lockedUpgradeString = "Locked";
    std::string completedUpgradeString = "Max";
    glm::vec4 refusedColor{0.88f, 0.38f, 0.31f, 1.0f};  // the flash of a tap the coins cannot pay

    template <class V>
    void fields(V& v) {
        v("activity", activity);
        v("upgradesDataContext", upgradesDataContext);
        v("icons", icons);
        v("upgradesText", upgradesText);
        v("nextUpgradesText", nextUpgradesText);
        v("completeText", completeText);
        v("image", image);
        v("button", button);
        v("upgradeLevelString", upgradeLevelString);
        v("lockedUpgradeString", lockedUpgradeString);
        v("completedUpgradeString", completedUpgradeString);
        v("refusedColor", refusedColor);
    }

    int32_t CurrentUpgrade() const;
    void UpdateButtonContent(const std::string& anyActivity);
    void Upgrade();
    // A tap the coins cannot pay: the button shakes and flashes red for a moment.
    void Refuse();
    bool refusing() const { return refusing_; }
    bool callOperation(std::string_view name) override;  // "Upgrade"

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void UpdateTexts();
    void UpdateImage();
    // Pass false only from the end of the shake's own tween.
    void settle(bool stopShake = true);
    UnlockedUpgradesDataContext* listenedUnlocks_ = nullptr;
    bool refusing_ = false;
    // Valid only while refusing_ is true; Refuse fills the rest values before the shake starts.
    glm::vec2 restPosition_{0};
    glm::vec4 restColor_{1};
};

// Lists are matched by activity name, so an activity without a button is passed over and a button
// not named is hidden.
class UpgradesUI : public Component {
public:
    UpgradesDataContext* upgradesDataContext = nullptr;
    template <class V>
    void fields(V& v) {
        v("upgradesDataContext", upgradesDataContext);
    }

    void ShowUI(const std::vector<std::string>& activities);
    // Changes the rows without opening the panel, which lets a tab call it; ShowUI does both.
    void CheckAvailableUpgrades(const std::vector<std::string>& activities);
    void HideUI();
    bool callOperation(std::string_view name) override;  // "HideUI"
    const std::vector<Ref<UpgradeButton>>& buttons() const { return _upgradeButtons; }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    std::vector<Ref<UpgradeButton>> _upgradeButtons;
    // True when onCreate found a regular grid. Only then are the measurements below used and the
    // rows moved.
    bool _stacked = false;
    int _columns = 1, _rowsPerColumn = 1;
    float _firstRowY = 0, _rowStep = 0, _columnStep = 0;
    // The authored size, kept as the base for every shrink.
    glm::vec2 _panelSize{0};
};

class UpgradeCategoryButton : public Component {
public:
    std::vector<std::string> activities;
    template <class V>
    void fields(V& v) {
        v("activities", activities);
    }
    void ShowCategory(bool value);

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    // The panel above the tab, looked up once on creation; a tab outside a panel has none and does
    // nothing.
    Ref<UpgradesUI> _upgradesUI;
};

// Opens the panel for a fixed list through the data context, and so needs no reference to the
// panel itself.
class UpgradesBuilding : public Component {
public:
    UpgradesDataContext* _upgrades = nullptr;
    std::vector<std::string> WarehouseActivityUpdates;
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    int32_t phase = -1;                    // the step a visit achieves
    template <class V>
    void fields(V& v) {
        v("_upgrades", _upgrades);
        v("WarehouseActivityUpdates", WarehouseActivityUpdates);
        v("tutorial", tutorial);
        v("phase", phase);
    }
    void UpgradeUI();
    bool callOperation(std::string_view name) override;  // "UpgradeUI"

protected:
    bool wantsUpdate() const override { return false; }
};

// Offers one activity at a time. The coins are granted only after a video reports a reward and
// while the level is still for sale.
class UpgradesPopup : public Component {
public:
    // Shows a rewarded video and answers whether the reward was earned. The advert manager
    // installs it; without one the pop-up grants nothing.
    using RewardedVideo = std::function<void(std::function<void(bool rewarded)>)>;
    static RewardedVideo showRewardVideo;

    InventoryDataContext* _inventoryDataContext = nullptr;
    UpgradesDataContext* _upgradesDataContext = nullptr;
    StringEventSO* _upgradesAdsEvent = nullptr;
    ActionButtonIcons* upgradesIcons = nullptr;
    Ref<Label> upgradeText;
    Ref<Image> upgradeImage;
    Ref<Label> missingText;
    std::string upgradeString = "Get level {0} for free?";
    std::string missingString = "{0} more coins needed";

    template <class V>
    void fields(V& v) {
        v("_inventoryDataContext", _inventoryDataContext);
        v("_upgradesDataContext", _upgradesDataContext);
        v("_upgradesAdsEvent", _upgradesAdsEvent);
        v("upgradesIcons", upgradesIcons);
        v("upgradeText", upgradeText);
        v("upgradeImage", upgradeImage);
        v("upgradeString", upgradeString);
        v("missingText", missingText);
        v("missingString", missingString);
    }

    int32_t CurrentUpgrade() const;
    const std::string& activity() const { return _activity; }
    void ShowAdsPopup(std::string activity);
    void UpgradeActivity();
    void Hide();
    bool callOperation(std::string_view name) override;  // "UpgradeActivity", "Hide"

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void OnRewarded(bool rewarded, const std::string& activity);
    // Empty until the first offer, which makes UpgradeActivity do nothing; Hide leaves it set.
    std::string _activity;
};

}  // namespace pa
