/*
 * Puts outgoing analytics and publisher calls behind one live component and the stored consent.
 * onCreate settles which instance lives, moving it to the persistent scene if needed; start() then
 * runs once, either there or from the first update() that finds consent. The log and advert
 * methods ask for consent again on each call, so a later refusal stops them although started_
 * stays true. The channel arrives through the publisher's callback and is kept in a file-level
 * string. QarnCheater shares none of this state and edits a saved level number in the preferences.
 */
#include "analytics/qarn_analysis.h"

#include <cctype>
#include <cstdlib>

#include "analytics/analytics_system.h"
#include "analytics/consent.h"
#include "analytics/velto_sdk.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

#ifndef PA_PUBLISHER_APP_ID
#define PA_PUBLISHER_APP_ID ""
#endif
#ifndef PA_PUBLISHER_APP_KEY
#define PA_PUBLISHER_APP_KEY ""
#endif

namespace pa {

namespace {
Ref<QarnAnalysis> g_instance;
std::string g_channel;

std::string fromEnv(const char* name, const char* built) {
    // A variable that is set but empty counts as unset, so the built-in value is used.
    if (const char* v = std::getenv(name); v && *v) return v;
    return built;
}
}  // namespace

std::function<void(const std::string&)> QarnAnalysis::OnChannel;
PublisherSettings QarnAnalysis::Settings;

PublisherSettings PublisherSettings::FromBuildAndEnvironment() {
    return {fromEnv("PA_PUBLISHER_APP_ID", PA_PUBLISHER_APP_ID), fromEnv("PA_PUBLISHER_APP_KEY", PA_PUBLISHER_APP_KEY)};
}

bool PublisherSettings::valid() const {
    if (appId.size() != 7 || appKey.size() != 12) return false;
    // unsigned char keeps bytes above 127 non-negative, as isdigit and isalnum require.
    for (unsigned char c : appId)
        if (!std::isdigit(c)) return false;
    for (unsigned char c : appKey)
        if (!std::isalnum(c)) return false;
    return true;
}

QarnAnalysis* QarnAnalysis::Instance() { return g_instance.get(); }
const std::string& QarnAnalysis::ChannelName() { return g_channel; }

void QarnAnalysis::onCreate() {
    if (g_instance && g_instance.get() != this) {
        // The flag keeps update() and onDestroy() of this dying copy from starting the SDKs or
        // touching g_instance.
        duplicate_ = true;
        scene().destroy(&object());
        return;
    }
    Engine* engine = services().engine;
    if (engine && &scene() != &engine->persistent()) {
        // authored in a scene, it moves to the persistent scene so it outlives loads
        duplicate_ = true;
        engine->persistent().createObject("Analytics")->addComponent<QarnAnalysis>();
        scene().destroy(&object());
        return;
    }
    // Set before AnalyticsSystem is added and start() runs, so code they call can find this
    // instance.
    g_instance = this;
    g_channel.clear();
    VeltoSdk::Reset();
    if (!object().get<AnalyticsSystem>()) object().addComponent<AnalyticsSystem>();
    // an earlier launch agreed: start now, before the first frame's reports
    if (ConsentGiven(services().prefs)) start();
}

void QarnAnalysis::onDestroy() {
    if (duplicate_) return;
    if (g_instance.get() == this) g_instance.reset();
}

bool QarnAnalysis::canSend() const {
    return started_ && services().analytics && ConsentGiven(services().prefs);
}

void QarnAnalysis::update() {
    if (duplicate_) return;
    if (!started_) {
        if (!ConsentGiven(services().prefs)) {
            // Consent is polled on each update; waitLogged_ limits the message to one per
            // component.
            if (!waitLogged_) Log::info("Analytics and the publisher SDK wait for the player's consent");
            waitLogged_ = true;
            return;
        }
        start();
    }
    VeltoSdk::Update(services());
}

void QarnAnalysis::start() {
    // Set before anything can return early: malformed publisher settings then cost one warning,
    // not a retry per frame, and analytics events can still go out.
    started_ = true;
    if (AnalyticsSdk* sdk = services().analytics) sdk->init();
    const PublisherSettings& p = Settings;
    if (!p.valid()) {
        // the values are never printed: only that they are missing or malformed
        Log::warn(p.appId.empty() && p.appKey.empty()
                      ? "Publisher SDK: no application id and key in this build; it is not started"
                      : "Publisher SDK: the application id or key of this build is malformed; it is not started");
        return;
    }
    VeltoSdk::Init(p.appId, p.appKey, false, [](bool success, const std::string& error) {
        if (!success) {
            Log::warn(error);
            return;
        }
        Log::info("onClick GetChannel");
        // Stored before OnChannel runs, so a listener that calls ChannelName() sees the new value.
        // The lambda captures nothing and touches only static state, so it does not depend on this
        // component still existing.
        g_channel = VeltoSdk::GetChannel();
        if (OnChannel) OnChannel(g_channel);
    });
    // made once the publisher has loaded, not dropped as a call in this frame would be
    VeltoSdk::RealName();
}

void QarnAnalysis::LogEvent(const std::string& eventName) {
    Log::info("LogEvent:" + eventName);
    if (canSend()) services().analytics->designEvent(eventName, {}, false);
}

void QarnAnalysis::LogEvent(const std::string& eventName, const std::string& v) {
    Log::info("LogEvent:" + eventName + ":" + v);
    // Name and value are joined by a colon: "shop" with "open" is sent as "shop:open".
    if (canSend()) services().analytics->designEvent(eventName + ":" + v, {}, false);
}

void QarnAnalysis::LogEvent(const std::string& eventName, const AnalyticsFields& customFields, bool mergeFields) {
    if (canSend()) services().analytics->designEvent(eventName, customFields, mergeFields);
}

void QarnAnalysis::LogLevelStart(const std::string& level) {
    Log::info("LogLevelStart:" + level);
    if (canSend()) services().analytics->progressionEvent(ProgressionStatus::Start, level);
}

void QarnAnalysis::LogLevelComplete(const std::string& level) {
    Log::info("LogLevelComplete:" + level);
    if (canSend()) services().analytics->progressionEvent(ProgressionStatus::Complete, level);
}

void QarnAnalysis::LogLevelFail(const std::string& level) {
    Log::info("LogLevelFail:" + level);
    if (canSend()) services().analytics->progressionEvent(ProgressionStatus::Fail, level);
}

void QarnAnalysis::AdImpression(const std::string& format, const std::map<std::string, std::string>& info) {
    // Does not use canSend(), so the publisher still hears of the advert when there is no
    // analytics service. An unlisted format reaches no publisher call but is still reported as
    // revenue.
    if (!started_ || !ConsentGiven(services().prefs)) return;
    if (format == "reward") VeltoSdk::OnReward(info);
    else if (format == "inter") VeltoSdk::OnInter(info);
    else if (format == "banner") VeltoSdk::OnBanner(info);
    else if (format == "native") VeltoSdk::OnNative(info);
    if (canSend()) services().analytics->revenue(format, info);
}

// ---- operator panel ----

#ifdef PA_OPERATOR_PANEL
bool QarnCheater::Allowed = true;
#else
bool QarnCheater::Allowed = false;
#endif
QarnCheater* QarnCheater::mInstance = nullptr;
bool QarnCheater::OpenAtStart = false;

void QarnCheater::onCreate() {
    if (mInstance && mInstance != this) {
        duplicate_ = true;
        setEnabled(false);
        return;
    }
    mInstance = this;
}

void QarnCheater::onDestroy() {
    if (mInstance == this) mInstance = nullptr;
}

bool QarnCheater::shown() const { return OprateNode && OprateNode->activeSelf(); }

void QarnCheater::update() {
    if (duplicate_ || !Allowed) return;
    if (OpenAtStart && OprateNode) {
        // Cleared on first use, so a panel closed later is not reopened by this flag.
        OpenAtStart = false;
        OprateNode->setActive(true);
    }
    int touches = 0;
    for (const Pointer& p : services().input.pointers) touches += p.down ? 1 : 0;
    if (touches < kTouches) {
        // Lifting one finger restarts the count: 9 s held, then three touches, means another full
        // 10 s.
        mTimeCount = 0;
        return;
    }
    mTimeCount += services().clock.unscaledDt();
    if (mTimeCount >= kHoldSeconds && OprateNode) OprateNode->setActive(true);
}

void QarnCheater::Close() {
    if (OprateNode) OprateNode->setActive(false);
}

bool QarnCheater::keyUsable() const {
    // Checked again here because callOperation can reach SkipLevel and JumpToLevel without the
    // panel being open.
    if (!Allowed) return false;
    if (LevelSaveStr.empty()) {
        Log::warn("Operator panel: no level key is set; nothing is written");
        return false;
    }
    return services().prefs != nullptr;
}

void QarnCheater::SkipLevel() {
    if (!keyUsable()) return;
    PrefsStore& p = *services().prefs;
    const int32_t level = p.getInt(LevelSaveStr, 0);
    // A missing key reads as 0, so the first skip stores 1. At INT32_MAX nothing is written, as
    // adding 1 would overflow.
    if (level < INT32_MAX) p.setInt(LevelSaveStr, level + 1);
}

void QarnCheater::JumpToLevel() {
    if (!LevelNumInput || LevelNumInput->text.empty() || !keyUsable()) return;
    const std::string& t = LevelNumInput->text;
    int64_t v = 0;
    size_t i = t[0] == '-' ? 1 : 0;
    // Rejects a lone minus sign. Eleven characters is the length of "-2147483648" and keeps v far
    // inside int64_t, so the range test below can be exact: "2147483648" gets past this line and
    // is refused there.
    if (i == t.size() || t.size() > 11) return;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return;  // not a decimal integer: nothing stored
        v = v * 10 + (t[i] - '0');
    }
    if (t[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return;
    services().prefs->setInt(LevelSaveStr, int32_t(v));
}

// Returns true once the name is known, even when the operation wrote nothing.
bool QarnCheater::callOperation(std::string_view name) {
    if (name == "Close") Close();
    else if (name == "SkipLevel") SkipLevel();
    else if (name == "JumpToLevel") JumpToLevel();
    else if (name == "NoAds") NoAds();
    else if (name == "AddGold") AddGold();
    else return false;
    return true;
}

}  // namespace pa
