#pragma once
// The advertising SDK as the game reaches it: initialisation, automatically loaded rewarded
// videos and interstitials, banners and native adverts, and per-format events.
//
// Events arrive on the SDK's own thread. A handler may only record them (atomics, a
// lock-free mailbox); whatever the game does about them happens in its frame step.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pa {

enum class AdFormat : uint8_t { Rewarded, Interstitial, Banner, Native };
constexpr int kAdFormats = 4;

enum class AdEventKind : uint8_t {
    Loaded,
    LoadFailed,
    VideoStart,
    VideoEnd,
    VideoFailed,   // playback failed
    Reward,        // the viewer earned the reward
    Shown,         // an impression (interstitial shown, banner or native impression)
    ShowFailed,
    Clicked,
    Closed,
    AutoRefreshFailed,
};

const char* adEventName(AdEventKind k);

// The SDK's impression information: every value in its text form.
using AdInfo = std::map<std::string, std::string>;

struct AdEvent {
    AdFormat format;
    AdEventKind kind;
    std::string placement;
    AdInfo info;
};

// Where a view goes on the screen, in pixels (origin top-left).
struct AdViewRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class AdSdk {
public:
    using Handler = std::function<void(const AdEvent&)>;  // runs on the SDK's thread
    virtual ~AdSdk() = default;

    // Nothing runs (no thread, no loading) before init.
    virtual void init(const std::string& appId, const std::string& appKey) = 0;
    virtual bool initialised() const = 0;
    virtual void setDebug(bool on) = 0;
    virtual void setChannel(const std::string& channel) = 0;
    // One handler per format; set before init.
    virtual void setHandler(AdFormat format, Handler handler) = 0;

    // Rewarded videos and interstitials load themselves for the registered placements.
    virtual void autoLoad(AdFormat format, const std::vector<std::string>& placements) = 0;
    virtual bool isReady(AdFormat format, const std::string& placement) const = 0;
    // Shows a loaded rewarded video or interstitial; false when none is ready.
    virtual bool show(AdFormat format, const std::string& placement) = 0;

    enum class BannerEdge : uint8_t { Top, Bottom, Last };
    virtual void loadBanner(const std::string& placement, int width, int height) = 0;
    virtual void showBanner(const std::string& placement, BannerEdge edge) = 0;
    virtual void hideBanner(const std::string& placement) = 0;
    virtual void removeBanner(const std::string& placement) = 0;

    virtual void loadNative(const std::string& placement, int width, int height) = 0;
    virtual void renderNative(const std::string& placement, const AdViewRect& parent) = 0;
    virtual void removeNative(const std::string& placement) = 0;

    // Called once a frame from the main thread with the run's unscaled time: the SDK
    // catches up to it and has delivered every event due by then when this returns.
    virtual void pump(double now) = 0;
    // Stops the SDK's thread; no handler runs afterwards.
    virtual void shutdown() = 0;
};

}  // namespace pa
