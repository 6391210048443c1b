// The publisher SDK facade: exact event JSON, the load one frame after Init, the answer of
// the publisher itself, and nothing lost or doubled on the way.
#include <gtest/gtest.h>

#include <vector>

#include "analytics/velto_sdk.h"
#include "platform/log.h"
#include "platform/services.h"

namespace pa::test {
namespace {

// One call of the completion callback, kept so that tests can count the answers as well as read
// them.
struct Answer {
    bool success;
    std::string error;
};

// The facade is static, so it is reset before and after each test. Otherwise a finished Init would
// make the next test's Init fail as a repeat.
struct Publisher : ::testing::Test {
    Services services;
    VeltoSdkEditor sdk;
    std::vector<Answer> answers;
    void SetUp() override {
        VeltoSdk::Reset();
        services.publisher = &sdk;
    }
    void TearDown() override { VeltoSdk::Reset(); }
    // The callback appends to this fixture's list, so a test sees every answer in order, including
    // one that comes twice.
    VeltoSdk::InitDelegate record() {
        return [this](bool ok, const std::string& e) { answers.push_back({ok, e}); };
    }
    // Time moves only through this call. The first frame after Init loads and calls the publisher,
    // and the second delivers its answer.
    void frame() { VeltoSdk::Update(services); }
};

TEST(PublisherEventJson, IsExactWithNullsEscapesAndOneRuleForRepeatedKeys) {
    struct Case {
        const char* what;
        TrackEvent event;
        const char* json;
    };
    TrackEvent empty("on_reward");
    TrackEvent withNull("on_inter");
    // A missing value must be written as a JSON null, not as an empty text and not by leaving the
    // key out.
    withNull.AddCallbackParameter("network", std::nullopt);
    withNull.AddPartnerParameter("p", "1");
    TrackEvent escaped("on_banner");
    escaped.AddCallbackParameter("q\"uote", "line\nbreak\t\\ \x01");
    TrackEvent repeated("on_native");
    repeated.AddCallbackParameter("a", "1");
    repeated.AddCallbackParameter("b", "2");
    repeated.AddCallbackParameter("a", "3");  // replaces in place: the first position holds
    const Case cases[] = {
        {"empty", empty, R"({"eventName":"on_reward","callbackParameters":{},"partnerMutableParameters":{}})"},
        {"null", withNull, R"({"eventName":"on_inter","callbackParameters":{"network":null},"partnerMutableParameters":{"p":"1"}})"},
        {"escaped", escaped,
         R"({"eventName":"on_banner","callbackParameters":{"q\"uote":"line\nbreak\t\\ \u0001"},"partnerMutableParameters":{}})"},
        {"repeated", repeated, R"({"eventName":"on_native","callbackParameters":{"a":"3","b":"2"},"partnerMutableParameters":{}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.event.ToJson(), c.json) << c.what;
}

TEST_F(Publisher, SuccessIsReportedOnlyWhenThePublisherAnswersAndOnlyOnce) {
    VeltoSdk::Init("1234567", "abcDEF123456", false, record());
    EXPECT_TRUE(answers.empty()) << "nothing before the load";
    frame();  // loads and calls the publisher
    EXPECT_EQ(sdk.count("init"), 1);
    EXPECT_TRUE(answers.empty()) << "a call made is not a success";
    EXPECT_FALSE(VeltoSdk::isInit());
    frame();  // the publisher's answer
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].success);
    EXPECT_TRUE(VeltoSdk::isInit());
    // An extra frame after the answer shows that the completion is not run again.
    frame();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(Publisher, APublisherThatRefusesIsReportedAsAFailureAndMayBeTriedAgain) {
    sdk.initSucceeds = false;
    sdk.initError = "bad key";
    VeltoSdk::Init("1234567", "abcDEF123456", false, record());
    frame();
    frame();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].success);
    EXPECT_EQ(answers[0].error, "bad key");
    EXPECT_FALSE(VeltoSdk::isInit());
    sdk.initSucceeds = true;
    // A failed start must leave the facade ready for a new Init, not stuck as loading or done. The
    // list is not cleared, so the second answer sits at index 1.
    VeltoSdk::Init("1234567", "abcDEF123456", false, record());
    frame();
    frame();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].success);
}

TEST_F(Publisher, RefusedInitsSayWhyAndLoadNothing) {
    // The before step brings the facade into the state that must refuse, and the Init under test
    // follows it.
    struct Case {
        const char* what;
        std::function<void()> before;
        std::string appId;
        const char* error;
    };
    const Case cases[] = {
        {"empty id", [] {}, "", "appId cannot be null or empty!"},
        {"after completion", [this] {
             // Two frames finish this first Init completely. Its own answer is then cleared away.
             VeltoSdk::Init("1234567", record());
             frame();
             frame();
             answers.clear();
         }, "1234567", "VeltoSDK is init"},
        {"while the first loads", [this] {
             // No frame follows, so the first Init is still waiting when the second one arrives.
             VeltoSdk::Init("1234567", record());
             answers.clear();
         }, "1234567", "VeltoSDK is loading"},
    };
    for (const Case& c : cases) {
        VeltoSdk::Reset();
        sdk.calls.clear();
        answers.clear();
        c.before();
        std::vector<Answer> mine;
        // The refusal comes inside the call itself: no frame runs before the answer is checked.
        VeltoSdk::Init(c.appId, [&](bool ok, const std::string& e) { mine.push_back({ok, e}); });
        ASSERT_EQ(mine.size(), 1u) << c.what;
        EXPECT_FALSE(mine[0].success) << c.what;
        EXPECT_EQ(mine[0].error, c.error) << c.what;
    }
}

TEST_F(Publisher, TwoInitsBeforeTheLoadKeepTheFirstCompletionAndRunItOnce) {
    int first = 0, second = 0;
    // The expected outcome adds 1 and the wrong one 100, so a total of 1 proves a single call with
    // the right result. Two calls would give 2, and a wrong result at least 100.
    VeltoSdk::Init("1234567", [&](bool ok, const std::string&) { first += ok ? 1 : 100; });
    VeltoSdk::Init("1234567", [&](bool ok, const std::string&) { second += ok ? 100 : 1; });
    // Two frames are enough for the load and the answer. The other two would show a completion
    // that runs again.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1) << "the second is refused at once";
    EXPECT_EQ(sdk.count("init"), 1);
}

TEST_F(Publisher, RealNameAskedInTheFrameOfInitIsMadeOnceLoaded) {
    VeltoSdk::Init("1234567", record());
    VeltoSdk::RealName();
    // The request is held and not passed on, since the publisher has not been loaded yet. After
    // the load it must go out once, neither lost nor repeated.
    EXPECT_EQ(sdk.count("realName"), 0);
    frame();
    frame();
    EXPECT_EQ(sdk.count("realName"), 1);
}

TEST_F(Publisher, EventsBeforeTheLoadAreQueuedInOrderAndBeforeInitAreDroppedWithALine) {
    LogCapture log;
    // Sent before any Init, so it is dropped for good. That is why the queue below holds 2 events
    // and not 3.
    VeltoSdk::OnReward({{"placement", "rv_main"}});
    EXPECT_TRUE(log.contains("VeltoSDK is not init; need call Init Function"));
    VeltoSdk::Init("1234567", record());
    VeltoSdk::OnInter({{"placement", "a"}});
    VeltoSdk::OnBanner({});
    EXPECT_EQ(VeltoSdk::queued(), 2u);
    frame();
    frame();
    std::vector<std::string> tracked;
    for (auto& c : sdk.calls)
        if (c.function == "track") tracked.push_back(c.value);
    // The two queued events arrive in the order they were sent, and the early reward event is not
    // among them.
    ASSERT_EQ(tracked.size(), 2u);
    EXPECT_NE(tracked[0].find("\"on_inter\""), std::string::npos);
    EXPECT_NE(tracked[1].find("\"on_banner\""), std::string::npos);
    EXPECT_EQ(VeltoSdk::queued(), 0u);
}

TEST_F(Publisher, TheDesktopVariantNeverLogsAnEventsContentsAndReportsItsChannel) {
    VeltoSdk::Init("1234567", "abcDEF123456", record());
    frame();
    frame();
    // The capture opens after the start, so the lines searched are those of the event call alone.
    LogCapture log;
    VeltoSdk::OnReward({{"placement", "secret-placement"}});
    for (const LogLine& l : log.lines()) {
        EXPECT_EQ(l.text.find("secret-placement"), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find("abcDEF123456"), std::string::npos) << l.text;
    }
    EXPECT_TRUE(log.contains("VeltoEditorGameObject TrackEvent call"));
    EXPECT_EQ(VeltoSdk::GetChannel(), "");
    // The channel is asked of the publisher at each call, so a change shows at once without a new
    // Init.
    sdk.channel = "list2";
    EXPECT_EQ(VeltoSdk::GetChannel(), "list2");
}

TEST_F(Publisher, WithoutAPublisherOnThePlatformInitFailsAndCallsAreHarmless) {
    services.publisher = nullptr;
    VeltoSdk::Init("1234567", record());
    // One frame is enough here: with no publisher to wait for, the failure is reported in the load
    // step itself.
    frame();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].success);
    EXPECT_EQ(VeltoSdk::GetChannel(), "");
    // There is nothing to compare: the call passes if it returns without a crash.
    VeltoSdk::RealName();
}

}  // namespace
}  // namespace pa::test
