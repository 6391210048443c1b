/*
 * Builds a small running game around the analytics bootstrap and reads back what it wrote. The
 * constructor clears the static SDK state, stores the consent, then gives the engine the prefs,
 * the file sink and the publisher before the bootstrap component is added. Tests move time with
 * frames() or seconds(), send events, and read the file again through lines() or design(). The
 * engine's services hold plain pointers to objects owned here, so the engine has to go first at
 * the end.
 */
#pragma once
// An engine whose persistent scene holds the analytics bootstrap, over the local event file
// and the recording publisher stand-in, with a chosen consent.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "analytics/analytics_system.h"
#include "analytics/consent.h"
#include "analytics/qarn_analysis.h"
#include "analytics/velto_sdk.h"
#include "platform/analytics_sdk.h"
#include "platform/engine.h"
#include "platform/publisher_sdk.h"

namespace pa::test {

struct AnalyticsWorld {
    enum class Consent { None, Agreed, Refused };
    std::filesystem::path dir;
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    std::unique_ptr<AnalyticsSdk> sink;
    VeltoSdkEditor publisher;
    std::unique_ptr<Engine> engine;
    QarnAnalysis* bootstrap = nullptr;

    explicit AnalyticsWorld(Consent consent = Consent::Agreed, uint64_t maxBytes = 1u << 20,
                            PublisherSettings settings = {"1234567", "abcDEF123456"}) {
        // The process id keeps parallel test runs apart and the counter keeps worlds within one
        // run apart, so no two share an event file.
        static int n = 0;
        dir = std::filesystem::temp_directory_path() /
              ("pa-analytics-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(dir);
        VeltoSdk::Reset();
        QarnAnalysis::Settings = settings;
        // None leaves the store untouched, as for a player who was never asked, while Refused
        // writes an actual refusal.
        if (consent != Consent::None) StoreConsent(*prefs, consent == Consent::Agreed);
        sink = makeJsonLinesAnalytics({file().string(), maxBytes});
        engine = std::make_unique<Engine>(std::string{});
        Services& s = engine->services();
        s.prefs = prefs.get();
        s.analytics = sink.get();
        s.publisher = &publisher;
        bootstrap = engine->persistent().createObject("Analytics")->addComponent<QarnAnalysis>();
    }
    ~AnalyticsWorld() {
        // Goes before the directory is removed and the sink is destroyed, because the engine still
        // points to the sink, the prefs and the publisher.
        engine.reset();
        VeltoSdk::Reset();
        QarnAnalysis::Settings = {};
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path file() const { return dir / "analytics.jsonl"; }
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine->tick(1.0f / 60.0f);
    }
    // Rounds to the nearest frame: 0.2 s gives 12. Plain truncation could lose a frame when the
    // product falls just below a whole number.
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    // Every line of the event file, parsed in order.
    std::vector<nlohmann::ordered_json> lines() const {
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(file());
        // A file that does not exist gives no lines and no error, so tests can ask before anything
        // was sent.
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    std::vector<nlohmann::ordered_json> design(const std::string& name) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& l : lines())
            if (l["kind"] == "design" && l["event"] == name) out.push_back(l);
        return out;
    }
};

inline std::vector<std::string> keysOf(const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
}

}  // namespace pa::test
