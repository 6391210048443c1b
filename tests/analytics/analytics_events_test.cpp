// The gameplay records as they are sent: names, field order and types, the heartbeat, the
// consent gate and the local event file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ads/ads_fixture.h"
#include "analytics/reports.h"
#include "analytics/tracked_events.h"
#include "analytics_fixture.h"
#include "platform/log.h"

namespace pa::test {
namespace {

using Consent = AnalyticsWorld::Consent;
using nlohmann::ordered_json;

// Counts go as integers, the heartbeat's time as a float, the rest as texts.
std::string kind(const ordered_json& j) {
    if (j.is_string()) return "text";
    if (j.is_number_float()) return "float";
    // This also holds for unsigned numbers. The parser stores a 3 read from the file as unsigned
    // while the table's literal 3 is signed, and both must come out as "count".
    if (j.is_number_integer()) return "count";
    return j.type_name();
}

// One row of the table: a factory that builds the filled event anew at each call, the name
// expected in the file, which may differ from the type's name, and the fields expected after the
// channel.
struct RecordCase {
    std::function<std::unique_ptr<TrackedEvent>()> make;
    std::string name;
    ordered_json fields;  // after "ABT", in order, with their types
};

// T is named by the caller and F is deduced. The fill is captured by value, so it outlives the
// table's construction, and it runs on the concrete T, where the fields can be reached, before the
// pointer is converted to the base.
template <class T, class F>
std::function<std::unique_ptr<TrackedEvent>()> rec(F fill) {
    return [fill] {
        auto e = std::make_unique<T>();
        fill(*e);
        return std::unique_ptr<TrackedEvent>(std::move(e));
    };
}

// A field that a row leaves unset is still expected in the file with its default:
// gt_ad_button_click never sets a type yet expects "rv", and gt_rawmaterial_cost expects
// rawmaterialcyleft 0. Whoever adds a field to a record must add it here in its place in the
// order.
std::vector<RecordCase> recordCases() {
    return {
        {rec<Login>([](Login&) {}), "Login", ordered_json::object()},
        {rec<Event_GameRunTime>([](auto& e) { e.time = 30; }), "Event_GameRunTime", {{"time", 30.0}}},
        {rec<gt_ad_button_click>([](auto& e) { e.ad_position = "rv_gift"; }), "gt_ad_button_click",
         {{"type", "rv"}, {"position", "rv_gift"}}},
        {rec<gt_ad_show_end>([](auto& e) { e.ad_type = "rv", e.ad_position = "p", e.result = "ok"; }), "gt_ad_show_end",
         {{"type", "rv"}, {"position", "p"}, {"result", "ok"}}},
        {rec<gt_game_getskin>([](auto& e) { e.skin_id = "unlock_skin_2"; }), "gt_game_getskin", {{"skin_id", "unlock_skin_2"}}},
        // the vehicle travels under the skin key
        {rec<gt_game_vehicle>([](auto& e) { e.vehicle_id = "unlock_vehicle_1"; }), "gt_game_vehicle",
         {{"skin_id", "unlock_vehicle_1"}}},
        {rec<gt_rawmaterial_get>([](auto& e) { e.rawmaterial_type = "wood", e.change_rawmaterial = 3, e.rawmaterialcyleft = 9, e.method = "tool"; }),
         "gt_rawmaterial_get", {{"rawmaterial_type", "wood"}, {"change_rawmaterial", 3}, {"rawmaterialcyleft", 9}, {"method", "tool"}}},
        {rec<gt_rawmaterial_cost>([](auto& e) { e.rawmaterial_type = "mine", e.change_rawmaterial = 4, e.method = "minemachine"; }),
         "gt_rawmaterial_cost", {{"rawmaterial_type", "mine"}, {"change_rawmaterial", 4}, {"rawmaterialcyleft", 0}, {"method", "minemachine"}}},
        {rec<gt_seeds_get>([](auto& e) { e.seeds_type = "seed_mine", e.change_seeds = 1, e.seeds_left = 5, e.method = "machine"; }),
         "gt_seeds_get", {{"seeds_type", "seed_mine"}, {"change_seeds", 1}, {"seeds_left", 5}, {"method", "machine"}}},
        {rec<gt_seeds_cost>([](auto& e) { e.seeds_type = "wheat", e.change_seeds = 6, e.seeds_left = 2, e.automation = "self_auto", e.method = "farm"; }),
         "gt_seeds_cost", {{"seeds_type", "wheat"}, {"change_seeds", 6}, {"seeds_left", 2}, {"auto", "self_auto"}, {"method", "farm"}}},
        {rec<gt_currency_get>([](auto& e) { e.currency_change = 40, e.currency_left = 140, e.method = "double_sell"; }),
         "gt_currency_get", {{"currency_change", 40}, {"currency_left", 140}, {"method", "double_sell"}}},
        {rec<gt_currency_cost>([](auto& e) { e.currency_change = 50, e.currency_left = 0, e.method = "ai_upgrade"; }),
         "gt_currency_cost", {{"currency_change", 50}, {"currency_left", 0}, {"method", "ai_upgrade"}}},
        // sent without the prefix; an empty name still goes
        {rec<gt_game_functionui>([](auto&) {}), "game_functionui", {{"function_click", ""}}},
        {rec<gt_ai_use>([](auto& e) { e.id = "Warehouse", e.ai_use_times = 2, e.ai_speed = 1; }), "gt_ai_use",
         {{"id", "Warehouse"}, {"ai_use_times", 2}, {"ai_speed", 1}}},
        {rec<gt_storage_use>([](auto& e) { e.storage_id = "W", e.storage_level = 1, e.storage_full_times = 3, e.storage_amount = 20; }),
         "gt_storage_use", {{"storage_id", "W"}, {"storage_level", 1}, {"storage_full_times", 3}, {"storage_amount", 20}}},
        {rec<gt_land_unlock>([](auto& e) { e.land_id = "land_2", e.land_type = "seed_land", e.land_sequence = 2, e.unlock_result = "fail"; }),
         "gt_land_unlock", {{"land_id", "land_2"}, {"land_type", "seed_land"}, {"land_sequence", 2}, {"unlock_result", "fail"}}},
    };
}

TEST(AnalyticsRecords, EachRecordIsSentUnderItsNameWithTheChannelFirstThenItsFieldsInOrder) {
    AnalyticsWorld w;
    w.frames(2);  // consent is there: the bootstrap starts
    for (const RecordCase& c : recordCases()) {
        // Counting the lines before and after catches both a dropped event and one written twice.
        // Comparing only the last line would miss the second.
        const size_t before = w.lines().size();
        AnalyticsSystem::Track(*c.make());
        auto all = w.lines();
        ASSERT_EQ(all.size(), before + 1) << c.name;
        const ordered_json& line = all.back();
        EXPECT_EQ(line["event"], c.name);
        // An ordered_json object keeps the order of insertion, so putting ABT in first and the
        // row's fields after it builds the exact order the file must show.
        ordered_json expected = {{"ABT", ""}};  // no channel reported yet
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it) expected[it.key()] = it.value();
        // The key lists are compared on their own so that a missing or misplaced field shows up as
        // a plain list of names.
        EXPECT_EQ(keysOf(line["fields"]), keysOf(expected)) << c.name;
        EXPECT_EQ(line["fields"], expected) << c.name;
        // JSON equality treats 30 and 30.0 as the same number, so the comparison above would
        // accept a time sent as an integer. Only the kind tells them apart.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(kind(line["fields"][it.key()]), kind(it.value())) << c.name << " " << it.key();
    }
}

TEST(AnalyticsRecords, TheChannelThePublisherReportsTravelsAsAbt) {
    AnalyticsWorld w;
    // The channel is set before the first tick, so it is already there when the publisher is asked
    // for it.
    w.publisher.channel = "list2-store";
    w.frames(3);  // start, load, the publisher's answer
    // Checked before anything is sent: if the channel never arrived, the test stops here and does
    // not blame the record.
    ASSERT_EQ(QarnAnalysis::ChannelName(), "list2-store");
    analytics::CurrencyGet(5, 10, "free_get");
    auto sent = w.design("gt_currency_get");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["fields"]["ABT"], "list2-store");
}

TEST(AnalyticsRecords, UnknownEmptyOrMismatchedIdsAreDroppedAndTheUnknownOneIsLogged) {
    AnalyticsWorld w;
    w.frames(2);
    LogCapture log;
    // A bare base event carries nothing but its id, and this id belongs to no record.
    TrackedEvent unknown("gt_sead_cost");  // a typo must not vanish silently
    AnalyticsSystem::Track(unknown);
    EXPECT_TRUE(log.contains("unknown event id \"gt_sead_cost\""));
    TrackedEvent empty("");
    AnalyticsSystem::Track(empty);
    Login wrongType;
    // The id is a known one but the object is still a Login. Reading it as the gt_ai_use record
    // would touch fields it does not have, so the type has to be checked along with the id.
    wrongType.eventId = "gt_ai_use";  // the id of another record: never read as one
    AnalyticsSystem::Track(wrongType);
    // One check covers all three calls. lines() also returns an empty list when the file was never
    // created.
    EXPECT_TRUE(w.lines().empty());
}

TEST(AnalyticsRecords, DebugLinesOfTheCatalogueComeWithTheirEvents) {
    AnalyticsWorld w;
    w.frames(2);
    LogCapture log;
    analytics::CurrencyCost(120, 30, "unlock_land_2");
    // The debug line does not follow the order of the arguments: 4, 2 is logged as "2, 4", and the
    // storage call below turns 1, 3, 20 into "1, 20, 3". Swapping either side alone breaks the
    // expected texts.
    analytics::AiUse("Warehouse", 4, 2);
    analytics::StorageUse("Warehouse", 1, 3, 20);
    gt_game_functionui ui;
    ui.function_click = "menu";
    AnalyticsSystem::Track(ui);
    EXPECT_TRUE(log.contains("CurrencyCost 120, 30, unlock_land_2"));
    EXPECT_TRUE(log.contains("ai_use Warehouse, 2, 4"));
    EXPECT_TRUE(log.contains("storage_use Warehouse, 1, 20, 3"));
    EXPECT_TRUE(log.contains("UI button Has been clicked menu"));
}

// In frames of 1/60 s: 29.9 s is 1794 frames, 6 short of the first beat at 1800, and 0.2 s more
// makes 1806. Another 29.5 s ends at 3576, still short of 3600, and the last 0.6 s reaches 3612.
// The margins leave room for rounding in the summed frame times.
TEST(AnalyticsHeartbeat, BeatsAt30And60SecondsEachReportingThirty) {
    AnalyticsWorld w;
    w.seconds(29.9);
    EXPECT_TRUE(w.design("Event_GameRunTime").empty());
    w.seconds(0.2);
    ASSERT_EQ(w.design("Event_GameRunTime").size(), 1u);
    w.seconds(29.5);
    EXPECT_EQ(w.design("Event_GameRunTime").size(), 1u);
    w.seconds(0.6);
    auto beats = w.design("Event_GameRunTime");
    ASSERT_EQ(beats.size(), 2u);
    // The second beat must again say 30 and not 60: each one reports the interval since the beat
    // before it.
    for (auto& b : beats) EXPECT_FLOAT_EQ(b["fields"]["time"].get<float>(), 30.0f) << "never the total run time";
}

TEST(AnalyticsBootstrap, PlainEventsAndLevelsAreLoggedAndSentWithTheValueJoined) {
    AnalyticsWorld w;
    w.frames(2);
    LogCapture log;
    w.bootstrap->LogEvent("a", "b");
    w.bootstrap->LogLevelStart("3");
    EXPECT_TRUE(log.contains("LogEvent:a:b"));
    EXPECT_TRUE(log.contains("LogLevelStart:3"));
    auto all = w.lines();
    ASSERT_EQ(all.size(), 2u);
    // Name and value leave as a single event name joined by a colon, the same form the log line
    // shows.
    EXPECT_EQ(all[0]["event"], "a:b");
    EXPECT_EQ(all[1]["kind"], "progression");
    EXPECT_EQ(all[1]["status"], "start");
}

// Refused or never asked: nothing reaches any SDK, whatever the game does; the log lines
// that are always written still are.
TEST(AnalyticsConsent, WithoutAgreementNoSdkReceivesAnything) {
    // The callback writes the case's answers into a store that starts without any.
    struct Case {
        const char* what;
        std::function<void(PrefsStore&)> prefs;
    };
    const Case cases[] = {
        {"nothing stored", [](PrefsStore&) {}},
        {"refused", [](PrefsStore& p) { StoreConsent(p, false); }},
        {"agreed, later refused on the notice", [](PrefsStore& p) {
             // The agreement stays in the store beside the refusal flag, so this row fails if the
             // gate looks only at the agreement.
             StoreConsent(p, true);
             p.setInt("DisagreePrivacy", 1);
         }},
        {"notice agreed, agreement screen never passed", [](PrefsStore& p) { p.setInt("AgreePrivacy", 1); }},
    };
    for (const Case& c : cases) {
        AnalyticsWorld w(Consent::None);
        // The store is filled after the world is built but before its first tick, so every frame
        // of the run sees the case's answer.
        c.prefs(*w.prefs);
        LogCapture log;
        w.seconds(61);  // two heartbeats' worth
        analytics::CurrencyGet(5, 10, "free_get");
        w.bootstrap->LogEvent("video_start");
        // An impression normally goes to two places, the event file and the publisher, so this one
        // call tests the gate in front of both.
        w.bootstrap->AdImpression("reward", {{"placement", "rv_main"}, {"revenue", "0.01"}});
        w.frames(2);
        EXPECT_FALSE(w.bootstrap->started()) << c.what;
        EXPECT_EQ(w.sink->recorded(), 0) << c.what;
        // The file must not even be created. An empty one would already mean that the sink had
        // been opened for writing.
        EXPECT_FALSE(std::filesystem::exists(w.file())) << c.what;
        EXPECT_TRUE(w.publisher.calls.empty()) << c.what << ": the publisher SDK never starts";
        EXPECT_TRUE(log.contains("LogEvent:video_start")) << c.what;
    }
}

TEST(AnalyticsConsent, AgreedEventsImpressionsAndRevenueAllGetThrough) {
    AnalyticsWorld w;
    w.frames(3);
    // The impression also goes to the publisher, which takes it only once its load is complete.
    // Without the three frames the track count below could not be relied on.
    ASSERT_TRUE(VeltoSdk::isInit());
    w.bootstrap->AdImpression("reward", {{"placement", "rv_main"}, {"revenue", "0.01"}});
    analytics::SeedsGet("seed_woods", 2, 7, "machine");
    auto all = w.lines();
    // Three frames are far from the first heartbeat at 30 seconds, so these two lines are the
    // impression and the seeds record, in the order of the calls.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["kind"], "revenue");
    EXPECT_EQ(all[0]["fields"]["placement"], "rv_main");
    EXPECT_EQ(keysOf(all[1]["fields"]), (std::vector<std::string>{"ABT", "seeds_type", "change_seeds", "seeds_left", "method"}));
    // Only the impression reaches the publisher, with "reward" turned into on_reward. The seeds
    // record is sent after it, and the last publisher call is still the impression, so gameplay
    // records stay in the local file.
    ASSERT_EQ(w.publisher.count("track"), 1);
    EXPECT_EQ(w.publisher.calls.back().value,
              R"({"eventName":"on_reward","callbackParameters":{"placement":"rv_main","revenue":"0.01"},"partnerMutableParameters":{}})");
    EXPECT_EQ(w.sink->recorded(), 2);
}

TEST(AnalyticsConsent, ARefusalMidRunStopsEverySenderAtOnce) {
    AnalyticsWorld w;
    w.frames(3);
    analytics::CurrencyGet(1, 1, "free_get");
    // No frame runs between this write and the calls below, so the gate has to read the new answer
    // at the moment of sending and not at the next tick.
    w.prefs->setInt("DisagreePrivacy", 1);
    // The publisher already has calls from its start, so the test compares counts and does not
    // expect an empty list.
    const size_t tracked = w.publisher.calls.size();
    analytics::CurrencyGet(1, 2, "free_get");
    w.bootstrap->AdImpression("inter", {{"placement", "inter_main"}});
    // The one record is the CurrencyGet sent before the refusal.
    EXPECT_EQ(w.sink->recorded(), 1);
    EXPECT_EQ(w.publisher.calls.size(), tracked);
}

TEST(AnalyticsBootstrap, PublisherValuesAreCheckedAndNeverWrittenToTheLog) {
    struct Case {
        PublisherSettings settings;
        bool starts;
    };
    // The first row is the accepted shape: an id of seven digits and a key of twelve letters or
    // digits. The last four rows each break it in a single point, so a failure names the rule that
    // was lost.
    const Case cases[] = {
        {{"1234567", "abcDEF123456"}, true},
        {{"", ""}, false},
        {{"123456", "abcDEF123456"}, false},    // six digits
        {{"12345a7", "abcDEF123456"}, false},   // a letter in the id
        {{"1234567", "abcDEF12345!"}, false},   // not a letter or digit
        {{"1234567", "abcDEF1234567"}, false},  // thirteen characters
    };
    for (const Case& c : cases) {
        // The capture is opened before the world and outlives it, so lines written while the world
        // is built or torn down are searched as well.
        LogCapture log;
        {
            AnalyticsWorld w(Consent::Agreed, 1u << 20, c.settings);
            w.frames(3);
            EXPECT_EQ(w.publisher.count("init"), c.starts ? 1 : 0) << c.settings.appId << " " << c.settings.appKey;
        }
        for (const LogLine& l : log.lines()) {
            for (const std::string& secret : {c.settings.appId, c.settings.appKey}) {
                // Searching for an empty text succeeds at position 0 of any line, so an empty
                // value would fail every line of the log.
                if (secret.empty()) continue;
                EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;
            }
        }
    }
}

// The names gt_currency_get, currency_change and currency_left alone take 43 characters a line, so
// 200 lines need over 8600 bytes and cannot fit in two files of 2048. Old lines must be lost,
// while recorded() still counts all 200.
TEST(AnalyticsSink, TheFileIsCappedAndRotatedAndKeepsWholeLines) {
    AnalyticsWorld w(Consent::Agreed, 2048);
    w.frames(2);
    for (int i = 0; i < 200; ++i) analytics::CurrencyGet(i, i, "sell");
    EXPECT_EQ(w.sink->recorded(), 200);
    ASSERT_TRUE(std::filesystem::exists(w.file()));
    ASSERT_TRUE(std::filesystem::exists(w.file().string() + ".1"));
    EXPECT_LE(std::filesystem::file_size(w.file()), 2048u);
    EXPECT_LE(std::filesystem::file_size(w.file().string() + ".1"), 2048u);
    // Only one older file is kept, so the space on disk stays within twice the cap however long
    // the game runs.
    EXPECT_FALSE(std::filesystem::exists(w.file().string() + ".2"));
    // The parser throws on a broken line, so a line cut in two by the rotation would fail the test
    // here.
    auto last = w.lines();  // every line still parses
    ASSERT_FALSE(last.empty());
    // The loop ends at i = 199, so the newest event must be in the current file and not in the
    // rotated one.
    EXPECT_EQ(last.back()["fields"]["currency_change"], 199);
}

TEST(AnalyticsSink, AnUnwritablePlaceIsLoggedOnceAndCountsNothing) {
    // Nothing can be created below /proc, not even by root, so opening the file fails wherever the
    // test runs on Linux.
    auto sink = makeJsonLinesAnalytics({"/proc/pa-no-such-place/analytics.jsonl", 4096});
    sink->init();
    // The capture starts after init(), so the single warning counted below comes from the two
    // events: the first one warns and the second stays silent.
    LogCapture log;
    sink->designEvent("Login", {}, false);
    sink->designEvent("Login", {}, false);
    EXPECT_EQ(sink->recorded(), 0);
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
}

}  // namespace
}  // namespace pa::test

namespace pa::test {
namespace {

// The advert SDK asks the same gate: a refusal stored beside an old agreement wins.
TEST(AnalyticsConsent, AdvertsStartOnlyOnTheSameAgreement) {
    // Unlike the cases above, each row also states whether the SDK starts, so a gate that refused
    // everyone would fail too.
    struct Case {
        const char* what;
        std::function<void(PrefsStore&)> prefs;
        bool starts;
    };
    const Case cases[] = {
        {"agreed", [](PrefsStore& p) { StoreConsent(p, true); }, true},
        {"agreement screen passed, notice refused later", [](PrefsStore& p) {
             // This key alone would count as an agreement, so it is the flag on the next line that
             // has to stop the adverts.
             p.setInt("agreements", 1);
             p.setInt("DisagreePrivacy", 1);
         }, false},
        {"refused", [](PrefsStore& p) { StoreConsent(p, false); }, false},
    };
    for (const Case& c : cases) {
        AdsWorld w("reward", 0);
        // The answers are stored before the first frame, since the start of the adverts is looked
        // for in the frames that follow.
        c.prefs(*w.prefs);
        w.frames(3);
        EXPECT_EQ(w.sdk->initialised(), c.starts) << c.what;
    }
}

}  // namespace
}  // namespace pa::test
