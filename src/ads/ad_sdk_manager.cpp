/*
 * Runs rewarded, interstitial, banner and native adverts on top of one SDK, started after the
 * player's consent. AdSdkManager adds the four format controllers beside itself and retries
 * InitSDK from update until it goes through. SDK events land in each controller's onSdkEvent,
 * which just sets flags and pushes to two static queues; the controllers' update methods turn
 * flags into state changes and caller callbacks, and the manager's update drains the queues into
 * logs and reports. Callers go through the manager, which applies NoAds, consent and the idle wait
 * before handing over to a controller.
 */
#include "ads/ad_sdk_manager.h"
#include "analytics/analytics_system.h"
#include "analytics/consent.h"
#include "analytics/qarn_analysis.h"
#include "analytics/reports.h"

#include <cmath>
#include <cstdlib>

#include "ads/ad_config.h"
#include "ads/server_switch.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace pa {

namespace {
Ref<AdSdkManager> g_manager;
Ref<RewardedAdController> g_rewarded;
Ref<InterstitialAdController> g_interstitial;
Ref<BannerAdController> g_banner;
Ref<NativeAdController> g_native;

// Called from the SDK handlers, so the line is queued and not logged here; the manager's update
// pops it later.
void sdkLog(const std::string& line) { AdSdkManager::MSGQueue.push(line); }
std::string withPlacement(const char* text, const AdEvent& e) { return std::string(text) + e.placement; }
const char* impressionFormat(AdFormat f) {
    switch (f) {
        case AdFormat::Rewarded: return "reward";
        case AdFormat::Interstitial: return "inter";
        case AdFormat::Banner: return "banner";
        case AdFormat::Native: return "native";
    }
    return "";
}
}  // namespace

// Static, so the controllers' handlers can push without a manager pointer. The handlers push and
// the manager's update pops; keep it to one thread on each side.
SpscQueue<std::string, 256> AdSdkManager::MSGQueue;
SpscQueue<AdEvent, 64> AdSdkManager::Impressions;
AdRunCounts AdSdkManager::RunCounts;
AdReports AdSdkManager::Reports;

void AdSettings::onEnable() {
    if (const char* key = std::getenv("PA_AD_APP_KEY"); key && *key) AppKey = key;
    if (RewardVideoPlacements.empty()) RewardVideoPlacements = {"rv_main"};
    if (InterstitialVideoPlacements.empty()) InterstitialVideoPlacements = {"inter_main"};
    // The finite test comes first because std::clamp hands NaN back unchanged. NaN becomes 2, 0.01
    // becomes 0.1 and 90 becomes 60.
    videoSeconds = std::clamp(std::isfinite(videoSeconds) ? videoSeconds : 2.0f, 0.1f, 60.0f);
    houseSeconds = std::clamp(std::isfinite(houseSeconds) ? houseSeconds : 5.0f, 1.0f, 60.0f);
}

// ---- shared ----

AdSdk* AdFormatController::sdk() const { return services().ads; }

// The handler holds a plain pointer to this controller, so unregisterHandler must run before the
// controller goes. With no SDK at this moment nothing is registered, and registered_ stays false
// so that unregistering leaves the SDK's handler alone.
void AdFormatController::registerHandler(AdFormat format) {
    format_ = format;
    AdSdk* s = sdk();
    if (!s) return;
    AdFormatController* self = this;
    s->setHandler(format, [self](const AdEvent& e) { self->onSdkEvent(e); });
    registered_ = true;
}

void AdFormatController::unregisterHandler(AdFormat format) {
    if (registered_)
        if (AdSdk* s = sdk()) s->setHandler(format, nullptr);
    registered_ = false;
}

// ---- rewarded ----

RewardedAdController* RewardedAdController::Instance() { return g_rewarded.get(); }

void RewardedAdController::onCreate() {
    g_rewarded = this;
    registerHandler(AdFormat::Rewarded);
}

void RewardedAdController::onDestroy() {
    unregisterHandler(AdFormat::Rewarded);
    // nothing may wait for ever on a video that will not come back
    if (pending_) resolve(false);
    for (auto& [cb, r] : deferred_)
        if (cb) cb(false);
    deferred_.clear();
}

void RewardedAdController::Register(const std::vector<std::string>& placements) {
    RewardVideoPlacements = placements;
    if (AdSdk* s = sdk()) s->autoLoad(AdFormat::Rewarded, placements);
}

bool RewardedAdController::HasRewardVideo(const std::string& placementId) const {
    AdSdk* s = sdk();
    if (!s) return false;
    // An empty placement stands for the first registered one; ShowRewardVideo resolves it the same
    // way, so the check and the show concern the same placement.
    const std::string p = placementId.empty() && !RewardVideoPlacements.empty() ? RewardVideoPlacements.front() : placementId;
    return s->isReady(AdFormat::Rewarded, p);
}

// Queues an answer for the next update, so the caller's callback does not run inside its own
// request. A null callback is dropped here, which lets update call the queued ones without a test.
void RewardedAdController::ResolveNextFrame(Callback callBack, bool isReward) {
    if (callBack) deferred_.emplace_back(std::move(callBack), isReward);
}

void RewardedAdController::ShowRewardVideo(Callback callBack, const std::string& placementId) {
    // one video at a time: a request while one plays cannot show
    if (pending_ || !HasRewardVideo(placementId)) {
        Log::info("No rewarded video ready: the request ends without a reward");
        ResolveNextFrame(std::move(callBack), false);
        return;
    }
    const std::string p = placementId.empty() && !RewardVideoPlacements.empty() ? RewardVideoPlacements.front() : placementId;
    // flags left over from an earlier video belong to nobody
    NeedReward.store(false);
    PlayFailed.store(false);
    Closed.store(false);
    // The flags had to be cleared before this call; clearing them afterwards could wipe out an
    // event of this very video.
    if (!sdk()->show(AdFormat::Rewarded, p)) {
        ResolveNextFrame(std::move(callBack), false);
        return;
    }
    // pending_ doubles as the mark that a video is playing, so a caller without a callback gets a
    // function that does nothing in its place; otherwise a second request could start over it.
    pending_ = callBack ? std::move(callBack) : Callback([](bool) {});
    AdSdkManager::RunCounts.rewarded++;
    AdSdkManager::PlainEvent("video_start");
}

void RewardedAdController::onSdkEvent(const AdEvent& e) {
    switch (e.kind) {
        case AdEventKind::Loaded: sdkLog(withPlacement("Developer callback onRewardAdLoad :", e)); break;
        case AdEventKind::LoadFailed:
            NeedReload.store(true);
            sdkLog(withPlacement("Developer callback onRewardAdLoadFailure :", e));
            break;
        case AdEventKind::VideoStart: sdkLog("Developer onRewardAdVideoStart------"); break;
        case AdEventKind::VideoEnd: sdkLog("Developer onRewardAdVideoEnd------"); break;
        case AdEventKind::VideoFailed:
            PlayFailed.store(true);
            sdkLog("Developer onRewardAdVideoFailure------");
            break;
        case AdEventKind::Reward:
            // A rewarded impression is queued on the reward and not on the start, so a video that
            // ends without a reward reports no video_finish.
            AdSdkManager::Impressions.push(e);
            NeedReward.store(true);
            sdkLog(withPlacement("Developer callback onReward :", e));
            break;
        case AdEventKind::Closed:
            NeedReload.store(true);
            Closed.store(true);
            sdkLog(withPlacement("Developer callback onRewardAdVideoClose :", e));
            break;
        case AdEventKind::Clicked: sdkLog(withPlacement("Developer callback onRewardAdClick :", e)); break;
        default: sdkLog(std::string("Developer Reward ") + adEventName(e.kind) + "------"); break;
    }
}

// Takes the callback out and clears pending_ before calling it, so the callback may ask for
// another video at once. The explicit nullptr is needed because a moved-from function object is
// not promised to be empty.
void RewardedAdController::resolve(bool isReward) {
    Callback cb = std::move(pending_);
    pending_ = nullptr;
    if (isReward) AdSdkManager::RunCounts.rewards++;
    if (cb) cb(isReward);
}

void RewardedAdController::update() {
    // requests that never showed
    if (!deferred_.empty()) {
        // The list is moved out first: a callback may queue a new request, which would otherwise
        // change the vector during the loop. Such a request is answered in the next update.
        auto due = std::move(deferred_);
        deferred_.clear();
        for (auto& [cb, r] : due) {
            if (r) AdSdkManager::RunCounts.rewards++;
            cb(r);
        }
    }
    // a reward earned in the same frame as a failure still counts: the reward wins
    if (NeedReward.exchange(false)) {
        // A reward restarts the interstitial gap as well, so with the default InterGap of 30 no
        // interstitial is ready for the next 30 seconds.
        if (InterstitialAdController* inter = InterstitialAdController::Instance()) inter->mInterstitialGapTime = 0;
        if (pending_) resolve(true);
    }
    // Read after the reward branch, and both exchanged so neither flag is left behind. Reward and
    // close in one frame give true: resolve(true) has emptied pending_, and the close finds nobody
    // waiting. If the callback started a new video, ShowRewardVideo has cleared these flags
    // already, so the old close cannot end it.
    const bool failed = PlayFailed.exchange(false);
    const bool closed = Closed.exchange(false);
    if ((failed || closed) && pending_) resolve(false);
    NeedReload.store(false);  // the SDK's automatic loading reloads
}

// ---- interstitial ----

InterstitialAdController* InterstitialAdController::Instance() { return g_interstitial.get(); }

void InterstitialAdController::onCreate() {
    g_interstitial = this;
    registerHandler(AdFormat::Interstitial);
}

void InterstitialAdController::onDestroy() {
    unregisterHandler(AdFormat::Interstitial);
    if (Callback cb = std::move(callback_)) cb();
}

void InterstitialAdController::Register(const std::vector<std::string>& placements) {
    InterstitialVideoPlacements = placements;
    if (AdSdk* s = sdk()) s->autoLoad(AdFormat::Interstitial, placements);
}

float InterstitialAdController::targetTime() const { return ADConfigData::Instance().AdData.InterGap; }

bool InterstitialAdController::HasInterstitialVideo(const std::string& placementId) const {
    // The gap is tested before the SDK: at 12 seconds with InterGap 30 the answer is false even
    // when a video is loaded.
    if (mInterstitialGapTime < targetTime()) return false;
    AdSdk* s = sdk();
    if (!s) return false;
    const std::string p =
        placementId.empty() && !InterstitialVideoPlacements.empty() ? InterstitialVideoPlacements.front() : placementId;
    return s->isReady(AdFormat::Interstitial, p);
}

void InterstitialAdController::ShowInterstitialVideo(Callback callBack, const std::string& placementId) {
    const std::string p =
        placementId.empty() && !InterstitialVideoPlacements.empty() ? InterstitialVideoPlacements.front() : placementId;
    // A refused request calls back at once, inside this call, unlike the rewarded path, which
    // waits for the next update. The order of the tests matters: HasInterstitialVideo has made
    // sure of a non-null SDK before show is called on it.
    if (callback_ || !HasInterstitialVideo(placementId) || !sdk()->show(AdFormat::Interstitial, p)) {
        if (callBack) callBack();
        return;
    }
    mInterstitialGapTime = 0;
    ADClose.store(false);
    callback_ = callBack ? std::move(callBack) : Callback([] {});
}

void InterstitialAdController::onSdkEvent(const AdEvent& e) {
    switch (e.kind) {
        case AdEventKind::Loaded: sdkLog(withPlacement("Developer callback onInterstitialAdLoad :", e)); break;
        case AdEventKind::LoadFailed:
            NeedReload.store(true);
            sdkLog(withPlacement("Developer callback onInterstitialAdLoadFailure :", e));
            break;
        case AdEventKind::Shown:
            AdSdkManager::Impressions.push(e);
            sdkLog("Developer Interstitial onAdShown------");
            break;
        case AdEventKind::ShowFailed:
            // A failed show raises the same flag as a close, so the waiting caller is released
            // either way.
            ADClose.store(true);
            sdkLog("Developer Interstitial onAdShowFailure------");
            break;
        case AdEventKind::Closed:
            ADClose.store(true);
            sdkLog("Developer Interstitial onAdClosed------");
            break;
        case AdEventKind::Clicked: sdkLog("Developer Interstitial onAdClicked------"); break;
        case AdEventKind::VideoStart: sdkLog("Developer Interstitial onAdVideoStart------"); break;
        case AdEventKind::VideoFailed: sdkLog("Developer Interstitial onAdVideoFailure------"); break;
        case AdEventKind::VideoEnd: sdkLog("Developer Interstitial onAdVideoEnd------"); break;
        default: break;
    }
}

void InterstitialAdController::update() {
    mInterstitialGapTime += services().clock.unscaledDt();
    // the caller hears once, when the interstitial is over
    if (ADClose.exchange(false))
        if (Callback cb = std::move(callback_)) {
            callback_ = nullptr;
            cb();
        }
    NeedReload.store(false);
}

// ---- banner ----

BannerAdController* BannerAdController::Instance() { return g_banner.get(); }
void BannerAdController::onCreate() {
    g_banner = this;
    registerHandler(AdFormat::Banner);
}
void BannerAdController::onDestroy() { unregisterHandler(AdFormat::Banner); }

void BannerAdController::loadBanner(const std::string& bannerPlacement) {
    if (!bannerPlacement.empty()) BannerPlacement = bannerPlacement;
    mIsBannerInTop = false;
    if (AdSdk* s = sdk()) s->loadBanner(BannerPlacement, int(services().input.screenSize.x), 100);
}

void BannerAdController::ShowBanner(bool isTop) {
    AdSdk* s = sdk();
    // Nothing is loaded yet: start a load, note the wish to show, and return with nothing on
    // screen. isTop is not kept, since loadBanner sets mIsBannerInTop to false.
    if (!mHasBanner) {
        loadBanner(BannerPlacement);
        mNeedShowWhenBannerLoad = true;
        return;
    }
    mIsBannerShowing = true;
    if (!s) return;
    // After a HideBanner the banner returns at the SDK's Last edge and isTop is ignored; that
    // holds until CleanBanner clears mIsHideBanner.
    if (mIsHideBanner) {
        s->showBanner(BannerPlacement, AdSdk::BannerEdge::Last);
    } else {
        mIsBannerInTop = isTop;
        s->showBanner(BannerPlacement, isTop ? AdSdk::BannerEdge::Top : AdSdk::BannerEdge::Bottom);
    }
}

void BannerAdController::HideBanner() {
    mNeedShowWhenBannerLoad = false;
    if (!mIsBannerShowing) return;
    mIsBannerShowing = false;
    mIsHideBanner = true;
    if (AdSdk* s = sdk()) s->hideBanner(BannerPlacement);
}

// Removes the banner instead of hiding it: mHasBanner goes false, so the next ShowBanner has to
// load again, and isTop counts again once one is loaded.
void BannerAdController::CleanBanner() {
    mIsHideBanner = false;
    mHasBanner = false;
    mIsBannerShowing = false;
    if (AdSdk* s = sdk()) s->removeBanner(BannerPlacement);
}

void BannerAdController::onBannerLoad(bool success) {
    if (!success) return;
    mHasBanner = true;
    if (mNeedShowWhenBannerLoad) {
        mIsBannerShowing = true;
        ShowBanner(mIsBannerInTop);
    } else {
        mIsBannerShowing = false;
        HideBanner();
    }
    mNeedShowWhenBannerLoad = false;
}

void BannerAdController::onSdkEvent(const AdEvent& e) {
    switch (e.kind) {
        case AdEventKind::Loaded:
            BannerLoad.store(true);
            sdkLog(withPlacement("Developer callback onBannerAdLoad :", e));
            break;
        case AdEventKind::LoadFailed:
            NeedReload.store(true);
            sdkLog(withPlacement("Developer callback onBannerAdLoadFailure :", e));
            break;
        case AdEventKind::Shown:
            AdSdkManager::Impressions.push(e);
            sdkLog("Developer Banner onAdImpress------");
            break;
        case AdEventKind::AutoRefreshFailed:
            NeedReload.store(true);
            LoadFailed.store(true);
            sdkLog("Developer Banner onAdAutoRefreshFailure------");
            break;
        case AdEventKind::Clicked: sdkLog("Developer Banner onAdClick------"); break;
        case AdEventKind::Closed: sdkLog("Developer Banner onAdClose------"); break;
        default: break;
    }
}

void BannerAdController::update() {
    if (BannerLoad.exchange(false)) mHasBanner = true;  // a load only marks the banner available
    // Applied after the load flag, so when both came in one frame the failure wins and the next
    // ShowBanner loads again.
    if (LoadFailed.exchange(false)) mHasBanner = false;
    NeedReload.store(false);
}

// ---- native ----

NativeAdController* NativeAdController::Instance() { return g_native.get(); }

void NativeAdController::onCreate() {
    g_native = this;
    registerHandler(AdFormat::Native);
    const glm::vec2 screen = services().input.screenSize;
    // loadNative sizes its request with these factors, measured against a 1080 by 1920 layout: a
    // 540 by 960 screen gives 0.5 and 0.5, so 450 by 230.
    scaleX = screen.x / 1080.0f;
    scaleY = screen.y / 1920.0f;
}
void NativeAdController::onDestroy() { unregisterHandler(AdFormat::Native); }

void NativeAdController::loadNative(const std::string& nativePlacement) {
    if (!nativePlacement.empty()) NativePlacement = nativePlacement;
    if (AdSdk* s = sdk()) s->loadNative(NativePlacement, int(900 * scaleX), int(460 * scaleY));
}

bool NativeAdController::HasNative() const {
    AdSdk* s = sdk();
    return s && s->isReady(AdFormat::Native, NativePlacement);
}

// Uses the same 1080 by 1920 layout. On that screen the bottom place starts at 1920 - 580 = 1340
// and is 460 high, so it ends at 1800 and leaves 120 below, matching the 120 above the top place.
AdViewRect NativeAdController::Layout(bool isTop, int screenW, int screenH) {
    const float sx = float(screenW) / 1080.0f, sy = float(screenH) / 1920.0f;
    AdViewRect r;
    r.x = int(90 * sx);
    r.y = isTop ? int(120 * sy) : screenH - int(580 * sy);
    r.width = int(900 * sx);
    r.height = int(460 * sy);
    return r;
}

void NativeAdController::ShowNative(bool isTop) {
    Log::info("Developer show native....");
    const glm::vec2 screen = services().input.screenSize;
    mNativeRect = Layout(isTop, int(screen.x), int(screen.y));
    mNativeAdView = true;
    Log::info("Developer renderAdToScene--->");
    if (AdSdk* s = sdk()) s->renderNative(NativePlacement, mNativeRect);
}

void NativeAdController::HideNative() {
    if (!mNativeAdView) return;
    mNativeAdView = false;
    if (AdSdk* s = sdk()) s->removeNative(NativePlacement);
}

void NativeAdController::onSdkEvent(const AdEvent& e) {
    switch (e.kind) {
        case AdEventKind::Loaded: sdkLog(withPlacement("Developer callback onNativeAdLoad :", e)); break;
        case AdEventKind::LoadFailed:
            NeedReload.store(true);
            sdkLog(withPlacement("Developer callback onNativeAdLoadFailure :", e));
            break;
        case AdEventKind::Shown:
            AdSdkManager::Impressions.push(e);
            sdkLog("Developer Native onAdImpress------");
            break;
        case AdEventKind::Closed:
            NeedReload.store(true);
            sdkLog("Developer Native onAdClose------");
            break;
        case AdEventKind::Clicked: sdkLog("Developer Native onAdClick------"); break;
        default: break;
    }
}

void NativeAdController::update() {
    // Failed loads and closes both lead here; the delay of 2 keeps a failing placement from being
    // requested again at once.
    if (NeedReload.exchange(false)) invoke("loadNative", 2.0f, [this] { loadNative(NativePlacement); });
}

// ---- manager ----

AdSdkManager* AdSdkManager::Instance() { return g_manager.get(); }

AdSdk* AdSdkManager::sdk() const { return services().ads; }

bool AdSdkManager::HasConsent() const { return ConsentGiven(services().prefs); }

void AdSdkManager::onCreate() {
    if (g_manager && g_manager.get() != this) {
        // A manager already exists, so this one removes itself. duplicate_ makes its onDestroy
        // return early, leaving the shared pointer and the channel function to the first.
        duplicate_ = true;
        scene().destroy(&object());
        return;
    }
    Engine* engine = services().engine;
    if (engine && &scene() != &engine->persistent()) {
        // authored in a scene, it moves to the persistent scene so it outlives loads
        duplicate_ = true;
        auto m = std::make_unique<AdSdkManager>();
        m->_settings = _settings;
        engine->persistent().createObject("Ads")->attach(std::move(m));
        scene().destroy(&object());
        return;
    }
    g_manager = this;
    RunCounts = {};
    // the publisher's channel picks the remote configuration's group and goes to the SDK
    QarnAnalysis::OnChannel = [](const std::string& channel) {
        ADConfigData::Instance().ChannelName = channel;
        // Looked up at call time and not captured, so the function holds no pointer to a manager
        // that may be gone. An empty channel is stored but not sent to the SDK.
        if (AdSdkManager* m = g_manager.get(); m && !channel.empty())
            if (AdSdk* s = m->sdk()) s->setChannel(channel);
    };
    if (!_settings && services().assets) _settings = services().assets->get<AdSettings>("Ad Settings");
    if (_settings) {
        AppId = _settings->AppId;
        AppKey = _settings->AppKey;
        IsDebug = _settings->IsDebug;
        RewardVideoPlacements = _settings->RewardVideoPlacements;
        InterstitialVideoPlacements = _settings->InterstitialVideoPlacements;
        BannerPlacement = _settings->BannerPlacement;
        NativePlacement = _settings->NativePlacement;
        NoAds = _settings->NoAds;
    } else {
        Log::warn("AdSdkManager: no \"Ad Settings\"; the default placements are used");
        RewardVideoPlacements = {"rv_main"};
        InterstitialVideoPlacements = {"inter_main"};
    }
    GameObject& o = object();
    // The controllers must exist before InitSDK: with consent already given it can run straight
    // into InitOver, which finds them through Instance() and skips a missing one.
    o.addComponent<RewardedAdController>();
    o.addComponent<InterstitialAdController>();
    o.addComponent<BannerAdController>();
    o.addComponent<NativeAdController>();
    auto* sw = o.addComponent<ServerSwitch>();
    if (_settings) sw->url = _settings->configUrl;
    o.addComponent<UpdateInterShow>();
    InitSDK();
}

void AdSdkManager::onDestroy() {
    if (duplicate_) return;
    if (g_manager.get() == this) {
        g_manager.reset();
        QarnAnalysis::OnChannel = nullptr;
    }
}

// Called from onCreate and then from update until it returns true, so consent given during the run
// takes effect without a restart. consentLogged_ keeps those retries from repeating the message.
bool AdSdkManager::InitSDK() {
    if (mIsInited) return true;
    if (!HasConsent()) {
        if (!consentLogged_) Log::info("Adverts wait for the player's consent; no advert SDK starts before it");
        consentLogged_ = true;
        return false;
    }
    AdSdk* s = sdk();
    if (!s) {
        if (!consentLogged_) Log::warn("AdSdkManager: no advertising SDK in this run");
        consentLogged_ = true;
        return false;
    }
    // Set before the outcome is known: a failed start is not tried again, and InitOver then
    // registers no placements.
    mIsInited = true;
    s->setDebug(IsDebug);
    s->init(AppId, AppKey);
    InitOver(s->initialised());
    return true;
}

void AdSdkManager::InitOver(bool success) {
    Log::info("onInitOver");
    if (!success) {
        Log::warn("The advertising SDK did not start; adverts stay off for this run");
        return;
    }
    if (RewardedAdController* r = RewardedAdController::Instance()) r->Register(RewardVideoPlacements);
    if (InterstitialAdController* i = InterstitialAdController::Instance()) i->Register(InterstitialVideoPlacements);
    if (BannerAdController* b = BannerAdController::Instance()) b->loadBanner(BannerPlacement);
    // This is the permission to show banners; the field of the same name in BannerAdController
    // says whether one is loaded. The manager's ShowBanner and HideBanner do nothing while this
    // one is false.
    mHasBanner = ADConfigData::Instance().AdData.HasBanner;
}

void AdSdkManager::update() {
    if (!mIsInited) InitSDK();
    if (mIsInited)
        if (AdSdk* s = sdk()) s->pump(services().clock.unscaledTime());
    // One log line is written per frame, but the impressions are emptied in full, since the counts
    // and revenue reports are made from them.
    if (auto line = MSGQueue.pop()) Log::info(*line);
    while (auto imp = Impressions.pop()) {
        if (imp->format == AdFormat::Rewarded) PlainEvent("video_finish");
        if (imp->format == AdFormat::Interstitial) {
            RunCounts.interstitials++;
            PlainEvent("Interstitial_finish");
        }
        const AdInfo filtered = Filtered(imp->info);
        if (Reports.impression) Reports.impression(imp->format, filtered);
        // the publisher's event and the revenue report: behind the same consent gate
        if (QarnAnalysis* q = QarnAnalysis::Instance()) q->AdImpression(impressionFormat(imp->format), filtered);
    }
    const InputState& in = services().input;
    bool down = in.padConfirm || in.back || in.keyAxis != glm::vec2(0) || in.padAxis != glm::vec2(0);
    for (const Pointer& p : in.pointers) down = down || p.pressed;
    // Time since the last input, restarted at 0 by a press, a key or pad axis, confirm or back.
    // WaitForIdle compares it with InterDelay.
    mTouchDelayTime = down ? 0.0f : mTouchDelayTime + services().clock.unscaledDt();
}

// Passes on the listed keys and nothing else; a listed key that the SDK did not supply is left
// out. An empty impressionKeys in the settings gives an empty result, as the fallback list is for
// missing settings.
AdInfo AdSdkManager::Filtered(const AdInfo& info) const {
    AdInfo out;
    static const std::vector<std::string> fallback{"placement", "network", "format"};
    const auto& keys = _settings ? _settings->impressionKeys : fallback;
    for (const auto& k : keys)
        if (auto it = info.find(k); it != info.end()) out[k] = it->second;
    return out;
}

void AdSdkManager::PlainEvent(const std::string& name) {
    if (Reports.plainEvent) Reports.plainEvent(name);
    if (name == "Login") AnalyticsSystem::Track(Login());
    else if (QarnAnalysis* q = QarnAnalysis::Instance()) q->LogEvent(name);
}

bool AdSdkManager::HasRewardVideo(const std::string& placementId) const {
    // NoAds answers true even without consent or an SDK, because ShowRewardVideo tests it before
    // mIsInited and grants the reward with no video.
    if (NoAds) return true;
    RewardedAdController* r = RewardedAdController::Instance();
    return mIsInited && r && r->HasRewardVideo(placementId);
}

void AdSdkManager::ShowRewardVideo(RewardedAdController::Callback callBack, const std::string& placementId) {
    RewardedAdController* r = RewardedAdController::Instance();
    if (!r) {
        if (callBack) callBack(false);
        return;
    }
    if (NoAds) {
        r->ResolveNextFrame(std::move(callBack), true);
        return;
    }
    if (!mIsInited) {
        Log::info("Adverts are off until the player agrees: no reward");
        r->ResolveNextFrame(std::move(callBack), false);
        return;
    }
    r->ShowRewardVideo(std::move(callBack), placementId);
}

bool AdSdkManager::HasInterstitialVideo(const std::string& placementId) const {
    InterstitialAdController* i = InterstitialAdController::Instance();
    return mIsInited && i && i->HasInterstitialVideo(placementId);
}

void AdSdkManager::ShowInterstitialVideo(InterstitialAdController::Callback callBack, const std::string& placementId) {
    if (mIsWaitingInter) {
        // one waiting request at a time; this one is over at once
        if (callBack) callBack();
        return;
    }
    mIsWaitingInter = true;
    startRoutine(WaitForIdle(std::move(callBack), placementId), "WaitForIdle");
}

// Takes its arguments by value because the coroutine can outlive the call that started it; a
// reference to placementId could dangle after the wait.
Routine AdSdkManager::WaitForIdle(InterstitialAdController::Callback callBack, std::string placementId) {
    Log::info("开始等待");
    const float delay = ADConfigData::Instance().AdData.InterDelay;
    // With InterDelay 2, a request 0.5 seconds after a touch waits about 1.5 more, and another
    // touch starts the 2 seconds again; a request after 5 idle seconds already meets the
    // condition.
    co_await Wait::until([this, delay] { return mTouchDelayTime >= delay; });
    mIsWaitingInter = false;
    InterstitialAdController* i = InterstitialAdController::Instance();
    // Checked after the wait, since these can change while it lasts. mIsWaitingInter is already
    // false, so the callback may place a new request.
    if (NoAds || !mIsInited || !i) {
        if (callBack) callBack();
        co_return;
    }
    i->ShowInterstitialVideo(std::move(callBack), placementId);
}

bool AdSdkManager::HasBanner() const {
    BannerAdController* b = BannerAdController::Instance();
    return b && b->mHasBanner;
}
bool AdSdkManager::IsBannerShown() const {
    BannerAdController* b = BannerAdController::Instance();
    return b && b->mIsBannerShowing;
}
void AdSdkManager::ShowBanner(bool isTop) {
    if (!mHasBanner) return;
    if (BannerAdController* b = BannerAdController::Instance()) b->ShowBanner(isTop);
}
void AdSdkManager::HideBanner() {
    if (!mHasBanner) return;
    if (BannerAdController* b = BannerAdController::Instance()) b->HideBanner();
}
void AdSdkManager::CleanBanner() {
    if (BannerAdController* b = BannerAdController::Instance()) b->CleanBanner();
}
bool AdSdkManager::HasNative() const {
    NativeAdController* n = NativeAdController::Instance();
    return n && n->HasNative();
}
void AdSdkManager::ShowNative(bool isTop) {
    NativeAdController* n = NativeAdController::Instance();
    if (!n) return;
    if (!n->HasNative()) {
        n->loadNative(NativePlacement);
        return;
    }
    if (IsBannerShown()) HideBanner();
    n->ShowNative(isTop);
    invoke("loadNative", 0.5f, [this] {
        if (NativeAdController* nn = NativeAdController::Instance()) nn->loadNative(NativePlacement);
    });
}
void AdSdkManager::HideNative() {
    if (NativeAdController* n = NativeAdController::Instance()) n->HideNative();
    // After ShowNative hid the banner, the controller brings it back at its Last edge, so the
    // false matters for a banner that was not hidden before.
    if (!IsBannerShown()) ShowBanner(false);
}

// adPosition serves the reports and the log; the placement is left empty, so the first registered
// one is shown. Without a manager the callback gets false before this function returns.
void ShowRewardedAdvert(const std::string& adPosition, std::function<void(bool isReward)> callBack) {
    if (AdSdkManager::Reports.buttonClick) AdSdkManager::Reports.buttonClick("rv", adPosition);
    analytics::AdButtonClick("rv", adPosition);
    AdSdkManager* m = AdSdkManager::Instance();
    if (!m) {
        Log::warn("No advert manager: " + adPosition + " grants nothing");
        if (callBack) callBack(false);
        return;
    }
    m->ShowRewardVideo(std::move(callBack), {});
}

}  // namespace pa
