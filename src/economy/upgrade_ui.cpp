/*
 * Runs the upgrade screens on top of a shared upgrades data context. A show event carries a list
 * of activities to the panel, which displays the matching buttons and closes up the gaps; a button
 * redraws itself when an upgrade or unlock is announced and asks the context to buy when tapped. A
 * separate event opens the advert pop-up, which grants the price in coins after a rewarded video
 * and then buys through the context. These listeners last from creation to destruction, so a
 * hidden panel or pop-up still hears the event that opens it.
 */
#include "economy/upgrade_ui.h"

#include <algorithm>
#include <cmath>

#include "ads/ad_sdk_manager.h"
#include "core/catalogues.h"
#include "platform/log.h"

namespace pa {

std::string formatUpgradeString(const std::string& pattern, int32_t value) {
    std::string out = pattern;
    const std::string key = "{0}";
    const std::string number = std::to_string(value);
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + number.size()))
        out.replace(at, key.size(), number);
    return out;
}

// ---- UpgradeButton ----

void UpgradeButton::onCreate() {
    if (!upgradesDataContext) {
        Log::warn("UpgradeButton " + object().name + " has no upgrades data context");
        return;
    }
    upgradesDataContext->ONUpgradedActivity.Add(this, [this](std::string a) { UpdateButtonContent(a); });
    // The unlock context is remembered so that onDestroy removes the listener from the same object
    // it was added to, even if the data context points to another by then.
    listenedUnlocks_ = upgradesDataContext->unlockedUpgrades;
    if (listenedUnlocks_) listenedUnlocks_->ONUnlockedUpgrade.Add(this, [this](std::string a) { UpdateButtonContent(a); });
    if (Button* b = button.get()) b->addListener([this] { Upgrade(); }, life());
}

void UpgradeButton::onDestroy() {
    if (upgradesDataContext) upgradesDataContext->ONUpgradedActivity.Remove(this);
    if (listenedUnlocks_) listenedUnlocks_->ONUnlockedUpgrade.Remove(this);
}

void UpgradeButton::onEnable() { UpdateButtonContent(activity); }

// Undoes what UpdateTexts and a running refusal changed. onEnable then works out the proper look
// again from the context.
void UpgradeButton::onDisable() {
    settle();
    if (Button* b = button.get()) b->object().setActive(true);
    if (Label* l = completeText.get()) l->object().setActive(false);
    if (Image* i = image.get()) i->setColor({glm::vec3(i->color), 1.0f});
}

// The level the next purchase reaches, held at the maximum: level 2 of 5 gives 3, level 5 of 5
// stays 5. Without a context it is 0.
int32_t UpgradeButton::CurrentUpgrade() const {
    if (!upgradesDataContext) return 0;
    const int32_t level = upgradesDataContext->GetActivityLevel(activity);
    return level < upgradesDataContext->GetActivityMaxLevel(activity) ? level + 1 : level;
}

// The activity named by the event is ignored: news about any activity makes this button recompute
// its own state. The null check here covers UpdateTexts, which uses the context unchecked.
void UpgradeButton::UpdateButtonContent(const std::string&) {
    if (!upgradesDataContext) return;
    UpdateTexts();
    UpdateImage();
    const bool can = upgradesDataContext->CanUpgrade(activity);
    if (Button* b = button.get()) b->object().setActive(can);
}

void UpgradeButton::UpdateTexts() {
    if (Label* l = nextUpgradesText.get()) l->setText(formatUpgradeString(upgradeLevelString, CurrentUpgrade()));
    if (upgradesDataContext->CanUpgrade(activity)) {
        const int64_t cost = upgradesDataContext->GetActivityCost(activity);
        // The cost is 64-bit but ToScore is given 32 bits, so a cost of 3000000000 is passed as
        // 2147483647 rather than wrapping to a negative number.
        if (Label* l = upgradesText.get()) l->setText(Extentions::ToScore(int32_t(std::min<int64_t>(cost, INT32_MAX))));
        if (Label* l = completeText.get()) l->object().setActive(false);
        if (Image* i = image.get()) i->setColor({glm::vec3(i->color), 1.0f});
        return;
    }
    // Nothing is for sale here. The caption tells why: level 2 of 5 that cannot be bought reads as
    // locked, 5 of 5 as complete.
    if (Image* i = image.get()) i->setColor({glm::vec3(i->color), 0.5f});
    if (Label* l = upgradesText.get()) l->setText("");
    if (Label* l = completeText.get()) {
        l->object().setActive(true);
        const bool moreLevels =
            upgradesDataContext->GetActivityLevel(activity) < upgradesDataContext->GetActivityMaxLevel(activity);
        l->setText(moreLevels ? lockedUpgradeString : completedUpgradeString);
    }
}

void UpgradeButton::UpdateImage() {
    if (Image* i = image.get(); i && icons) i->setIcon(icons->GetIcon(activity));
}

void UpgradeButton::Upgrade() {
    if (!upgradesDataContext) return;
    // only a level on sale can be refused for want of coins; a locked or finished one says so already
    const bool onSale = upgradesDataContext->CanUpgrade(activity);
    // The purchase is tried either way; the earlier answer only decides on the shake, and is read
    // first because a purchase can change it.
    if (!upgradesDataContext->UpgradeActivity(activity) && onSale) Refuse();
}

// Ends a refusal by restoring the colour and position saved by Refuse, and does nothing when none
// is running. stopShake is false when the tween itself has finished and there is nothing left to
// kill.
void UpgradeButton::settle(bool stopShake) {
    if (!refusing_) return;
    refusing_ = false;
    if (Button* b = button.get()) {
        if (stopShake) scene().tweens().kill(b);
        b->setNormalColor(restColor_);
        if (UiRect* r = b->object().get<UiRect>()) r->setPosition(restPosition_);
    }
}

void UpgradeButton::Refuse() {
    Button* b = button.get();
    if (!b) return;
    UiRect* r = b->object().get<UiRect>();
    settle();  // a second tap restarts from rest, never from mid-shake
    refusing_ = true;
    restColor_ = b->normalColor;
    if (r) restPosition_ = r->position;
    Ref<Button> ref(b);
    Ref<UiRect> rect(r);
    const glm::vec2 rest = restPosition_;
    const glm::vec4 calm = restColor_, alarm = refusedColor;
    auto step = [ref, rect, rest, calm, alarm](float t) {
        const float left = 1.0f - t;
        // Three full swings that die away: the offset is at most 14 and shrinks with the time
        // left. At t = 0.25 the sine is -1 and the offset -10.5; at t = 1 it is 0.
        if (UiRect* x = rect.get()) x->setPosition(rest + glm::vec2(std::sin(t * 6.0f * 3.14159265f) * 14.0f * left, 0));
        if (Button* y = ref.get()) y->setNormalColor(glm::mix(calm, alarm, left));
    };
    // the window may pause the game: the shake runs on real time
    scene().tweens().value(b->life(), b, 0.0f, 1.0f, 0.45f, step).ease(Ease::Linear).unscaled().onComplete([self = Ref<UpgradeButton>(this)] {
        if (UpgradeButton* u = self.get()) u->settle(false);
    });
}

bool UpgradeButton::callOperation(std::string_view name) {
    if (name == "Upgrade") {
        Upgrade();
        return true;
    }
    return false;
}

// ---- UpgradesUI ----

void UpgradesUI::onCreate() {
    _upgradeButtons.clear();
    for (UpgradeButton* b : object().getAllInChildren<UpgradeButton>(true)) _upgradeButtons.emplace_back(b);
    // the authored rows: columns of evenly spaced rows from the top of a panel sized for all
    std::vector<float> xs, ys;
    bool fromTop = true;
    for (auto& r : _upgradeButtons)
        if (auto* rect = r->object().get<UiRect>()) {
            fromTop = fromTop && rect->anchorMin.y == 0 && rect->anchorMax.y == 0;
            xs.push_back(rect->position.x);
            ys.push_back(rect->position.y);
        }
    auto* panel = object().get<UiRect>();
    // Rows are moved only when every button has a rect anchored to the top and the panel has one
    // to resize. Otherwise the layout stays as authored and only visibility changes.
    if (panel && fromTop && xs.size() >= 2 && xs.size() == _upgradeButtons.size()) {
        std::vector<float> cols = xs, rows = ys;
        // Distinct x values are the columns, distinct y values the rows, and the gap between the
        // first two is the step. Rows at x -200 and 200, y 100 and 220 give a 2 by 2 grid with
        // steps 400 and 120.
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        _columns = int(cols.size());
        _rowsPerColumn = int(rows.size());
        _columnStep = _columns > 1 ? cols[1] - cols[0] : 0;
        _rowStep = _rowsPerColumn > 1 ? rows[1] - rows[0] : 0;
        _firstRowY = rows[0];
        _panelSize = panel->size;
        _stacked = _rowStep > 0 && (_columns == 1 || _columnStep > 0);
    }
    // Hidden only after the scan, and subscribed here rather than in onEnable, so the closed panel
    // can still be opened by the event.
    object().setActive(false);
    if (upgradesDataContext)
        upgradesDataContext->ONShowUpgrades.Add(this, [this](std::vector<std::string> a) { ShowUI(a); });
    else
        Log::warn("UpgradesUI " + object().name + " has no upgrades data context");
}

void UpgradesUI::onDestroy() {
    if (upgradesDataContext) upgradesDataContext->ONShowUpgrades.Remove(this);
}

void UpgradesUI::ShowUI(const std::vector<std::string>& activities) {
    CheckAvailableUpgrades(activities);
    object().setActive(true);
}

void UpgradesUI::CheckAvailableUpgrades(const std::vector<std::string>& activities) {
    std::vector<UiRect*> shown;
    for (auto& r : _upgradeButtons) {
        UpgradeButton* b = r.get();
        if (!b) continue;
        const bool offered = std::find(activities.begin(), activities.end(), b->activity) != activities.end();
        b->object().setActive(offered);
        if (offered)
            if (auto* rect = b->object().get<UiRect>()) shown.push_back(rect);
    }
    // the offered rows close up from the top, column by column, and the panel ends round the
    // last of them, so a board that sells fewer upgrades shows no empty rows or columns
    if (!_stacked || shown.empty()) return;
    const int n = int(shown.size());
    // Columns are filled top to bottom and the count rounds up. With 2 columns of 3 rows, 4 offers
    // need (4 + 2) / 3 = 2 columns and the fourth starts the second one; 2 offers need 1 column
    // and 2 rows.
    const int cols = std::min(_columns, (n + _rowsPerColumn - 1) / _rowsPerColumn);
    const int rows = std::min(n, _rowsPerColumn);
    for (int i = 0; i < n; ++i) {
        const int c = i / _rowsPerColumn, r = i % _rowsPerColumn;
        shown[size_t(i)]->setPosition({(float(c) - float(cols - 1) * 0.5f) * _columnStep, _firstRowY + float(r) * _rowStep});
    }
    // The size is worked out from the authored one, not the current one, so repeated calls do not
    // shrink the panel further.
    if (auto* panel = object().get<UiRect>())
        panel->setSize(_panelSize - glm::vec2(float(_columns - cols) * _columnStep, float(_rowsPerColumn - rows) * _rowStep));
}

void UpgradesUI::HideUI() { object().setActive(false); }

bool UpgradesUI::callOperation(std::string_view name) {
    if (name == "HideUI") {
        HideUI();
        return true;
    }
    return false;
}

// ---- UpgradeCategoryButton ----

void UpgradeCategoryButton::onCreate() {
    _upgradesUI = object().getInParent<UpgradesUI>(true);
    if (Toggle* t = object().get<Toggle>()) t->addListener([this](bool on) { ShowCategory(on); }, life());
}

// Only switching on filters the rows; a tab going off is ignored so that it cannot overwrite the
// choice of the one coming on.
void UpgradeCategoryButton::ShowCategory(bool value) {
    if (value && _upgradesUI) _upgradesUI->CheckAvailableUpgrades(activities);
}

// ---- UpgradesBuilding ----

void UpgradesBuilding::UpgradeUI() {
    if (_upgrades) _upgrades->ShowUpgradesUI(WarehouseActivityUpdates);
    else Log::warn("UpgradesBuilding " + object().name + " has no upgrades data context");
    if (tutorial) tutorial->Achieve(phase);
}

bool UpgradesBuilding::callOperation(std::string_view name) {
    if (name == "UpgradeUI") {
        UpgradeUI();
        return true;
    }
    return false;
}

// ---- UpgradesPopup ----

UpgradesPopup::RewardedVideo UpgradesPopup::showRewardVideo;

void UpgradesPopup::onCreate() {
    if (_upgradesAdsEvent) _upgradesAdsEvent->AddListener(this, &UpgradesPopup::ShowAdsPopup);
    object().setActive(false);
}

void UpgradesPopup::onDestroy() {
    if (_upgradesAdsEvent) _upgradesAdsEvent->RemoveListener(this, &UpgradesPopup::ShowAdsPopup);
}

// One above the current level with no cap, because ShowAdsPopup lets in only an activity whose
// next level can be bought.
int32_t UpgradesPopup::CurrentUpgrade() const {
    return (_upgradesDataContext ? _upgradesDataContext->GetActivityLevel(_activity) : 0) + 1;
}

void UpgradesPopup::ShowAdsPopup(std::string activity) {
    // only a level that could be bought is worth an advert
    if (!_upgradesDataContext || !_upgradesDataContext->CanUpgrade(activity)) return;
    // Set before the captions, because CurrentUpgrade reads it.
    _activity = std::move(activity);
    if (Label* l = upgradeText.get()) l->setText(formatUpgradeString(upgradeString, CurrentUpgrade()));
    if (Image* i = upgradeImage.get(); i && upgradesIcons) i->setIcon(upgradesIcons->GetIcon(_activity));
    if (Label* l = missingText.get()) {
        const int64_t have = _inventoryDataContext ? _inventoryDataContext->GetCount(UpgradesDataContext::kCoin) : 0;
        const int64_t missing = std::max<int64_t>(_upgradesDataContext->GetActivityCost(_activity) - have, 0);
        l->setText(formatUpgradeString(missingString, int32_t(std::min<int64_t>(missing, INT32_MAX))));
    }
    object().setActive(true);
}

void UpgradesPopup::Hide() { object().setActive(false); }

void UpgradesPopup::UpgradeActivity() {
    if (_activity.empty()) return;
    // The video can outlast the offer: the Ref skips an answer that comes after the pop-up is
    // gone, and the copied name keeps the reward on the activity that was offered.
    Ref<UpgradesPopup> self(this);
    std::string activity = _activity;
    auto granted = [self, activity](bool rewarded) {
        if (UpgradesPopup* p = self.get()) p->OnRewarded(rewarded, activity);
    };
    if (showRewardVideo) {
        showRewardVideo(granted);
    } else if (AdSdkManager* ads = AdSdkManager::Instance()) {
        ads->ShowRewardVideo(granted);  // this offer reports no click of its own
    } else {
        Log::warn("No advert manager: the upgrade of " + _activity + " grants nothing");
    }
}

void UpgradesPopup::OnRewarded(bool rewarded, const std::string& activity) {
    if (!rewarded || !_upgradesDataContext || !_inventoryDataContext) return;
    // the level may have been bought meanwhile; never hand out coins for a locked level
    if (!_upgradesDataContext->CanUpgrade(activity)) {
        Hide();
        return;
    }
    // The full cost is added, not just the missing part, and before the purchase, which needs the
    // coins to be there.
    _inventoryDataContext->AddResource(UpgradesDataContext::kCoin, _upgradesDataContext->GetActivityCost(activity));
    _upgradesDataContext->UpgradeActivity(activity);
    Hide();
}

bool UpgradesPopup::callOperation(std::string_view name) {
    if (name == "UpgradeActivity") {
        UpgradeActivity();
        return true;
    }
    if (name == "Hide") {
        Hide();
        return true;
    }
    return false;
}

}  // namespace pa
