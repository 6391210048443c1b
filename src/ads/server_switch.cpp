/*
 * Fetches the remote advert configuration, checks it, and paces interstitials by the result.
 * ServerSwitch resets the shared ADConfigData at start, then waits in a routine for the reply.
 * ParseAdConfig works on a copy, which replaces the live data once the whole document has passed,
 * so a failed fetch or refused document changes nothing. UpdateInterShow rereads the shared data
 * each frame, so a late reply takes effect while it runs.
 */
#include "ads/server_switch.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ads/ad_sdk_manager.h"
#include "platform/log.h"
#include "platform/services.h"

namespace pa {

namespace {

Ref<ServerSwitch> g_switch;

// Decimal text in the C locale, whole text only.
bool parseDecimal(const std::string& s, float& out) {
    double d = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    while (b < e && *b == ' ') ++b;
    auto [p, ec] = std::from_chars(b, e, d);
    // The p != e test refuses trailing text: "30" passes, "30s" stops at the "s" and fails.
    if (ec != std::errc() || p != e || !std::isfinite(d)) return false;
    out = float(d);
    return true;
}

// The return value says whether the list is well formed; membership comes back in found. A missing
// list is valid and simply leaves found false.
bool hasChannel(const nlohmann::json& doc, const char* key, const std::string& channel, bool& found, std::string* why) {
    found = false;
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_array()) {
        if (why) *why = std::string("\"") + key + "\" is not a list";
        return false;
    }
    for (const auto& e : *it) {
        if (!e.is_string()) {
            if (why) *why = std::string("\"") + key + "\" holds something other than text";
            return false;
        }
        // No early exit on a match, so a bad entry further down still refuses the document.
        if (e.get<std::string>() == channel) found = true;
    }
    return true;
}

}  // namespace

// Returns false with a reason in why, and leaves out untouched, at the first fault.
bool ParseAdConfig(const std::string& body, const std::string& channel, ADData& out, std::string* why) {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    nlohmann::json doc = parseJson(body, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    bool in1 = false, in2 = false;
    if (!hasChannel(doc, "list1", channel, in1, why) || !hasChannel(doc, "list2", channel, in2, why)) return false;
    // list2 wins when a channel is in both lists; a channel in neither falls to control1.
    const int group = in2 ? 2 : 1;
    const std::string key = "control" + std::to_string(group);
    auto g = doc.find(key);
    if (g == doc.end()) return fail("no \"" + key + "\" for this channel");
    if (!g->is_object()) return fail("\"" + key + "\" is not an object");
    auto list = g->find("adConfig");
    if (list == g->end()) return fail("no \"adConfig\"");
    if (!list->is_array()) return fail("\"adConfig\" is not a list");
    // Starting from the caller's values keeps any setting the document does not name.
    ADData next = out;
    for (const auto& entry : *list) {
        if (!entry.is_object()) return fail("an \"adConfig\" entry is not an object");
        auto n = entry.find("name");
        auto p = entry.find("param");
        if (n == entry.end() || !n->is_string()) return fail("an entry has no text \"name\"");
        if (p == entry.end() || !(p->is_string() || p->is_number())) return fail("an entry has no \"param\"");
        const std::string name = n->get<std::string>();
        // Numbers become text so both forms share one path: 1 and "1" both switch on, while 1.0
        // dumps as "1.0" and reads as off.
        const std::string param = p->is_string() ? p->get<std::string>() : p->dump();
        float v = 0;
        if (name == "interGap") {
            if (!parseDecimal(param, v)) return fail("\"interGap\" is not a number: " + param);
            next.InterGap = std::clamp(v, kMinInterGap, kMaxInterGap);
        } else if (name == "interDelay") {
            if (!parseDecimal(param, v)) return fail("\"interDelay\" is not a number: " + param);
            next.InterDelay = std::clamp(v, kMinInterDelay, kMaxInterDelay);
        } else if (name == "interIsOn") {
            next.InterIsOn = param == "1";
        } else if (name == "HasBanner") {
            next.HasBanner = param == "1";
        }
    }
    out = next;
    return true;
}

ServerSwitch* ServerSwitch::Instance() { return g_switch.get(); }

// The first instance stays; a later one destroys itself, and onDestroy's identity check keeps it
// from clearing the first one's registration.
void ServerSwitch::onCreate() {
    if (g_switch && g_switch.get() != this) {
        scene().destroy(this);
        return;
    }
    g_switch = this;
}

void ServerSwitch::onDestroy() {
    if (g_switch.get() == this) g_switch.reset();
}

void ServerSwitch::onStart() {
    ADConfigData::Instance().AdData.Reset();
    if (url.empty()) {
        Log::info("No remote advert configuration is set: the authored defaults hold");
        finished_ = true;
        return;
    }
    if (!isHttpsUrl(url)) {
        Log::error("Remote advert configuration refused: " + url + " is not an https address; the defaults hold");
        finished_ = true;
        return;
    }
    if (!services().web) {
        Log::info("Offline: the advert defaults hold");
        finished_ = true;
        return;
    }
    startRoutine(Fetch(), "Fetch");
}

Routine ServerSwitch::Fetch() {
    request_ = services().web->get(url, limits);
    // This local shares ownership across the wait, keeping the raw pointer below valid even if
    // request_ is replaced.
    std::shared_ptr<WebRequest> req = request_;
    // GCC 12 can destroy a co_await's temporaries twice: the wait holds no owning copy
    WebRequest* pending = req.get();
    co_await Wait::until([pending] { return pending->done(); });
    // Set before the reply is judged: finished_ means the attempt is over, applied_ that its
    // values were taken.
    finished_ = true;
    const WebReply& r = req->reply();
    if (!r.ok) {
        Log::error("Remote advert configuration: " + r.error + "; the defaults hold");
        co_return;
    }
    ADConfigData& cfg = ADConfigData::Instance();
    ADData next = cfg.AdData;
    std::string why;
    if (!ParseAdConfig(r.body, cfg.ChannelName, next, &why)) {
        Log::error("Remote advert configuration refused (" + why + "); the defaults hold");
        co_return;
    }
    ServerConfig = parseJson(r.body, false);
    cfg.AdData = next;  // all at once
    applied_ = true;
    Log::info("Remote advert configuration applied: interstitials every " + std::to_string(int(next.InterGap)) + " s");
}

void UpdateInterShow::onStart() {
    AdSdkManager::PlainEvent("Login");
    time = ADConfigData::Instance().AdData.InterGap;
    hasInter = ADConfigData::Instance().AdData.InterIsOn;
}

void UpdateInterShow::update() {
    const auto& ad = ADConfigData::Instance().AdData;
    time = ad.InterGap;
    hasInter = ad.InterIsOn;
    _elapsedTime += services().clock.unscaledDt();
    // Time builds up even while interstitials are off: with a gap of 30 and 45 seconds elapsed,
    // switching them on triggers a request on the next update.
    if (!hasInter || _elapsedTime <= time) return;
    _elapsedTime = 0;
    if (!enabled) return;
    ++requests;
    AdSdkManager* m = AdSdkManager::Instance();
    if (!m) return;
    // The callback may run after this component is gone, so it goes through the reference and
    // checks for null.
    Ref<UpdateInterShow> self(this);
    m->ShowInterstitialVideo([self] {
        // Restarts the count when the interstitial closes, so its time on screen does not eat into
        // the next gap.
        if (UpdateInterShow* u = self.get()) u->_elapsedTime = 0;
    });
}

}  // namespace pa
