// The shipped game's analytics: which events a short autoplayed run sends, in what form,
// and that a refusal sends nothing at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "game/game.h"
#include "platform/analytics_sdk.h"
#include "platform/publisher_sdk.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace pa {
namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/pa-analytics-run-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

struct PlayedRun {
    ordered_json summary;
    std::vector<ordered_json> lines;
    std::vector<VeltoSdkEditor::Call> publisherCalls;
};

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
    {
        Game game(o);
        EXPECT_TRUE(game.start());
        for (int i = 0; i < int(seconds * 60); ++i) game.frame(1.0f / 60.0f);
        r.publisherCalls = static_cast<VeltoSdkEditor*>(game.services().publisher)->calls;
        game.quit();
        r.summary = ordered_json::parse(game.summary(0));
    }
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) r.lines.push_back(ordered_json::parse(line));
    return r;
}

struct PublisherEnv {
    PublisherEnv() {
        setenv("PA_PUBLISHER_APP_ID", "1234567", 1);
        setenv("PA_PUBLISHER_APP_KEY", "abcDEF123456", 1);
    }
    ~PublisherEnv() {
        unsetenv("PA_PUBLISHER_APP_ID");
        unsetenv("PA_PUBLISHER_APP_KEY");
    }
};

TEST(AnalyticsRun, AnAgreedRunSendsTheGameplayEventsWithTheChannelAndCountsThem) {
    TempDir d;
    PublisherEnv env;
    const PlayedRun r = play(d.path, "yes", 240);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.summary["analytics_events"].get<size_t>(), r.lines.size());
    EXPECT_EQ(r.lines.front()["event"], "Login") << "the pacer's first frame";
    std::set<std::string> seen;
    for (const auto& l : r.lines)
        if (l["kind"] == "design") {
            seen.insert(l["event"].get<std::string>());
            if (l["event"] == "gt_seeds_cost") {
                std::vector<std::string> keys;
                for (auto it = l["fields"].begin(); it != l["fields"].end(); ++it) keys.push_back(it.key());
                EXPECT_EQ(keys, (std::vector<std::string>{"ABT", "seeds_type", "change_seeds", "seeds_left", "auto", "method"}));
            }
            if (l["event"] == "Event_GameRunTime") {
                EXPECT_EQ(l["fields"]["ABT"], "list2-test");
            }
        }
    // the fields, the grove, the shop and the heartbeat all report in four minutes
    for (const char* e : {"gt_seeds_cost", "gt_rawmaterial_get", "gt_currency_get", "Event_GameRunTime"})
        EXPECT_TRUE(seen.count(e)) << e;
    int publisherInits = 0;
    for (const auto& c : r.publisherCalls) publisherInits += c.function == "init";
    EXPECT_EQ(publisherInits, 1);
}

TEST(AnalyticsRun, ARefusedRunWritesNoEventAndNeverStartsThePublisher) {
    TempDir d;
    PublisherEnv env;
    const PlayedRun r = play(d.path, "no", 120);
    EXPECT_EQ(r.summary["analytics_events"], 0);
    EXPECT_FALSE(fs::exists(d.path / "analytics.jsonl"));
    EXPECT_TRUE(r.publisherCalls.empty());
}

}  // namespace
}  // namespace pa
