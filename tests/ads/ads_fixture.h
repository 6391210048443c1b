#pragma once
// An engine with the advert manager in its persistent scene over the local SDK.
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_config.h"
#include "ads/ad_sdk_manager.h"
#include "platform/ad_sdk_local.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace pa::test {

struct AdsWorld {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    std::unique_ptr<LocalAdSdk> sdk;
    std::unique_ptr<Engine> engine;
    AdSettings* settings = nullptr;
    AdSdkManager* manager = nullptr;

    // script: "reward,closed,..."; consent: the stored answer (1 agreed, 0 none).
    explicit AdsWorld(const std::string& script, int consent = 1, bool house = false, bool noAds = false) {
        ADConfigData::Instance().AdData.Reset();
        engine = std::make_unique<Engine>(std::string{});
        Services& s = engine->services();
        s.prefs = prefs.get();
        if (consent) prefs->setInt("agreements", 1);
        LocalAdSdkConfig c;
        parseAdScript(script, c.script);
        c.mode = house ? LocalAdSdkConfig::Mode::House : LocalAdSdkConfig::Mode::Scripted;
        c.houseScene = &engine->persistent();
        c.houseSeconds = 3;
        c.cards = {{"Golden tools!", "A wider circle for three minutes.", "Sickle", {1, 0.8f, 0.3f, 1}}};
        sdk = std::make_unique<LocalAdSdk>(c);
        s.ads = sdk.get();
        settings = engine->assets().add("Ad Settings", std::make_unique<AdSettings>());
        settings->NoAds = noAds;
        enableAssets(s, {settings});
        manager = engine->persistent().createObject("Ads")->addComponent<AdSdkManager>();
    }
    ~AdsWorld() {
        engine.reset();
        sdk->shutdown();
        AdSdkManager::Reports = {};
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->tick(1.0f / 60.0f);
    }
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    // Until a rewarded video is ready (the SDK loads after a second).
    bool waitReady(double limit = 10) {
        for (int i = 0; i < int(limit * 60); ++i) {
            if (manager->HasRewardVideo()) return true;
            frames(1);
        }
        return false;
    }
};

// Every answer a request received, in order.
struct Answers {
    std::vector<bool> got;
    RewardedAdController::Callback callback() {
        return [this](bool r) { got.push_back(r); };
    }
};

}  // namespace pa::test
