// The shipped game's analytics: which events a short autoplayed run sends, in what form,
// and that a refusal sends nothing at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "ads/ad_config.h"
#include "analytics/qarn_analysis.h"
#include "game/game.h"
#include "skins/character_skin.h"
#include "platform/ui.h"
#include "platform/analytics_sdk.h"
#include "platform/log.h"
#include "platform/publisher_sdk.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace pa {
namespace {

using TempDir = pa::test::TempDir;

// What is left of a run once its game is gone: plain copies that a test can inspect freely.
struct PlayedRun {
    ordered_json summary;
    std::vector<ordered_json> lines;
    std::vector<VeltoSdkEditor::Call> publisherCalls;
};

// Plays a headless game for the given seconds of game time, as fast as frames can be computed, and
// reads back what it wrote. The fixed seed keeps the random choices the same from run to run.
PlayedRun play(const fs::path& dir, const std::string& consent, double seconds) {
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.seed = 3;
    o.dataDir = dir.string();
    o.consent = consent;
    o.channel = "list2-test";
    o.autosaveSeconds = 0;
    PlayedRun r;
    LogCapture quiet;
    {
        // The game lives in its own block so that it is destroyed, and its files are closed,
        // before the event file is read below.
        Game game(o);
        EXPECT_TRUE(game.start());
        // Fixed frames of a sixtieth of a second: 900 seconds make 54000 frames.
        for (int i = 0; i < int(seconds * 60); ++i) game.frame(1.0f / 60.0f);
        // Copied while the game still owns the publisher. The cast is unchecked and relies on a
        // headless game using the editor version of the SDK.
        r.publisherCalls = static_cast<VeltoSdkEditor*>(game.services().publisher)->calls;
        game.quit();
        // Taken after quit, so that events sent while quitting are in the count that is compared
        // with the file's lines.
        r.summary = ordered_json::parse(game.summary(0));
    }
    std::ifstream in(dir / "analytics.jsonl");
    // If the file was never created the stream fails at once and lines stays empty.
    for (std::string line; std::getline(in, line);) r.lines.push_back(ordered_json::parse(line));
    return r;
}

// Supplies the publisher's settings for one test and removes them afterwards. Declare it before
// the game starts, so that the variables are already set when the game looks for them.
struct PublisherEnv {
    PublisherEnv() {
        setenv("PA_PUBLISHER_APP_ID", "1234567", 1);
        setenv("PA_PUBLISHER_APP_KEY", "abcDEF123456", 1);
    }
    ~PublisherEnv() {
        unsetenv("PA_PUBLISHER_APP_ID");
        unsetenv("PA_PUBLISHER_APP_KEY");
        ADConfigData::Instance().ChannelName.clear();  // the channel outlives a game: not into the next test
    }
};

TEST(AnalyticsRun, AnAgreedRunSendsTheGameplayEventsWithTheChannelAndCountsThem) {
    TempDir d;
    PublisherEnv env;
    const PlayedRun r = play(d.path, "yes", 900);
    ASSERT_FALSE(r.lines.empty());
    // Every line of the file counts, not just the design events gathered below.
    EXPECT_EQ(r.summary["analytics_events"].get<size_t>(), r.lines.size());
    EXPECT_EQ(r.lines.front()["event"], "Login") << "the pacer's first frame";
    std::set<std::string> seen;
    for (const auto& l : r.lines)
        if (l["kind"] == "design") {
            seen.insert(l["event"].get<std::string>());
            if (l["event"] == "gt_seeds_cost") {
                std::vector<std::string> keys;
                for (auto it = l["fields"].begin(); it != l["fields"].end(); ++it) keys.push_back(it.key());
                // ordered_json keeps the fields in the order they were written, so this checks
                // their order as well as their names; the default json type would sort them by
                // key.
                EXPECT_EQ(keys, (std::vector<std::string>{"ABT", "seeds_type", "change_seeds", "seeds_left", "auto", "method"}));
            }
            if (l["event"] == "Event_GameRunTime") {
                EXPECT_EQ(l["fields"]["ABT"], "list2-test");
            }
        }
    // the fields, the grove, the shop, the warehouse and its worker, the heartbeat
    for (const char* e : {"gt_seeds_cost", "gt_rawmaterial_get", "gt_currency_get", "gt_currency_cost", "gt_ai_use",
                          "gt_storage_use", "gt_land_unlock", "Event_GameRunTime"})
        EXPECT_TRUE(seen.count(e)) << e;
    // Worker and storage ids share one set, as their prefixes keep them apart.
    std::set<std::string> ids;
    for (const auto& l : r.lines) {
        if (!l.contains("event")) continue;  // revenue lines have none; a const lookup of a missing key is undefined
        if (l["event"] == "gt_ai_use") ids.insert(l["fields"]["id"].get<std::string>());
        if (l["event"] == "gt_storage_use") ids.insert(l["fields"]["storage_id"].get<std::string>());
        if (l["event"] == "gt_currency_get") {
            // The balance is taken after the gain, so it cannot be smaller than the gain unless it
            // was negative before: 30 coins plus 5 leave 35, which is at least 5.
            EXPECT_GE(l["fields"]["currency_left"].get<int>(), l["fields"]["currency_change"].get<int>()) << l.dump();
        }
    }
    EXPECT_TRUE(ids.count("AI_0") && ids.count("Storage_0")) << "named after the island the warehouse stands on";
    int publisherInits = 0;
    // Each comparison adds 0 or 1, so this counts the init calls; a second one would fail the test
    // too.
    for (const auto& c : r.publisherCalls) publisherInits += c.function == "init";
    EXPECT_EQ(publisherInits, 1);
}

TEST(AnalyticsRun, ARefusedRunWritesNoEventAndNeverStartsThePublisher) {
    TempDir d;
    // The publisher's settings are present here as well, so an empty call list comes from the
    // refusal and not from missing settings.
    PublisherEnv env;
    const PlayedRun r = play(d.path, "no", 120);
    EXPECT_EQ(r.summary["analytics_events"], 0);
    EXPECT_FALSE(fs::exists(d.path / "analytics.jsonl"));
    EXPECT_TRUE(r.publisherCalls.empty());
}

// Drives the game itself instead of using play, because it has to press buttons in the live scene.
TEST(AnalyticsRun, TheChannelReachesTheAdvertSettingsAndScreenButtonsReportTheirClicks) {
    TempDir d;
    PublisherEnv env;
    GameOptions o;
    o.headless = true;
    o.dataDir = d.path.string();
    o.consent = "yes";
    o.channel = "list2-test";
    o.autosaveSeconds = 0;
    LogCapture quiet;
    Game game(o);
    ASSERT_TRUE(game.start());
    for (int i = 0; i < 3; ++i) game.frame(1.0f / 60.0f);
    EXPECT_EQ(QarnAnalysis::ChannelName(), "list2-test");
    EXPECT_EQ(ADConfigData::Instance().ChannelName, "list2-test");
    for (const char* id : {"menuButton", "badgesButton"}) {
        GameObject* b = game.engine().activeScene()->findByContentId(id);
        ASSERT_TRUE(b && b->get<Button>()) << id;
        b->get<Button>()->click();
    }
    GameObject* privacy = game.engine().activeScene()->findByContentId("menuPrivacy");
    ASSERT_TRUE(privacy && privacy->get<Button>());
    privacy->get<Button>()->click();  // a plain event named by the designer
    // what the skin and vehicle panels raise when adverts unlock one
    SkinAnalytics::skinUnlocked().Invoke("unlock_skin_2");
    // Raised directly on the shared events, so no panel has to be opened and no advert watched.
    SkinAnalytics::vehicleUnlocked().Invoke("unlock_vehicle_1");
    // The game object is still alive while the file is read below, so quit must come first to get
    // the events written out.
    game.quit();
    std::vector<std::string> clicks, unlocks;
    std::ifstream in(d.path / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto l = ordered_json::parse(line);
        // This l is not const, so looking up a missing "event" adds a null that equals none of the
        // names; lines without an event simply fall through.
        if (l["event"] == "game_functionui") clicks.push_back(l["fields"]["function_click"]);
        if (l["event"] == "menu_privacy") clicks.push_back("menu_privacy");
        if (l["event"] == "gt_game_getskin" || l["event"] == "gt_game_vehicle")
            unlocks.push_back(l["event"].get<std::string>() + " " + l["fields"]["skin_id"].get<std::string>());
    }
    // The lists follow the order in the file, so this also fails on a click reported twice or out
    // of turn.
    EXPECT_EQ(clicks, (std::vector<std::string>{"menu", "badges", "menu_privacy"}));
    EXPECT_EQ(unlocks, (std::vector<std::string>{"gt_game_getskin unlock_skin_2", "gt_game_vehicle unlock_vehicle_1"}));
}

}  // namespace
}  // namespace pa
