/*
 * Feeds advert settings documents to the parser as strings, then fetches them over a local https
 * server, and checks which ones change the pacing. A fetch runs from ServerSwitch through the curl
 * client into the shared ADConfigData, from which UpdateInterShow takes its interval. That
 * singleton outlives each test, so tests that change it restore the defaults before they end. The
 * last test leaves the network out and counts the pacer's requests in simulated time.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "ads/server_switch.h"
#include "platform/engine.h"
#include "platform/log.h"

using namespace pa;

namespace {

// Numbers come both as strings and as plain JSON numbers, since both must parse. The two groups
// differ in interGap, 45 against 90, so the value read shows which group was chosen.
const char* kGood = R"({"list1":["store"],"list2":["beta"],
  "control1":{"adConfig":[{"name":"interGap","param":"45"},{"name":"interDelay","param":3.5},
                          {"name":"interIsOn","param":"1"},{"name":"HasBanner","param":"0"}]},
  "control2":{"adConfig":[{"name":"interGap","param":90}]}})";

TEST(RemoteAdConfig, GroupsTypesAndRanges) {
    struct Case {
        const char* name;
        const char* doc;
        const char* channel;
        bool applied;
        float gap;
        bool interOn;
    };
    // A refused row expects the default gap of 30, so a partly applied document would show. In the
    // malformed row the first entry is a valid 50 and the second lacks its param, yet the gap must
    // stay 30.
    const Case cases[] = {
        {"group 1 for an unlisted channel", kGood, "other", true, 45, true},
        {"empty channel: group 1", kGood, "", true, 45, true},
        {"listed in both: group 2", R"({"list1":["x"],"list2":["x"],"control2":{"adConfig":[{"name":"interGap","param":"60"}]}})",
         "x", true, 60, true},
        {"only group 2, channel not in it", R"({"list2":["beta"],"control2":{"adConfig":[{"name":"interGap","param":"60"}]}})",
         "store", false, 30, true},
        {"gap as a number", R"({"control1":{"adConfig":[{"name":"interGap","param":40}]}})", "", true, 40, true},
        {"gap of 0 is clamped", R"({"control1":{"adConfig":[{"name":"interGap","param":"0"}]}})", "", true, kMinInterGap, true},
        {"huge gap is clamped", R"({"control1":{"adConfig":[{"name":"interGap","param":1e9}]}})", "", true, kMaxInterGap, true},
        {"switch words other than 1 are off", R"({"control1":{"adConfig":[{"name":"interIsOn","param":"true"}]}})", "", true, 30,
         false},
        {"a comma decimal is refused", R"({"control1":{"adConfig":[{"name":"interGap","param":"30,5"}]}})", "", false, 30, true},
        {"malformed midway: nothing taken",
         R"({"control1":{"adConfig":[{"name":"interGap","param":"50"},{"name":"interDelay"}]}})", "", false, 30, true},
        {"a list that is not a list", R"({"list1":"store","control1":{"adConfig":[]}})", "store", false, 30, true},
        {"not JSON", "interGap=5", "", false, 30, true},
        {"not a number", R"({"control1":{"adConfig":[{"name":"interGap","param":"soon"}]}})", "", false, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh data for each row, so fields the document does not mention read as defaults.
        ADData d;
        std::string why;
        EXPECT_EQ(ParseAdConfig(c.doc, c.channel, d, &why), c.applied) << why;
        EXPECT_FLOAT_EQ(d.InterGap, c.gap);
        EXPECT_EQ(d.InterIsOn, c.interOn);
    }
}

TEST(RemoteAdConfig, DefaultsHoldFromConstructionAndResetKeepsTheChannel) {
    ADData fresh;
    EXPECT_FLOAT_EQ(fresh.InterGap, 30);
    EXPECT_FLOAT_EQ(fresh.InterDelay, 2);
    EXPECT_TRUE(fresh.InterIsOn);
    EXPECT_TRUE(fresh.HasBanner);
    ADConfigData& cfg = ADConfigData::Instance();
    EXPECT_EQ(&cfg, &ADConfigData::Instance());
    cfg.ChannelName = "store";
    cfg.AdData.InterGap = 5;
    cfg.AdData.Reset();
    EXPECT_FLOAT_EQ(cfg.AdData.InterGap, 30);
    EXPECT_EQ(cfg.ChannelName, "store");
    // Reset leaves the channel alone, so it is cleared by hand to keep it out of later tests.
    cfg.ChannelName.clear();
}

// A local https server with a certificate made for this run.
struct HttpsServer {
    std::filesystem::path dir;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;

    HttpsServer() {
        // The process id in the name keeps test processes running side by side out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("pa-https-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                                "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                                (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() +
                                "' >/dev/null 2>&1";
        // On failure server stays null and port stays 0, which the test asserts on before using
        // either.
        if (std::system(cmd.c_str()) != 0) return;
        server = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
        // The handler keeps its own copy of the body, because it runs later on a server thread.
        auto json = [](const std::string& body) {
            return [body](const httplib::Request&, httplib::Response& r) { r.set_content(body, "application/json"); };
        };
        server->Get("/good", json(kGood));
        server->Get("/malformed", json(R"({"control1":{"adConfig":[{"name":"interGap","param":"5)"));
        // The padding alone is 65536 bytes, four times the 16384 the test allows.
        server->Get("/oversized", json(std::string(R"({"pad":")") + std::string(64 * 1024, 'x') + R"("})"));
        server->Get("/wrongtype", json(R"({"control1":{"adConfig":{"name":"interGap","param":"5"}}})"));
        // Sleeps 1500 ms against a total timeout of 700 ms, then sends the good document, so
        // lateness is the one reason to refuse it.
        server->Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            r.set_content(kGood, "application/json");
        });
        server->Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        // Binding before the thread starts makes the port known here; listening blocks, so it gets
        // a thread of its own.
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttpsServer() {
        // Stopping makes the listen call return, so the join can finish. Both checks cover a
        // constructor that gave up early, and the directory goes last.
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        std::filesystem::remove_all(dir);
    }
    std::string url(const std::string& path, const char* scheme = "https") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
    }
};

TEST(RemoteAdConfig, OnlyTheGoodDocumentChangesThePacing) {
    HttpsServer https;
    ASSERT_TRUE(https.server && https.port > 0) << "openssl could not make a certificate";
    // Declared outside the loop so that it outlives every engine that borrows the raw pointer.
    auto web = makeCurlWebClient();
    struct Case {
        std::string url;
        bool applied;
    };
    const Case cases[] = {
        {https.url("/good"), true},
        {https.url("/malformed"), false},
        {https.url("/oversized"), false},
        {https.url("/wrongtype"), false},
        {https.url("/slow"), false},     // past the total timeout
        {https.url("/missing"), false},  // an error status
        {https.url("/good", "http"), false},  // not https
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A new capture for each row, so the error count below belongs to that row alone.
        LogCapture log;
        Engine engine{std::string{}};
        engine.services().web = web.get();
        GameObject* o = engine.persistent().createObject("Config");
        auto* sw = o->addComponent<ServerSwitch>();
        sw->url = c.url;
        // The certificate is self-signed, so it serves as its own authority.
        sw->limits.caFile = (https.dir / "cert.pem").string();
        sw->limits.totalTimeoutMs = 700;
        sw->limits.maxBytes = 16 * 1024;
        auto* pacer = o->addComponent<UpdateInterShow>();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The fetch takes real time while ticks are simulated, so the loop sleeps 2 ms a round and
        // gives up after 5 real seconds instead of hanging.
        do {
            engine.tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (!sw->finished() && std::chrono::steady_clock::now() < until);
        ASSERT_TRUE(sw->finished());
        // One more tick after the fetch ends, before the pacer's interval is read.
        engine.tick(1.0f / 60.0f);
        EXPECT_EQ(sw->applied(), c.applied);
        // The channel is empty, so the good document applies group 1: a gap of 45 and a delay of
        // 3.5. Refused ones leave 30 and 2.
        EXPECT_FLOAT_EQ(pacer->time, c.applied ? 45.0f : 30.0f);
        EXPECT_FLOAT_EQ(ADConfigData::Instance().AdData.InterDelay, c.applied ? 3.5f : 2.0f);
        if (!c.applied) {
            EXPECT_GE(log.count(LogLevel::Error), 1);
        }
        // Without this the 45 from the first row would carry over into the refused rows, which
        // expect 30.
        ADConfigData::Instance().AdData.Reset();
    }
}

TEST(RemoteAdConfig, ThePacerAsksAtTheIntervalAndSkipsWhilePaused) {
    Engine engine{std::string{}};
    GameObject* o = engine.persistent().createObject("Pacer");
    auto* pacer = o->addComponent<UpdateInterShow>();
    // Lets the pacer start under the default gap before the gap is shortened and the counter
    // zeroed.
    engine.tick(1.0f / 60.0f);
    ADConfigData::Instance().AdData.InterGap = 10;
    pacer->requests = 0;
    // 1500 frames are 25 seconds, which hold two full gaps of 10.
    for (int i = 0; i < 60 * 25; ++i) engine.tick(1.0f / 60.0f);
    EXPECT_EQ(pacer->requests, 2);
    engine.pause(true);
    // Twelve seconds are longer than a whole gap, so a pacer that kept counting while paused would
    // ask again.
    for (int i = 0; i < 60 * 12; ++i) engine.tick(1.0f / 60.0f);
    EXPECT_EQ(pacer->requests, 2);
    engine.pause(false);
    ADConfigData::Instance().AdData.InterIsOn = false;
    for (int i = 0; i < 60 * 25; ++i) engine.tick(1.0f / 60.0f);
    EXPECT_EQ(pacer->requests, 2);
    ADConfigData::Instance().AdData.Reset();
}

}  // namespace
