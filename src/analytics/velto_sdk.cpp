/*
 * Keeps one shared session with the publisher SDK and turns events into JSON text for it. Init
 * only checks and stores the request; the next Update picks up the implementation and starts it,
 * and later Updates poll it. Until its answer reaches the completion lambda, events wait as
 * finished JSON in a bounded queue and a real-name request waits as a flag; success sends both on,
 * failure discards them and allows another Init. All of this rests on the global g, which has no
 * lock, so calls belong on one thread.
 */
#include "analytics/velto_sdk.h"

#include <deque>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/services.h"

namespace pa {

namespace {

void put(TrackEvent::Params& params, const std::string& key, std::optional<std::string> value) {
    for (auto& [k, v] : params)
        if (k == key) {
            v = std::move(value);
            return;
        }
    params.emplace_back(key, std::move(value));
}

nlohmann::ordered_json object(const TrackEvent::Params& params) {
    // Starting from an explicit object makes an event without parameters print {} instead of null.
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [k, v] : params) o[k] = v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    return o;
}

enum class State { Unloaded, Loading, Loaded };

struct Facade {
    State state = State::Unloaded;
    bool isInit = false;
    VeltoSdkInterface* veltosdk = nullptr;
    std::string appId, appKey;
    bool debug = false;
    VeltoSdk::InitDelegate onInit;
    bool realNameAsked = false;
    std::deque<std::string> queue;
    bool dropLogged = false;
};
Facade g;

void flush() {
    // Each event leaves the queue before it is sent, so a call back into this code during the send
    // cannot send it twice.
    while (!g.queue.empty() && g.veltosdk) {
        std::string json = std::move(g.queue.front());
        g.queue.pop_front();
        g.veltosdk->TrackEvent(json);
    }
}

}  // namespace

void TrackEvent::AddCallbackParameter(const std::string& key, std::optional<std::string> value) {
    put(CallbackParameter, key, std::move(value));
}
void TrackEvent::AddPartnerParameter(const std::string& key, std::optional<std::string> value) {
    put(PartnerParameter, key, std::move(value));
}

std::string TrackEvent::ToJson() const {
    nlohmann::ordered_json j;
    j["eventName"] = EventName;
    j["callbackParameters"] = object(CallbackParameter);
    j["partnerMutableParameters"] = object(PartnerParameter);
    // The replace handler swaps invalid UTF-8 for the replacement character, where the default
    // handler would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void VeltoSdk::Init(const std::string& appId, const std::string& appKey, bool debug, InitDelegate onInit) {
    // Answers during the Init call itself, so it has to run before onInit is moved into g below.
    auto fail = [&](const char* why) {
        Log::info(why);
        if (onInit) onInit(false, why);
    };
    if (g.isInit) return fail("VeltoSDK is init");
    // a second request while the first loads would otherwise replace (and lose) its completion
    if (g.state != State::Unloaded) return fail("VeltoSDK is loading");
    if (appId.empty()) return fail("appId cannot be null or empty!");
    g.state = State::Loading;
    g.appId = appId;
    g.appKey = appKey;
    g.debug = debug;
    g.onInit = std::move(onInit);
}

void VeltoSdk::Update(Services& services) {
    if (g.state == State::Loading) {
        g.veltosdk = services.publisher;
        if (!g.veltosdk) {
            g.state = State::Unloaded;
            // State and delegate are both cleared before the call, so done may call Init again
            // without its new delegate being wiped.
            InitDelegate done = std::move(g.onInit);
            g.onInit = nullptr;
            Log::warn("VeltoSDK: no publisher SDK on this platform");
            if (done) done(false, "no publisher SDK on this platform");
            return;
        }
        // Set before the publisher's Init: if that answers at once with a failure, the Unloaded
        // set by the lambda must be the last word.
        g.state = State::Loaded;
        LogVersion();
        // the answer is the publisher's own, delivered by a later poll
        g.veltosdk->Init(g.appId, g.appKey, g.debug, [](bool success, const std::string& error) {
            InitDelegate done = std::move(g.onInit);
            g.onInit = nullptr;
            g.appKey.clear();
            if (success) {
                g.isInit = true;
                // isInit is already true here, and the held real-name request goes out before the
                // queued events.
                if (g.realNameAsked && g.veltosdk) g.veltosdk->RealName();
                g.realNameAsked = false;
                flush();
            } else {
                g.queue.clear();
                g.realNameAsked = false;
                g.state = State::Unloaded;  // a later Init may try again
            }
            if (done) done(success, success ? std::string() : (error.empty() ? "publisher SDK failed to start" : error));
        });
        return;  // its answer comes in a later frame
    }
    if (g.state == State::Loaded && g.veltosdk) g.veltosdk->poll();
}

void VeltoSdk::RealName() {
    if (g.isInit && g.veltosdk) g.veltosdk->RealName();
    else if (g.state == State::Loading || g.state == State::Loaded) g.realNameAsked = true;
}

void VeltoSdk::TrackEvent(const pa::TrackEvent& trackEvent) {
    if (g.isInit && g.veltosdk) {
        g.veltosdk->TrackEvent(trackEvent.ToJson());
        return;
    }
    if (g.state == State::Unloaded) {
        Log::info("VeltoSDK is not init; need call Init Function");
        return;
    }
    // With 64 events waiting, the 65th pushes out the first, so the queue never grows past
    // kMaxQueued. The warning is given once until Reset.
    if (g.queue.size() >= kMaxQueued) {
        if (!g.dropLogged) Log::warn("VeltoSDK: too many events before the load; the oldest are dropped");
        g.dropLogged = true;
        g.queue.pop_front();
    }
    g.queue.push_back(trackEvent.ToJson());
}

std::string VeltoSdk::GetChannel() { return g.isInit && g.veltosdk ? g.veltosdk->GetChannel() : std::string(); }

void VeltoSdk::LogVersion() { Log::info(std::string("VeltoSDK version ") + SdkVersion); }

void VeltoSdk::Send(const char* name, const std::map<std::string, std::string>& map) {
    pa::TrackEvent e(name);
    // std::map iterates in key order, so these parameters are sent sorted by key.
    for (const auto& [k, v] : map) e.AddCallbackParameter(k, v);
    TrackEvent(e);
}

bool VeltoSdk::isInit() { return g.isInit; }
bool VeltoSdk::loading() { return g.state == State::Loading || (g.state == State::Loaded && !g.isInit); }
size_t VeltoSdk::queued() { return g.queue.size(); }
// A fresh Facade also clears dropLogged, so the next run can warn again.
void VeltoSdk::Reset() { g = Facade{}; }

}  // namespace pa
