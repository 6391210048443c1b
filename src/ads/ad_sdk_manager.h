#pragma once
// The game's one way to the advertising SDK: the manager and its four formats. Each
// lives once for the whole run, in the persistent scene.
//
// The SDK reports from its own thread. Its handlers only set atomic flags and put records
// (log lines, impressions) into lock-free mailboxes; the controllers act on them in their
// frame step, where callers' callbacks run.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "platform/ad_sdk.h"
#include "platform/object.h"
#include "platform/spsc_queue.h"

namespace pa {

// Who hears of advert activity beyond the game (analytics, the publisher SDK). Unset
// members are skipped.
struct AdReports {
    std::function<void(const std::string& adType, const std::string& adPosition)> buttonClick;
    std::function<void(const std::string& eventName)> plainEvent;     // "video_start", ...
    std::function<void(AdFormat format, const AdInfo& info)> impression;  // reward, inter, banner, native
};

// What the adverts did in this run (the summary line).
struct AdRunCounts {
    int rewarded = 0;       // rewarded videos that started playing
    int rewards = 0;        // rewarded requests resolved with the reward
    int interstitials = 0;  // interstitials shown
};

class AdSdkManager;

// Shared by the four format controllers.
class AdFormatController : public Component {
public:
    std::atomic<bool> NeedReload{false};

protected:
    void registerHandler(AdFormat format);
    void unregisterHandler(AdFormat format);
    // On the SDK's thread: flags, mailboxes, nothing else.
    virtual void onSdkEvent(const AdEvent& e) = 0;
    AdSdk* sdk() const;
    AdFormat format_ = AdFormat::Rewarded;
    bool registered_ = false;
};

class RewardedAdController : public AdFormatController {
public:
    using Callback = std::function<void(bool isReward)>;
    static RewardedAdController* Instance();

    std::atomic<bool> NeedReward{false};
    std::atomic<bool> PlayFailed{false};
    std::atomic<bool> Closed{false};
    std::vector<std::string> RewardVideoPlacements;

    void Register(const std::vector<std::string>& placements);
    bool HasRewardVideo(const std::string& placementId) const;
    // Every request is resolved exactly once from the frame step: true when the viewer
    // earned the reward, false when it failed, was closed early or could not show.
    void ShowRewardVideo(Callback callBack, const std::string& placementId);
    // Resolved on the next frame step, without a video (advert-free mode, or no video).
    void ResolveNextFrame(Callback callBack, bool isReward);
    bool HasPendingRequest() const { return bool(pending_); }

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;
    void onSdkEvent(const AdEvent& e) override;

private:
    void resolve(bool isReward);
    Callback pending_;  // the request on screen
    std::vector<std::pair<Callback, bool>> deferred_;
};

class InterstitialAdController : public AdFormatController {
public:
    using Callback = std::function<void()>;
    static InterstitialAdController* Instance();

    std::atomic<bool> ADClose{false};
    std::vector<std::string> InterstitialVideoPlacements;
    float mInterstitialGapTime = 0;

    void Register(const std::vector<std::string>& placements);
    // The minimum gap, read from the advert settings at use.
    float targetTime() const;
    bool HasInterstitialVideo(const std::string& placementId) const;
    // The callback runs once: when the interstitial has closed, or at once if none shows.
    void ShowInterstitialVideo(Callback callBack, const std::string& placementId);

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;
    void onSdkEvent(const AdEvent& e) override;

private:
    Callback callback_;
};

class BannerAdController : public AdFormatController {
public:
    static BannerAdController* Instance();
    std::atomic<bool> BannerLoad{false};
    std::atomic<bool> LoadFailed{false};
    bool mHasBanner = false;
    bool mNeedShowWhenBannerLoad = false;
    bool mIsBannerShowing = false;
    bool mIsBannerInTop = false;
    bool mIsHideBanner = false;
    std::string BannerPlacement;

    void loadBanner(const std::string& bannerPlacement);
    void ShowBanner(bool isTop);
    void HideBanner();
    void CleanBanner();
    void onBannerLoad(bool success);

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;
    void onSdkEvent(const AdEvent& e) override;
};

class NativeAdController : public AdFormatController {
public:
    static NativeAdController* Instance();
    std::string NativePlacement;
    float scaleX = 1, scaleY = 1;
    bool mNativeAdView = false;  // a rendered view is on screen
    AdViewRect mNativeRect;

    void loadNative(const std::string& nativePlacement);
    bool HasNative() const;
    void ShowNative(bool isTop);
    void HideNative();
    // The parent box on a screen of the given size (1080 x 1920 reference).
    static AdViewRect Layout(bool isTop, int screenW, int screenH);

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;
    void onSdkEvent(const AdEvent& e) override;
};

class AdSdkManager : public Component {
public:
    static AdSdkManager* Instance();
    // Log lines from the SDK's thread, written from the frame loop one a frame.
    static SpscQueue<std::string, 256> MSGQueue;
    // Impressions from the SDK's thread, passed on from the frame loop.
    static SpscQueue<AdEvent, 64> Impressions;
    static AdRunCounts RunCounts;
    static AdReports Reports;

    AdSettings* _settings = nullptr;
    std::string AppId;
    std::string AppKey;
    bool IsDebug = false;
    std::vector<std::string> RewardVideoPlacements;
    std::vector<std::string> InterstitialVideoPlacements;
    std::string BannerPlacement;
    std::string NativePlacement;
    bool NoAds = false;
    bool mIsInited = false;
    bool mHasBanner = false;
    bool mIsWaitingInter = false;
    float mTouchDelayTime = 0;

    template <class V>
    void fields(V& v) {
        v("_settings", _settings);
    }

    // Starts the SDK once the player has agreed; false while consent is missing.
    bool InitSDK();
    // The player's answer on the consent screens: 1 agreed, 0 refused or not asked yet.
    bool HasConsent() const;
    bool HasRewardVideo(const std::string& placementId = {}) const;
    void ShowRewardVideo(RewardedAdController::Callback callBack, const std::string& placementId = {});
    bool HasInterstitialVideo(const std::string& placementId = {}) const;
    void ShowInterstitialVideo(InterstitialAdController::Callback callBack, const std::string& placementId = {});
    bool HasBanner() const;
    bool IsBannerShown() const;
    void ShowBanner(bool isTop);
    void HideBanner();
    void CleanBanner();
    bool HasNative() const;
    void ShowNative(bool isTop);
    void HideNative();

    AdSdk* sdk() const;
    // Impression information passed on: only the listed keys.
    AdInfo Filtered(const AdInfo& info) const;
    static void PlainEvent(const std::string& name);

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;

private:
    Routine WaitForIdle(InterstitialAdController::Callback callBack, std::string placementId);
    void InitOver(bool success);
    bool duplicate_ = false;
    bool consentLogged_ = false;
};

// The rewarded-advert contract of every rewarded button: report the click, ask for a video
// without a placement, and hand the answer to callBack (exactly once). Without a manager
// the answer is no reward.
void ShowRewardedAdvert(const std::string& adPosition, std::function<void(bool isReward)> callBack);

}  // namespace pa
