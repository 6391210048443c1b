// The game binary end to end, headless: summary line, restore on the next run,
// determinism, and nothing lost when killed right after a pause.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/fields.h"
#include "support/game_binary.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string run(const std::string& args) { return pa::test::runGame(args); }
using pa::test::lastJsonLine;
using TempDir = pa::test::TempDir;

}  // namespace

TEST(EndToEnd, HeadlessRunPrintsSummaryAndTheNextRunRestoresTheInventory) {
    TempDir dir;
    json first = lastJsonLine(run("--headless --seconds 120 --autoplay --data-dir " + dir.path.string()));
    ASSERT_TRUE(first.is_object()) << first;
    for (const char* key : {"seconds", "frames", "wall_ms", "inventory"}) EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_NEAR(first["seconds"].get<double>(), 120.0, 0.05);

    // no autoplay: nothing changes in one second, so the inventory is what the first run saved
    // (stepped 60 times a second, twice the headless default)
    json second = lastJsonLine(run("--headless --seconds 1 --step 60 --data-dir " + dir.path.string()));
    ASSERT_TRUE(second.is_object());
    EXPECT_EQ(second["inventory"], first["inventory"]);
    EXPECT_EQ(second["frames"], 60);
}

TEST(EndToEnd, SameSeedSameRun) {
    TempDir a, b;
    json x = lastJsonLine(run("--headless --seconds 90 --autoplay --seed 7 --data-dir " + a.path.string()));
    json y = lastJsonLine(run("--headless --seconds 90 --autoplay --seed 7 --data-dir " + b.path.string()));
    ASSERT_TRUE(x.is_object() && y.is_object());
    x.erase("wall_ms");
    y.erase("wall_ms");
    EXPECT_EQ(x, y);
}

TEST(EndToEnd, KilledRightAfterAPauseLosesNothingThePauseWrote) {
    TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(PA_BINARY_PATH, PA_BINARY_PATH, "--quiet", "--headless", "--seconds", "100000", "--autoplay", "--autosave",
              "0", "--data-dir", dir.path.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGUSR1);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    json paused = pa::parseJson(line, false);
    ASSERT_TRUE(paused.is_object() && paused.contains("paused")) << line;

    json dump = lastJsonLine(run("--dump-prefs --data-dir " + dir.path.string()));
    ASSERT_TRUE(dump.is_object());
    ASSERT_TRUE(dump.contains("Inventory")) << dump;
    json saved = pa::parseJson(dump["Inventory"].get<std::string>(), false);
    ASSERT_TRUE(saved.is_object());
    json counts = json::object();
    for (auto& item : saved["items"]) counts[item["Type"].get<std::string>()] = item["Count"];
    for (auto& [type, count] : paused["paused"]["inventory"].items()) EXPECT_EQ(counts[type], count) << type;
}

TEST(EndToEnd, DumpPrefsOfAFreshDirectoryIsAnEmptyObject) {
    TempDir dir;
    json dump = lastJsonLine(run("--dump-prefs --data-dir " + (dir.path / "fresh").string()));
    EXPECT_EQ(dump, json::object());
}

TEST(EndToEnd, FifteenMinutesOfAutoplayBuyAnUpgradeAndHireAWorkerAndTheNextRunContinues) {
    TempDir dir;
    json first = lastJsonLine(run("--headless --seconds 900 --autoplay --data-dir " + dir.path.string()));
    ASSERT_TRUE(first.is_object());
    EXPECT_GT(first["coins_earned"].get<int64_t>(), 0);
    EXPECT_FALSE(first["upgrades"].empty()) << first;
    EXPECT_GE(first["workers"].get<int>(), 1) << first;

    json second = lastJsonLine(run("--headless --seconds 1 --data-dir " + dir.path.string()));
    ASSERT_TRUE(second.is_object());
    EXPECT_EQ(second["inventory"], first["inventory"]);
    EXPECT_EQ(second["upgrades"], first["upgrades"]);
    EXPECT_EQ(second["workers"], first["workers"]);
}

TEST(EndToEnd, AutosaveKeepsProgressWhenTheGameIsKilledWithoutPausing) {
    TempDir dir;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // a long run at 1,000x and more: a 30 s autosave fires many times a wall second
        execl(PA_BINARY_PATH, PA_BINARY_PATH, "--headless", "--seconds", "100000", "--autoplay", "--data-dir",
              dir.path.c_str(), (char*)nullptr);
        _exit(127);
    }
    // the starting stock alone proves nothing: something played must have been written
    const std::map<std::string, int64_t> start = {{"Coin", 0}, {"Seed/Wheat", 30}, {"Seed/Carrot", 30}};
    auto playedIn = [&](const json& dump) {
        if (!dump.is_object() || !dump.contains("Inventory")) return false;
        json saved = pa::parseJson(dump["Inventory"].get<std::string>(), false);
        if (!saved.is_object()) return false;
        bool played = false;
        for (auto& item : saved["items"]) {
            auto it = start.find(item["Type"].get<std::string>());
            played |= item["Count"].get<int64_t>() != (it == start.end() ? 0 : it->second);
        }
        return played;
    };
    // kill it as soon as an autosave holds play, however slow this machine is today
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline &&
           !playedIn(lastJsonLine(run("--dump-prefs --data-dir " + dir.path.string()))))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    json dump = lastJsonLine(run("--dump-prefs --data-dir " + dir.path.string()));
    ASSERT_TRUE(dump.is_object());
    ASSERT_TRUE(dump.contains("Inventory")) << "nothing was saved before the kill";
    const bool played = playedIn(dump);
    EXPECT_TRUE(played) << dump["Inventory"];
}

// Play, save, start again from the store, save again: every stored text is the same, so
// nothing is forgotten or reset by a restart. Each field keeps one record of its own.
TEST(EndToEnd, ARestartForgetsNothingTheStoreHeld) {
    TempDir dir;
    const std::string at = " --data-dir " + dir.path.string();
    run("--headless --seconds 600 --autoplay" + at);
    json before = lastJsonLine(run("--dump-prefs" + at));
    ASSERT_TRUE(before.is_object());
    for (const char* field : {"Wheat Field", "Carrot Field"}) {
        ASSERT_TRUE(before.contains(field)) << field << " has no record";
        json record = pa::parseJson(before[field].get<std::string>(), false);
        ASSERT_TRUE(record.is_object()) << before[field];
        EXPECT_EQ(record["areaStates"].size(), 6u) << field;
        for (const char* key : {"currentActivity", "upgradesCount", "slicesInventory", "upgradePrice"})
            EXPECT_TRUE(record.contains(key)) << field << " " << key;
    }
    run("--headless --seconds 0.05" + at);
    json after = lastJsonLine(run("--dump-prefs" + at));
    ASSERT_TRUE(after.is_object());
    for (auto& [key, text] : before.items()) {
        if (key == "AwayEarnings") {  // the wall clock of the save moves on; the measured rates stay
            json a = pa::parseJson(after[key].get<std::string>(), false);
            json b = pa::parseJson(text.get<std::string>(), false);
            EXPECT_EQ(a["rates"], b["rates"]) << key;
            continue;
        }
        if (key == "Milestones") {  // the play time goes on; what was reached stays
            json a = pa::parseJson(after[key].get<std::string>(), false);
            json b = pa::parseJson(text.get<std::string>(), false);
            EXPECT_EQ(a["at"], b["at"]) << key;
            EXPECT_NEAR(a["played"].get<double>(), b["played"].get<double>() + 0.05, 0.02) << key;
            continue;
        }
        EXPECT_EQ(after[key], text) << key;
    }
    EXPECT_EQ(after.size(), before.size());
}

TEST(EndToEnd, BrokenContentLeavesTheStoredProgressUntouched) {
    TempDir dir, content;
    run("--headless --seconds 120 --autoplay --data-dir " + dir.path.string());
    std::string before = run("--dump-prefs --data-dir " + dir.path.string());
    fs::copy(PA_CONTENT_DIR, content.path / "c", fs::copy_options::recursive);
    {
        FILE* f = fopen((content.path / "c" / "assets" / "core.json").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("{ this is not json", f);
        fclose(f);
    }
    std::string cmd = std::string(PA_BINARY_PATH) + " --headless --seconds 5 --content-dir " +
                      (content.path / "c").string() + " --data-dir " + dir.path.string() + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int rc = pclose(p);
    EXPECT_NE(WEXITSTATUS(rc), 0);
    EXPECT_NE(out.find("content error"), std::string::npos) << out;
    EXPECT_EQ(run("--dump-prefs --data-dir " + dir.path.string()), before);
}

TEST(EndToEnd, TwoHoursOfAutoplayFromAFreshStoreEarnBadgesAndOpenTheSecondIsland) {
    TempDir dir;
    json fresh = lastJsonLine(run("--headless --seconds 1 --data-dir " + dir.path.string()));
    ASSERT_TRUE(fresh.is_object());
    EXPECT_EQ(fresh["islands"], 1);
    EXPECT_EQ(fresh["badges"], 0);

    json played = lastJsonLine(run("--headless --seconds 7200 --autoplay --data-dir " + dir.path.string()));
    ASSERT_TRUE(played.is_object());
    EXPECT_GE(played["badges"].get<int>(), 1) << played;
    EXPECT_GE(played["islands"].get<int>(), 2) << played;

    json next = lastJsonLine(run("--headless --seconds 1 --data-dir " + dir.path.string()));
    ASSERT_TRUE(next.is_object());
    EXPECT_EQ(next["islands"], played["islands"]) << "paid islands come back at the next start";
    EXPECT_EQ(next["badges"], played["badges"]);
    EXPECT_EQ(next["inventory"], played["inventory"]);
}

// An hour of play with the scripted advert SDK: the player takes the offers it sees, and
// their bonuses show in what it earns.
TEST(EndToEnd, AnHourOfAutoplayWatchesRewardedAdvertsAndEarnsTheirBonuses) {
    TempDir with, without;
    json ads = lastJsonLine(run("--headless --seconds 3600 --autoplay --seed 5 --consent yes --ads random --data-dir " +
                                with.path.string()));
    json none = lastJsonLine(run("--headless --seconds 3600 --autoplay --seed 5 --consent no --data-dir " +
                                 without.path.string()));
    ASSERT_TRUE(ads.is_object() && none.is_object());
    ASSERT_TRUE(ads.contains("ads")) << ads;
    const json& a = ads["ads"];
    EXPECT_GE(a["rewarded"].get<int>(), 10) << ads;
    EXPECT_GE(a["rewards"].get<int>(), 5) << ads;
    EXPECT_LE(a["rewards"].get<int>(), a["rewarded"].get<int>());
    EXPECT_GE(a["interstitials"].get<int>(), 1) << ads;
    // a refusal means no advert at all
    EXPECT_EQ(none["ads"], json({{"rewarded", 0}, {"rewards", 0}, {"interstitials", 0}})) << none;
    EXPECT_GT(ads["coins_earned"].get<int>(), none["coins_earned"].get<int>());
}

// Every advert paid: the player hires every kind of worker on the way, farmhands at the
// warehouses and, for an advert each, the chopper, the miner and the wizard.
TEST(EndToEnd, WithEveryAdvertPaidTheAutoplayHiresEveryKindOfWorker) {
    TempDir dir;
    std::string cmd = std::string(PA_BINARY_PATH) +
                      " --headless --seconds 2400 --autoplay --seed 1 --consent yes --ads reward --data-dir " +
                      dir.path.string() + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    const size_t at = out.rfind("{\"seconds\"");
    ASSERT_NE(at, std::string::npos) << "no summary line";
    json played = pa::parseJson(out.substr(at, out.find('\n', at) - at), false);
    ASSERT_TRUE(played.is_object());
    // the wheat and the carrot warehouses' farmhands at least; the timed ones count while they work
    const json& kinds = played["worker_kinds"];
    EXPECT_GE(kinds["farmhands"].get<int>(), 2) << played;
    EXPECT_EQ(played["workers"].get<int>(), kinds["farmhands"].get<int>() + kinds["choppers"].get<int>() +
                                                kinds["wizards"].get<int>())
        << "every kind counts: " << played;
    for (const char* worker : {"Timber Chopper", "Stone Chopper", "Wizard"})
        EXPECT_NE(out.find(std::string("autoplay: ") + worker + " works until"), std::string::npos) << worker;
}

// Four hours from a fresh store: the player loads the saw on Timber Isle and the grinder on
// Stone Isle, and reaches Frost Isle, whose ice field and magic circle pay; all of it shows
// among the goods produced (one run for all: each hour of autoplay costs CI time).
TEST(EndToEnd, FourHoursOfAutoplayProcessWoodAndStoneAndGatherIceAndFairyMushrooms) {
    TempDir dir;
    json played = lastJsonLine(run("--headless --seconds 14400 --autoplay --data-dir " + dir.path.string()));
    ASSERT_TRUE(played.is_object());
    EXPECT_EQ(played["islands"], 5) << played;
    const json& made = played["produced"];
    for (const char* r : {"Seed/Wood", "Rock/Mushroom", "Bamboo", "Ice/Mushroom", "Magic/Mushroom"})
        EXPECT_GT(made.value(r, 0), 0) << r << " in " << played;
    EXPECT_FALSE(made.contains("Seed/Carrot") || made.contains("Seed/Wheat")) << "seeds bought are not produced";
}

// Three hours, a restart, three more reach what six hours in one go reach: every island, the
// tool levels and every farmhand; and the restart keeps every coin and good the first run held.
TEST(EndToEnd, SixHoursInTwoRunsReachWhatSixHoursInOneReach) {
    TempDir dir;
    const std::string split = (dir.path / "split").string(), whole = (dir.path / "whole").string();
    json unbroken;
    std::thread one([&] { unbroken = lastJsonLine(run("--headless --seconds 21600 --autoplay --data-dir " + whole)); });
    json first = lastJsonLine(run("--headless --seconds 10800 --autoplay --data-dir " + split));
    json stored = lastJsonLine(run("--dump-prefs --data-dir " + split));
    json second = lastJsonLine(run("--headless --seconds 10800 --autoplay --data-dir " + split));
    one.join();
    ASSERT_TRUE(first.is_object() && second.is_object() && unbroken.is_object());
    ASSERT_TRUE(stored.contains("Inventory")) << stored;
    json kept = json::object();
    const pa::Json record = pa::parseJson(stored["Inventory"].get<std::string>(), false);
    ASSERT_TRUE(record.contains("items")) << stored["Inventory"];
    for (const auto& item : record["items"])
        if (item["Count"].get<int64_t>() != 0) kept[item["Type"].get<std::string>()] = item["Count"].get<int64_t>();
    for (auto& [good, count] : first["inventory"].items()) {
        if (count.get<int64_t>() != 0) {
            EXPECT_EQ(kept.value(good, json()), count) << good << " at the restart";
        }
    }

    EXPECT_EQ(second["islands"], unbroken["islands"]);
    EXPECT_EQ(unbroken["islands"], 5);
    EXPECT_EQ(second["upgrades"], unbroken["upgrades"]);
    EXPECT_EQ(second["worker_kinds"]["farmhands"], unbroken["worker_kinds"]["farmhands"]);
    EXPECT_EQ(unbroken["worker_kinds"]["farmhands"], 5) << "one at each warehouse: " << unbroken;
    EXPECT_EQ(second["tutorial"], "done");
}
