/*
 * Checks the buying of activity levels and the UI built on it. A purchase depends on an activity's
 * level, its unlocked count, its price list and the coins held; success raises the upgraded event,
 * and a shortage of coins raises noFund. The popup listens to noFund and offers the refused level
 * for a video, while the buttons show a price, Locked or Max from the same data. The base fixture
 * fills in and enables the assets before it makes the scene, and the panel fixture adds the
 * buttons on top.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "activities/upgrades.h"
#include "economy/upgrade_ui.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

// Coins in an inventory, "Grow" costing [100, 250], and the unlocked table.
struct UpgradesTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    ActivityUpgrades* levels = nullptr;
    ActivityUpgrades* unlockedTable = nullptr;
    ActivityUpgradesCosts* costs = nullptr;
    UnlockedUpgradesDataContext* unlocked = nullptr;
    UpgradesDataContext* upgrades = nullptr;
    StringEventSO noFund;
    std::vector<std::string> upgraded, refused;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        levels = db.add("Levels", std::make_unique<ActivityUpgrades>());
        unlockedTable = db.add("UnlockedTable", std::make_unique<ActivityUpgrades>());
        costs = db.add("Costs", std::make_unique<ActivityUpgradesCosts>());
        // Entry i is the price of going from level i to i + 1, so Grow has two levels to buy and
        // Chop has one.
        costs->_itemsList = {{"Grow", {100, 250}}, {"Chop", {50}}};
        unlocked = db.add("Unlocked", std::make_unique<UnlockedUpgradesDataContext>());
        unlocked->playerPrefsKey = "unlocked";
        unlocked->data = unlockedTable;
        upgrades = db.add("Upgrades", std::make_unique<UpgradesDataContext>());
        upgrades->playerPrefsKey = "upgrades";
        upgrades->data = levels;
        upgrades->inventory = inv;
        upgrades->upgradeCosts = costs;
        upgrades->unlockedUpgrades = unlocked;
        upgrades->noFundEvent = &noFund;
        // Enabled when the lists and the references between the assets are in place.
        enableAssets(services, {table, inv, levels, unlockedTable, costs, unlocked, upgrades});
        // Both events are recorded, so a test can tell a purchase from a refusal and from silence.
        upgrades->ONUpgradedActivity.Add(this, [this](std::string a) { upgraded.push_back(a); });
        noFund.AddListener(this, "rec", [this](std::string a) { refused.push_back(a); });
        scenePtr = std::make_unique<Scene>(services);
    }
    // The scene is destroyed by hand first: noFund is declared after scenePtr and would otherwise
    // go before it, while a popup in the scene can still point to it.
    void TearDown() override { scenePtr.reset(); }
    // Sets the balance to n by adding the difference, which is negative when coins have to go:
    // from 1000 to 300 it adds -700.
    void coins(int64_t n) { inv->AddResource("Coin", n - inv->GetCount("Coin")); }
};

TEST_F(UpgradesTest, PurchaseTable) {
    struct Case {
        const char* name;
        const char* activity;
        int32_t unlockedCount, level;
        int64_t coinsHeld;
        bool bought;
        int32_t levelAfter;
        int64_t coinsAfter;
        bool refusalOffered;
    };
    // A level can be bought while the current level is below both the unlocked count and the
    // number of prices. Grow at level 1 with 1 unlocked is locked; at level 2 with 5 unlocked it
    // has run out of prices. The second level costs 250, which leaves 50 of 300.
    const Case cases[] = {
        {"enough coins", "Grow", 1, 0, 100, true, 1, 0, false},
        {"one coin short", "Grow", 1, 0, 99, false, 0, 99, true},
        {"locked level", "Grow", 1, 1, 1000, false, 1, 1000, false},
        {"completed level", "Grow", 5, 2, 1000, false, 2, 1000, false},
        {"unknown activity", "Fly", 3, 0, 1000, false, 0, 1000, false},
        {"second level", "Grow", 2, 1, 300, true, 2, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so what the row before recorded is cleared.
        upgraded.clear();
        refused.clear();
        unlockedTable->SetValue(c.activity, c.unlockedCount);
        levels->SetValue(c.activity, c.level);
        coins(c.coinsHeld);
        EXPECT_EQ(upgrades->UpgradeActivity(c.activity), c.bought);
        EXPECT_EQ(upgrades->GetActivityLevel(c.activity), c.levelAfter);
        EXPECT_EQ(inv->GetCount("Coin"), c.coinsAfter);
        EXPECT_EQ(upgraded.size(), c.bought ? 1u : 0u);
        // Being short of coins is the one case here that raises a refusal; locked, completed and
        // unknown activities fail silently.
        EXPECT_EQ(refused, c.refusalOffered ? std::vector<std::string>{c.activity} : std::vector<std::string>{});
    }
}

TEST_F(UpgradesTest, UnknownActivityHasNothing) {
    EXPECT_EQ(upgrades->GetActivityLevel("Fly"), 0);
    EXPECT_EQ(upgrades->GetActivityMaxLevel("Fly"), 0);
    EXPECT_EQ(upgrades->GetActivityCost("Fly"), 0);
    EXPECT_FALSE(upgrades->CanUpgrade("Fly"));
}

TEST_F(UpgradesTest, CostIsZeroWhereNoLevelCanBeBought) {
    EXPECT_EQ(upgrades->GetActivityCost("Grow"), 0);  // nothing unlocked yet
    // Opens one level for each activity, enough for the first prices to show.
    unlocked->UnlockUpgrades({"Grow", "Chop"});
    EXPECT_EQ(upgrades->GetActivityCost("Grow"), 100);
    EXPECT_EQ(upgrades->GetActivityCost("Chop"), 50);
}

TEST_F(UpgradesTest, LevelsAndUnlocksSurviveASaveAndCorruptTextKeepsThem) {
    unlocked->UnlockUpgrade("Grow", 2);
    coins(100);
    ASSERT_TRUE(upgrades->UpgradeActivity("Grow"));
    upgrades->Save();
    unlocked->Save();
    EXPECT_EQ(prefs->getString("upgrades", ""), R"({"items":[{"activityType":"Grow","level":1}]})");
    // The level in memory is reset, so the 1 read below has to come from the saved text.
    levels->SetValue("Grow", 0);
    upgrades->Load();
    EXPECT_EQ(upgrades->GetActivityLevel("Grow"), 1);

    // Text that does not parse must leave the level in memory alone instead of clearing it.
    prefs->setString("upgrades", "{not json");
    upgrades->Load();
    EXPECT_EQ(upgrades->GetActivityLevel("Grow"), 1);
}

TEST_F(UpgradesTest, IconsFollowTheLevel) {
    ActionButtonIcons icons;
    icons._itemsList = {{"Grow", {"can0", "can1", "can2"}}, {"Empty", {}}};
    icons._upgrades = upgrades;
    // icons is a local object outside db, so it is enabled by hand.
    icons.onEnable();
    EXPECT_EQ(icons.GetIcon("Grow"), "can0");
    levels->SetValue("Grow", 2);
    EXPECT_EQ(icons.GetIcon("Grow"), "can2");
    levels->SetValue("Grow", 5);  // past the list: the first icon
    EXPECT_EQ(icons.GetIcon("Grow"), "can0");
    EXPECT_EQ(icons.GetIcon("Empty"), "");
    EXPECT_EQ(icons.GetIcon("Missing"), "");
    EXPECT_FALSE(icons.HasIcons("Empty"));
}

// A panel with a button per activity, each with its captions.
struct UpgradesPanelTest : UpgradesTest {
    UpgradesUI* panel = nullptr;
    std::vector<UpgradeButton*> buttons;

    // The references are filled in between beginBuild() and endBuild(). The endBuild() here gets
    // an empty list, and build() passes the root of the whole panel at the end.
    UpgradeButton* makeButton(GameObject* parent, const std::string& activity) {
        GameObject* o = scene().createObject(activity, parent);
        scene().beginBuild();
        auto* b = o->addComponent<UpgradeButton>();
        b->activity = activity;
        b->upgradesDataContext = upgrades;
        b->upgradesText = scene().createObject("Price", o)->addComponent<Label>();
        b->nextUpgradesText = scene().createObject("Caption", o)->addComponent<Label>();
        b->completeText = scene().createObject("Complete", o)->addComponent<Label>();
        b->image = scene().createObject("Icon", o)->addComponent<Image>();
        b->button = scene().createObject("Buy", o)->addComponent<Button>();
        scene().endBuild({});
        return b;
    }
    Scene& scene() { return *scenePtr; }
    void build() {
        GameObject* root = scene().createObject("Upgrades");
        scene().beginBuild();
        // The order fixes the indexes the tests use: 0 is Grow, 1 is Chop and 2 is Release.
        // Release has no price in this fixture.
        for (const char* a : {"Grow", "Chop", "Release"}) buttons.push_back(makeButton(root, a));
        panel = root->addComponent<UpgradesUI>();
        panel->upgradesDataContext = upgrades;
        scene().endBuild({root});
    }
};

TEST_F(UpgradesPanelTest, ButtonShowsPriceThenLockedThenCompleted) {
    unlocked->UnlockUpgrade("Grow", 1);
    build();
    upgrades->ShowUpgradesUI({"Grow"});
    UpgradeButton* grow = buttons[0];
    EXPECT_EQ(grow->upgradesText->text, "100");
    EXPECT_EQ(grow->nextUpgradesText->text, "Level 1");
    EXPECT_TRUE(grow->button->object().activeSelf());

    coins(100);
    // Buying level 1 uses up the single unlocked level, so the button changes to Locked and the
    // icon fades to half.
    grow->button->click();
    EXPECT_EQ(inv->GetCount("Coin"), 0);
    EXPECT_FALSE(grow->button->object().activeSelf());
    EXPECT_EQ(grow->completeText->text, "Locked");
    EXPECT_FLOAT_EQ(grow->image->color.a, 0.5f);

    // an island unlock refreshes the open button at once
    unlocked->UnlockUpgrade("Grow", 4);
    EXPECT_TRUE(grow->button->object().activeSelf());
    // With 1 + 4 = 5 levels unlocked, the 250 price is open; paying it uses up the last of the two
    // prices, so the text becomes Max.
    coins(250);
    grow->Upgrade();
    EXPECT_EQ(grow->completeText->text, "Max");
    EXPECT_EQ(grow->nextUpgradesText->text, "Level 2");
}

TEST_F(UpgradesPanelTest, PanelShowsOnlyTheNamedButtons) {
    build();
    EXPECT_FALSE(panel->object().activeSelf());
    upgrades->ShowUpgradesUI({"Grow", "Chop"});
    // A second call replaces the first choice instead of adding to it.
    upgrades->ShowUpgradesUI({"Release"});
    EXPECT_TRUE(panel->object().activeSelf());
    EXPECT_FALSE(buttons[0]->object().activeSelf());
    EXPECT_FALSE(buttons[1]->object().activeSelf());
    EXPECT_TRUE(buttons[2]->object().activeSelf());
}

TEST_F(UpgradesPanelTest, PopupGrantsTheRefusedLevelOnceAndNeverALockedOne) {
    GameObject* o = scene().createObject("Popup");
    scene().beginBuild();
    auto* popup = o->addComponent<UpgradesPopup>();
    popup->_inventoryDataContext = inv;
    popup->_upgradesDataContext = upgrades;
    popup->_upgradesAdsEvent = &noFund;
    scene().endBuild({o});
    EXPECT_FALSE(o->activeSelf());
    bool reward = true;
    // showRewardVideo is static and the lambda refers to a local, so it is cleared at the end of
    // the test. The lambda answers at once, within the call, so the grant can be checked right
    // after it.
    UpgradesPopup::showRewardVideo = [&reward](std::function<void(bool)> done) { done(reward); };

    unlocked->UnlockUpgrade("Grow", 1);
    // 10 coins against a price of 100: the purchase fails, and its noFund event opens the popup.
    coins(10);
    EXPECT_FALSE(upgrades->UpgradeActivity("Grow"));
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(popup->activity(), "Grow");

    popup->UpgradeActivity();
    EXPECT_EQ(upgrades->GetActivityLevel("Grow"), 1);
    // The video stands in for the price, so the 10 coins stay.
    EXPECT_EQ(inv->GetCount("Coin"), 10);
    EXPECT_FALSE(o->activeSelf());

    // pressing again: level 2 is locked, so nothing is granted
    popup->UpgradeActivity();
    EXPECT_EQ(upgrades->GetActivityLevel("Grow"), 1);
    EXPECT_EQ(inv->GetCount("Coin"), 10);
    UpgradesPopup::showRewardVideo = nullptr;
}

TEST_F(UpgradesTest, CoinsSaturateNearTheLimit) {
    costs->_itemsList = {{"Big", {std::numeric_limits<int32_t>::max()}}};
    costs->onEnable();
    unlocked->UnlockUpgrade("Big", std::numeric_limits<int32_t>::max());
    // A second unlock of the maximum would overflow 32 bits; the count has to stay at the limit.
    unlocked->UnlockUpgrade("Big", std::numeric_limits<int32_t>::max());
    EXPECT_EQ(unlocked->GetUnlocked("Big"), std::numeric_limits<int32_t>::max());
    // Price and balance are both the maximum, so paying leaves exactly 0.
    coins(std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(upgrades->UpgradeActivity("Big"));
    EXPECT_EQ(inv->GetCount("Coin"), 0);
}

}  // namespace
