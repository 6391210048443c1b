// The advert-paid gifts and offers of the shipped island, on the loaded scene, with the
// scripted advert SDK answering every request with a reward.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "activities/ads_activity_button.h"
#include "ads/ad_sdk_manager.h"
#include "economy/rewards.h"
#include "economy/shop_ui.h"
#include "game/game.h"
#include "platform/log.h"
#include "support/temp_dir.h"

using namespace pa;
namespace fs = std::filesystem;

namespace {

// Runs a headless Game over a given data directory and advert script. The directory outlives each
// Game, so what one run saves there is what the next start finds. Pointers from asset() and find()
// belong to the running Game and must be fetched again after restart().
struct ShippedIsland {
    fs::path dir;
    std::unique_ptr<Game> game;

    explicit ShippedIsland(const fs::path& d, const std::string& script = "reward") : dir(d) { start(script); }
    // A void method of its own, because ASSERT_TRUE returns from the function it stands in and a
    // constructor does not allow that. A failed assert ends start() but not its caller.
    void start(const std::string& script) {
        GameOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.consent = "yes";
        o.adScript = script;
        o.autosaveSeconds = 0;
        game = std::make_unique<Game>(o);
        ASSERT_TRUE(game->start());
    }
    // quit() runs before the old Game is destroyed, and the old one is gone before the new one
    // opens the same directory.
    void restart(const std::string& script = "reward") {
        game->quit();
        game.reset();
        start(script);
    }
    Scene& scene() { return *game->engine().activeScene(); }
    template <class T>
    T* asset(const char* id) {
        return game->engine().assets().get<T>(id);
    }
    // Null means either that no object has this id or that the object lacks the component.
    template <class T>
    T* find(const char* contentId) {
        GameObject* o = scene().findByContentId(contentId);
        return o ? o->get<T>() : nullptr;
    }
    int coins() { return asset<InventoryDataContext>("Inventory")->GetCount("Coin"); }
    // Runs whole frames and cuts off a fraction: 4 gives 240 frames, 0.1 gives 6.
    void seconds(double s) {
        for (int i = 0; i < int(s * 60); ++i) game->frame(1.0f / 60.0f);
    }
    // Until the scripted SDK has a video loaded.
    void ready() {
        // Gives up after 600 frames, ten seconds of game time, so a video that never loads fails
        // the test instead of hanging it.
        for (int i = 0; i < 600 && !AdSdkManager::Instance()->HasRewardVideo(); ++i) game->frame(1.0f / 60.0f);
        ASSERT_TRUE(AdSdkManager::Instance()->HasRewardVideo());
    }
};

using TempDir = pa::test::TempDir;

TEST(RewardsContent, TreasureBoxSumIsSavedAndAGiftOfNothingIsNeverPaid) {
    TempDir d;
    ShippedIsland island(d.path);
    auto* box = island.find<TreasureBoxReward>("treasureBox");
    ASSERT_TRUE(box);
    GameObject* boxObj = island.scene().findByContentId("treasureBox");
    auto* channel = island.asset<EventSO<int>>("OnTreasureBoxReward");
    ASSERT_TRUE(channel);
    channel->Invoke(0);  // the first island: revealed, nothing to pay yet
    EXPECT_TRUE(boxObj->activeSelf());
    EXPECT_EQ(box->amountOfMoney, 0);
    // With a video loaded, a missing advert cannot be the reason that nothing is paid.
    island.ready();
    const int before = island.coins();
    box->GainMoneyFromAds();
    island.seconds(4);
    EXPECT_EQ(island.coins(), before);
    EXPECT_EQ(AdSdkManager::RunCounts.rewarded, 0);  // no advert for nothing

    // A later sum replaces the earlier one: 40 then 25 leaves 25, not 65.
    channel->Invoke(40);
    channel->Invoke(25);
    EXPECT_EQ(box->amountOfMoney, 25);
    island.ready();
    box->GainMoneyFromAds();
    island.seconds(4);
    EXPECT_EQ(island.coins(), before + 25);
    EXPECT_FALSE(box->obj->interactable);  // resting

    island.restart();
    box = island.find<TreasureBoxReward>("treasureBox");
    ASSERT_TRUE(box);
    EXPECT_TRUE(island.scene().findByContentId("treasureBox")->activeSelf());
    // A zero after the restart must not wipe the saved sum, so the box still holds 25.
    island.asset<EventSO<int>>("OnTreasureBoxReward")->Invoke(0);
    EXPECT_EQ(box->amountOfMoney, 25);
}

TEST(RewardsContent, GiftClaimsSurviveARestart) {
    TempDir d;
    ShippedIsland island(d.path);
    auto* gift = island.find<MaterialReward>("seedGift");
    ASSERT_TRUE(gift);
    auto* inv = island.asset<InventoryDataContext>("Inventory");
    // Two claims of 15 seeds each bring _triesTime to 1, and the third, made after the restart,
    // brings it to 0.
    for (int claim = 0; claim < 2; ++claim) {
        island.ready();
        const int seeds = inv->GetCount("Seed/Wheat");
        gift->WatchVideo();
        island.seconds(4);
        EXPECT_EQ(inv->GetCount("Seed/Wheat"), seeds + 15);
        island.seconds(61);  // back after about a minute
    }
    EXPECT_EQ(gift->_triesTime, 1);
    island.restart();
    // The earlier pointer died with the old Game, so the gift is looked up again.
    gift = island.find<MaterialReward>("seedGift");
    EXPECT_EQ(gift->_triesTime, 1);
    island.ready();
    gift->WatchVideo();
    island.seconds(4);
    EXPECT_EQ(gift->_triesTime, 0);
    island.restart();
    gift = island.find<MaterialReward>("seedGift");
    island.seconds(0.1);
    EXPECT_EQ(gift->_triesTime, 0);
    EXPECT_FALSE(gift->modelHolder->activeSelf());
    // With no tries left, asking for the message must leave the bubble shut.
    gift->ShowMessage();
    EXPECT_FALSE(island.scene().findByContentId("giftBubble")->get<BubbleWindow>()->IsOpen());
}

TEST(RewardsContent, BoostButtonMatchesTheAreaAndTheTimerCountsDown) {
    TempDir d;
    ShippedIsland island(d.path);
    auto* button = island.find<AdsActivityButton>("boostButton");
    ASSERT_TRUE(button);
    struct Case {
        const char* activityName;
        const char* boost;
    };
    // Farm has no boost, so its row expects Match() to return null.
    for (const Case& c : {Case{"ChopRock", "Boost/Mining"}, Case{"Chop", "Boost/Chopping"}, Case{"Release", "Boost/Harvest"},
                          Case{"Farm", nullptr}}) {
        InPlaceActivity a;
        a._activityName = c.activityName;
        EXPECT_EQ(button->Match(&a), c.boost ? island.asset<ActivityAdsSO>(c.boost) : nullptr) << c.activityName;
    }
    island.seconds(0.1);
    InPlaceActivity harvest;
    harvest._activityName = "Release";
    button->ShowButton(&harvest);
    EXPECT_TRUE(button->object().activeSelf());
    island.ready();
    // The reward must start the boost of the activity last given to ShowButton(), here Release,
    // which goes with Boost/Harvest.
    button->LoadAds();
    island.seconds(4);
    auto* boost = island.asset<ActivityAdsSO>("Boost/Harvest");
    EXPECT_TRUE(boost->IsActive());
    EXPECT_FALSE(button->object().activeSelf());  // no second video for nothing
    auto* timer = island.find<ToolsIconTimer>("timerHarvest");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->object().activeSelf());
    // Just the minutes are compared, since the countdown may have been running for part of the
    // four seconds.
    EXPECT_EQ(timer->timeText->text.substr(0, 2), "2:");
    EXPECT_FALSE(island.find<ToolsIconTimer>("timerChopping")->object().activeSelf());
    // Seconds are cut to whole numbers and not padded: 125.7 is 2 minutes and 5.7 seconds, which
    // gives 2:5.
    EXPECT_EQ(ToolsIconTimer::Format(59.5f), "0:59");
    EXPECT_EQ(ToolsIconTimer::Format(0.4f), "0:0");
    EXPECT_EQ(ToolsIconTimer::Format(125.7f), "2:5");
}

TEST(RewardsContent, ShopAndHarvestOffersPayOnlyForAWatchedVideo) {
    TempDir d;
    // The script answers requests in turn and then starts over, so the four videos below end as
    // closed, reward, closed, reward.
    ShippedIsland island(d.path, "closed,reward");
    island.seconds(0.1);
    island.asset<EventSO<int>>("OnShopAds")->Invoke(50);
    auto* sale = island.find<ShopUI>("shopOffer");
    ASSERT_TRUE(sale);
    EXPECT_TRUE(sale->object().activeSelf());
    const int before = island.coins();
    island.ready();
    sale->AddMoney();  // closed early: nothing
    island.seconds(4);
    EXPECT_EQ(island.coins(), before);
    island.ready();
    sale->AddMoney();
    island.seconds(4);
    EXPECT_EQ(island.coins(), before + 50);
    EXPECT_FALSE(sale->object().activeSelf());

    island.asset<EventSO<int>>("OnHarvestAds")->Invoke(30);
    auto* harvest = island.find<HarvestAdsOffer>("harvestBonus");
    ASSERT_TRUE(harvest);
    EXPECT_TRUE(harvest->object().activeSelf());
    island.ready();
    harvest->WatchVideo();
    island.seconds(4);
    EXPECT_EQ(island.coins(), before + 50);  // "closed" again: the script cycles
    // The offer is raised again before the second try. The fourth video pays its 30, so 50 + 30
    // makes 80 over the starting balance.
    island.asset<EventSO<int>>("OnHarvestAds")->Invoke(30);
    island.ready();
    harvest->WatchVideo();
    island.seconds(4);
    EXPECT_EQ(island.coins(), before + 80);
}

}  // namespace

#include "economy/warehouse.h"
#include "economy/warehouse_ui.h"

namespace {

TEST(RewardsContent, CollectAllEmptiesTheWarehousesForAWatchedVideo) {
    TempDir d;
    ShippedIsland island(d.path);
    island.seconds(0.1);
    auto* wh = island.find<Warehouse>("warehouse");
    auto* collect = island.find<ClearWarehouse>("collectAll");
    ASSERT_TRUE(wh && collect);
    wh->AddResources(7);
    auto* inv = island.asset<InventoryDataContext>("Inventory");
    // The count is of the warehouse's own resource, so the 7 stored must turn up here as before +
    // 7 while the storage drops to 0.
    const int before = inv->GetCount(wh->Resource());
    island.ready();
    collect->OnAddToInventory();
    island.seconds(4);
    EXPECT_EQ(inv->GetCount(wh->Resource()), before + 7);
    EXPECT_EQ(wh->StorageCapacity().first, 0);
}

}  // namespace
