/*
 * Runs the advert manager against a scripted SDK and checks that each request is answered once,
 * with the right result. Every test builds an AdsWorld from a script of outcomes, waits for a
 * video where it needs one, makes a request and then lets time pass, because answers arrive over
 * later frames. Results are read from the collected answers, the run counters and the order of log
 * lines. Further tests cover consent, pacing of interstitials, banner and native views, the house
 * advert card and the script parser.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ads/ads_fixture.h"
#include "platform/ui.h"

using namespace pa;
using test::AdsWorld;
using test::Answers;

namespace {

// Gives the position of the first log line containing the fragment, or npos if there is none.
// Comparing two positions tells which event was logged first.
size_t indexOf(const LogCapture& log, const std::string& fragment) {
    for (size_t i = 0; i < log.lines().size(); ++i)
        if (log.lines()[i].text.find(fragment) != std::string::npos) return i;
    return std::string::npos;
}

TEST(AdManager, EachOutcomeResolvesItsRequestExactlyOnce) {
    struct Case {
        const char* script;
        bool ready;
        // Whether a video can be shown and whether it pays are separate: "closed" and "fail" count
        // as a shown video but bring no reward.
        bool reward;
    };
    const Case cases[] = {
        {"reward", true, true},
        {"closed", true, false},     // closed early: resolved, no reward
        {"fail", true, false},
        {"both", true, true},        // reward and failure in one frame: the reward wins
        {"notready", false, false},  // cannot show: resolved with no reward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        LogCapture log;
        AdsWorld w(c.script);
        // Three seconds is the waiting limit; the "notready" script has to run into it and return
        // false.
        EXPECT_EQ(w.waitReady(3), c.ready);
        Answers a;
        w.manager->ShowRewardVideo(a.callback());
        w.seconds(6);
        ASSERT_EQ(a.got.size(), 1u);
        EXPECT_EQ(a.got[0], c.reward);
        EXPECT_EQ(AdSdkManager::RunCounts.rewards, c.reward ? 1 : 0);
        EXPECT_EQ(AdSdkManager::RunCounts.rewarded, c.ready ? 1 : 0);
    }
}

TEST(AdManager, RewardedEventsArriveFromTheSdkThreadInOrder) {
    LogCapture log;
    AdsWorld w("reward");
    ASSERT_TRUE(w.waitReady());
    Answers a;
    std::vector<std::string> plain;
    AdSdkManager::Reports.plainEvent = [&](const std::string& e) { plain.push_back(e); };
    AdInfo forwarded;
    AdSdkManager::Reports.impression = [&](AdFormat, const AdInfo& info) { forwarded = info; };
    w.manager->ShowRewardVideo(a.callback());
    w.seconds(4);
    ASSERT_EQ(a.got, std::vector<bool>{true});
    EXPECT_NE(w.sdk->handlerThread(), std::this_thread::get_id());
    // A default thread id means no thread at all, so the two checks together show that a handler
    // ran, and on a thread other than the test's.
    EXPECT_NE(w.sdk->handlerThread(), std::thread::id());
    const size_t load = indexOf(log, "Developer callback onRewardAdLoad :rv_main");
    const size_t start = indexOf(log, "Developer onRewardAdVideoStart------");
    const size_t reward = indexOf(log, "Developer callback onReward :rv_main");
    const size_t end = indexOf(log, "Developer onRewardAdVideoEnd------");
    const size_t close = indexOf(log, "Developer callback onRewardAdVideoClose :rv_main");
    // Testing only the last position is enough. npos is the largest value, so if an earlier line
    // were missing, the comparison with it on the left would fail.
    ASSERT_NE(close, std::string::npos);
    EXPECT_LT(load, start);
    EXPECT_LT(start, reward);
    EXPECT_LT(reward, end);
    EXPECT_LT(end, close);
    EXPECT_EQ(plain, (std::vector<std::string>{"video_start", "video_finish"}));
    // only the listed impression fields leave the game
    EXPECT_EQ(forwarded.count("placement"), 1u);
    EXPECT_EQ(forwarded.count("channel"), 0u);
}

TEST(AdManager, ASecondRequestWhileAVideoPlaysDoesNotTakeTheFirstOnesReward) {
    AdsWorld w("reward");
    ASSERT_TRUE(w.waitReady());
    Answers first, second;
    w.manager->ShowRewardVideo(first.callback());
    // Lets the first video get going, so the second request meets one that is already playing. It
    // is refused at its own expense, and the first still gets its reward.
    w.frames(2);
    w.manager->ShowRewardVideo(second.callback());
    w.seconds(4);
    EXPECT_EQ(first.got, std::vector<bool>{true});
    EXPECT_EQ(second.got, std::vector<bool>{false});
}

TEST(AdManager, AClosedVideoLeavesNothingForTheNextRequest) {
    // The script is used up one word per video: the first request is closed early, the second is
    // rewarded. The early close must not reach the second answer.
    AdsWorld w("closed,reward");
    ASSERT_TRUE(w.waitReady());
    Answers first, second;
    w.manager->ShowRewardVideo(first.callback());
    w.seconds(3);
    ASSERT_TRUE(w.waitReady());
    w.manager->ShowRewardVideo(second.callback());
    w.seconds(4);
    EXPECT_EQ(first.got, std::vector<bool>{false});
    EXPECT_EQ(second.got, std::vector<bool>{true});
}

TEST(AdManager, NoSdkStartsWithoutConsentAndARefusalIsFinal) {
    {
        // The second argument is the agreement stored at the start; 0 means the player has not
        // agreed yet.
        AdsWorld w("reward", 0);
        w.seconds(3);
        EXPECT_FALSE(w.sdk->initialised());
        Answers a;
        w.manager->ShowRewardVideo(a.callback());
        w.frames(2);
        EXPECT_EQ(a.got, std::vector<bool>{false});
        // agreeing later starts it
        w.prefs->setInt("agreements", 1);
        w.frames(1);
        EXPECT_TRUE(w.sdk->initialised());
    }
    {
        AdsWorld w("reward", 0);
        w.prefs->setInt("agreements", 1);
        // Both values are written before the test runs a frame. The explicit refusal outweighs the
        // agreement, so the SDK stays off.
        w.prefs->setInt("AgreePrivacy", 0);
        w.seconds(2);
        EXPECT_FALSE(w.sdk->initialised());
    }
}

TEST(AdManager, AdvertFreeGrantsRewardsWithoutAVideoAndSkipsInterstitials) {
    // With a script that never has a video ready, the reward below can only come from the
    // advert-free setting.
    AdsWorld w("notready", 1, false, true);
    Answers a;
    w.manager->ShowRewardVideo(a.callback());
    w.frames(1);
    EXPECT_EQ(a.got, std::vector<bool>{true});
    int done = 0;
    w.manager->ShowInterstitialVideo([&] { ++done; });
    w.seconds(3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(AdSdkManager::RunCounts.interstitials, 0);
}

TEST(AdManager, InterstitialWaitsForIdleTouchAndCallsBackOnce) {
    LogCapture log;
    AdsWorld w("reward");
    w.frames(1);  // the configuration resets on the first frame
    ADConfigData::Instance().AdData.InterGap = 10;
    ADConfigData::Instance().AdData.InterIsOn = false;  // no pacer: this test asks itself
    // Longer than the gap of 10 set above, so from here on only the touches hold the interstitial
    // back.
    w.seconds(11);
    int done = 0;
    w.manager->ShowInterstitialVideo([&] { ++done; });
    // a second request while one waits is over at once, without a second wait
    int second = 0;
    w.manager->ShowInterstitialVideo([&] { ++second; });
    EXPECT_EQ(second, 1);
    // the player keeps touching: nothing shows
    auto& in = w.engine->services().input;
    for (int i = 0; i < 240; ++i) {
        in.pointers = {Pointer{0, {10, 10}, true, i % 2 == 0, false}};
        w.frames(1);
    }
    in.pointers.clear();
    EXPECT_EQ(AdSdkManager::RunCounts.interstitials, 0);
    EXPECT_EQ(done, 0);
    w.seconds(6);
    EXPECT_EQ(AdSdkManager::RunCounts.interstitials, 1);
    EXPECT_EQ(done, 1);  // once, not at the request and again on shown and closed
    const size_t shown = indexOf(log, "Developer Interstitial onAdShown------");
    const size_t start = indexOf(log, "Developer Interstitial onAdVideoStart------");
    const size_t end = indexOf(log, "Developer Interstitial onAdVideoEnd------");
    const size_t closed = indexOf(log, "Developer Interstitial onAdClosed------");
    ASSERT_NE(closed, std::string::npos);
    EXPECT_LT(shown, start);
    EXPECT_LT(start, end);
    EXPECT_LT(end, closed);
}

TEST(AdManager, NoInterstitialSoonAfterAReward) {
    AdsWorld w("reward");
    w.frames(1);
    ADConfigData::Instance().AdData.InterGap = 10;
    ADConfigData::Instance().AdData.InterIsOn = false;
    ASSERT_TRUE(w.waitReady());
    // Uses up the gap counted from the start. The request further down then comes about four
    // seconds after the rewarded video was asked for, well within 10, so it is the reward that
    // blocks it.
    w.seconds(10);
    Answers a;
    w.manager->ShowRewardVideo(a.callback());
    w.seconds(4);
    ASSERT_EQ(a.got, std::vector<bool>{true});
    int done = 0;
    w.manager->ShowInterstitialVideo([&] { ++done; });
    w.seconds(3);
    // A skipped interstitial still calls back, so a caller waiting to go on is not left hanging.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(AdSdkManager::RunCounts.interstitials, 0);
}

TEST(AdManager, BannerOffByTheSettingShowsNothingAndNativeLayoutScales) {
    AdsWorld w("reward");
    w.seconds(2);
    EXPECT_TRUE(w.manager->HasBanner());
    w.manager->mHasBanner = false;  // as the remote setting leaves it
    w.manager->ShowBanner(true);
    EXPECT_FALSE(w.manager->IsBannerShown());
    w.manager->mHasBanner = true;
    w.manager->ShowBanner(true);
    EXPECT_TRUE(w.manager->IsBannerShown());
    // not ready: a load starts and nothing shows
    w.manager->ShowNative(true);
    EXPECT_FALSE(NativeAdController::Instance()->mNativeAdView);
    w.seconds(2);
    // The argument is not an on/off switch: with an advert loaded, false shows the view too.
    w.manager->ShowNative(false);
    EXPECT_TRUE(NativeAdController::Instance()->mNativeAdView);
    const AdViewRect r = NativeAdController::Layout(false, 720, 1280);
    // On a 720 wide screen, 60 on the left plus 600 leaves 60 on the right. The top at 894 plus
    // the height of 306 ends at 1200, which leaves 80 below.
    EXPECT_EQ(r.x, 60);
    EXPECT_EQ(r.width, 600);
    EXPECT_EQ(r.height, 306);
    EXPECT_EQ(r.y, 1280 - 386);
}

// The house advert of a window: a card with a countdown, closing early earns nothing.
TEST(AdManager, HouseAdvertPaysOnlyWhenWatchedToTheEnd) {
    for (bool early : {true, false}) {
        SCOPED_TRACE(early ? "closed early" : "watched");
        AdsWorld w("reward", 1, true);
        ASSERT_TRUE(w.waitReady());
        Answers a;
        w.manager->ShowRewardVideo(a.callback());
        w.frames(1);
        GameObject* card = w.engine->persistent().find("House Advert");
        ASSERT_TRUE(card);
        GameObject* countdown = card->findChild("Countdown");
        ASSERT_TRUE(countdown);
        EXPECT_EQ(countdown->get<Label>()->text, "Reward in 3");
        // The countdown starts at 3, so 3.2 seconds takes it past the end and one second does not.
        w.seconds(early ? 1 : 3.2);
        card->findChild("Close")->get<Button>()->click();
        w.frames(2);
        EXPECT_FALSE(w.sdk->houseShowing());
        EXPECT_EQ(a.got, std::vector<bool>{!early});
    }
}

// The card shrinks to a portrait screen's width instead of running off both sides.
TEST(AdManager, HouseAdvertCardFitsEveryScreenShape) {
    Answers a;  // outlives the world: the advert still open at teardown answers it
    AdsWorld w("reward", 1, true);
    ASSERT_TRUE(w.waitReady());
    w.manager->ShowRewardVideo(a.callback());
    w.frames(1);
    GameObject* card = w.engine->persistent().find("House Advert");
    ASSERT_TRUE(card);
    UiSystem ui(w.engine->services());
    for (glm::vec2 sz : {glm::vec2{1280, 720}, glm::vec2{800, 600}, glm::vec2{720, 1280}}) {
        SCOPED_TRACE(std::to_string(int(sz.x)) + "x" + std::to_string(int(sz.y)));
        auto& in = w.engine->services().input;
        in.screenSize = sz;
        // The scale follows the shorter side. 1280x720 and 720x1280 both give 0.667, but the
        // portrait screen is then only 1080 units wide where the landscape one has 1920, which is
        // where a card of fixed width would stick out.
        in.uiScale = std::min(sz.x, sz.y) / 1080.0f;
        std::vector<gfx::UiCmd> cmds;
        // Drawing is what lays the card out for the new size; the commands themselves are not
        // looked at.
        ui.draw({&w.engine->persistent()}, cmds);
        const glm::vec4 r = card->findChild("Card")->get<UiRect>()->rect();
        // The rectangle holds x, y, width and height. Half a pixel of slack allows for rounding.
        EXPECT_GE(r.x, -0.5f);
        EXPECT_GE(r.y, -0.5f);
        EXPECT_LE(r.x + r.z, sz.x + 0.5f);
        EXPECT_LE(r.y + r.w, sz.y + 0.5f);
    }
}

TEST(AdScript, WordsAndRandom) {
    std::vector<AdOutcome> s;
    EXPECT_TRUE(parseAdScript("reward,closed,fail,notready,both", s));
    EXPECT_EQ(s.size(), 5u);
    EXPECT_TRUE(parseAdScript("random", s));
    // "random" is accepted but names no fixed outcomes, so the list left by the previous call is
    // emptied.
    EXPECT_TRUE(s.empty());
    // One entry goes in first, so that the length can be checked after a script is turned down for
    // its unknown word.
    s = {AdOutcome::Fail};
    EXPECT_FALSE(parseAdScript("reward,maybe", s));
    EXPECT_EQ(s.size(), 1u);
    EXPECT_FALSE(parseAdScript("", s));
}

}  // namespace
