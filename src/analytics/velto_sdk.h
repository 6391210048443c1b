#pragma once
// The publisher SDK's facade: loads the platform's implementation one frame after Init was
// asked for, then forwards calls to it. What is sent before the load is queued, not lost.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/publisher_sdk.h"

namespace pa {

struct Services;

// One publisher event. Parameters keep their insertion order; adding a key that is already
// there replaces its value in place (the first position holds). An absent value is sent as
// JSON null.
class TrackEvent {
public:
    using Params = std::vector<std::pair<std::string, std::optional<std::string>>>;
    explicit TrackEvent(std::string eventName) : EventName(std::move(eventName)) {}
    std::string EventName;
    Params CallbackParameter;
    Params PartnerParameter;
    void AddCallbackParameter(const std::string& key, std::optional<std::string> value);
    void AddPartnerParameter(const std::string& key, std::optional<std::string> value);
    // {"eventName":..,"callbackParameters":{..},"partnerMutableParameters":{..}}
    std::string ToJson() const;
};

class VeltoSdk {
public:
    using InitDelegate = std::function<void(bool success, const std::string& error)>;
    static constexpr const char* SdkVersion = "1.0.0";
    static constexpr size_t kMaxQueued = 64;

    static void Init(const std::string& appId, InitDelegate onInit) { Init(appId, {}, false, std::move(onInit)); }
    static void Init(const std::string& appId, const std::string& appKey, InitDelegate onInit) {
        Init(appId, appKey, false, std::move(onInit));
    }
    static void Init(const std::string& appId, bool debug, InitDelegate onInit) { Init(appId, {}, debug, std::move(onInit)); }
    // The implementation comes from services().publisher on the next Update. onInit runs
    // exactly once, with the publisher's own answer.
    static void Init(const std::string& appId, const std::string& appKey, bool debug, InitDelegate onInit);
    // Asks for real-name verification; asked before the load completes, it is made then.
    static void RealName();
    static void TrackEvent(const pa::TrackEvent& trackEvent);
    static std::string GetChannel();
    static void OnReward(const std::map<std::string, std::string>& map) { Send("on_reward", map); }
    static void OnInter(const std::map<std::string, std::string>& map) { Send("on_inter", map); }
    static void OnBanner(const std::map<std::string, std::string>& map) { Send("on_banner", map); }
    static void OnNative(const std::map<std::string, std::string>& map) { Send("on_native", map); }
    static void OnSplash(const std::map<std::string, std::string>& map) { Send("on_splash", map); }
    static void LogVersion();

    // Once a frame (the analytics bootstrap runs it): loads, then polls the implementation.
    static void Update(Services& services);
    static bool isInit();
    static bool loading();
    static size_t queued();
    // A new run (and each test) starts unloaded.
    static void Reset();

private:
    static void Send(const char* name, const std::map<std::string, std::string>& map);
};

}  // namespace pa
