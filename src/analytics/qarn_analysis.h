#pragma once
// The analytics bootstrap: starts the analytics and publisher SDKs once the player has
// agreed, passes the publisher's channel on, and is the one path out for analytics events,
// publisher advert events and revenue reports. Nothing leaves before consent.
//
// QarnCheater: the operator panel for testers (four fingers held for ten seconds). It works
// only where the build or the tester's environment allows it; a player cannot switch it on.
#include <functional>
#include <map>
#include <string>

#include "platform/analytics_sdk.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pa {

// The publisher's application id (7 digits) and key (12 letters and digits). They come from
// the build (PA_PUBLISHER_APP_ID / PA_PUBLISHER_APP_KEY) or the environment of the same
// names, never from content or source, and are never logged.
struct PublisherSettings {
    std::string appId;
    std::string appKey;
    static PublisherSettings FromBuildAndEnvironment();
    bool valid() const;
};

class QarnAnalysis : public Component {
public:
    static QarnAnalysis* Instance();
    // The distribution channel the publisher reported; empty until then ("ABT").
    static const std::string& ChannelName();
    // Hears the channel once the publisher reports it (the advert settings and SDK).
    static std::function<void(const std::string&)> OnChannel;
    // Where the publisher values come from; the game sets them once at start.
    static PublisherSettings Settings;

    void LogEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName, const std::string& v);
    void LogEvent(const std::string& eventName, const AnalyticsFields& customFields, bool mergeFields);
    void LogLevelStart(const std::string& level);
    void LogLevelComplete(const std::string& level);
    void LogLevelFail(const std::string& level);
    // One advert impression (format "reward", "inter", "banner" or "native"): the publisher's
    // event and the analytics revenue report, both behind the consent gate.
    void AdImpression(const std::string& format, const std::map<std::string, std::string>& info);

    // Consent was given and the SDKs were started.
    bool started() const { return started_; }
    bool canSend() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;

private:
    void start();
    bool duplicate_ = false;
    bool started_ = false;
    bool waitLogged_ = false;
};

class QarnCheater : public Component {
public:
    static constexpr float kHoldSeconds = 10;
    static constexpr int kTouches = 4;
    // Set from the build (PA_OPERATOR_PANEL) or the tester's environment; off for players.
    static bool Allowed;
    // A tester's run may open it at once (for pictures of it).
    static bool OpenAtStart;
    static QarnCheater* mInstance;

    std::string LevelSaveStr;
    std::string GoldSaveStr;
    Ref<GameObject> OprateNode;
    Ref<TextInput> LevelNumInput;
    float mTimeCount = 0;
    template <class V>
    void fields(V& v) {
        v("LevelSaveStr", LevelSaveStr);
        v("GoldSaveStr", GoldSaveStr);
        v("OprateNode", OprateNode);
        v("LevelNumInput", LevelNumInput);
    }

    void Close();
    void SkipLevel();
    void JumpToLevel();
    void NoAds() {}
    void AddGold() {}
    bool callOperation(std::string_view name) override;
    bool shown() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;

private:
    bool keyUsable() const;
    bool duplicate_ = false;
};

}  // namespace pa
