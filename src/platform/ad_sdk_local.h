#pragma once
// An advertising SDK that needs no network, standing in for a real one with the same
// events in the same order, from a thread of its own.
//
// Scripted mode (headless): each load draws its outcome from a script (a list cycled in
// order, or drawn from the run's seed), so tests and the autoplay player reach every path.
// House mode (a window): a shown advert is a full-screen card of our own drawn with the UI
// kit, with a countdown and a close button; closing before the end earns nothing.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ad_sdk.h"
#include "platform/object.h"
#include "platform/random.h"

namespace pa {

class Scene;

enum class AdOutcome : uint8_t { Reward, Closed, Fail, NotReady, RewardAndFail };
// "reward", "closed", "fail", "notready", "both"; false for anything else.
bool parseAdOutcome(const std::string& text, AdOutcome& out);
// A comma-separated script ("reward,closed"), or "random"; false (and out untouched) when a
// word is unknown.
bool parseAdScript(const std::string& text, std::vector<AdOutcome>& out);

// What a house advert shows: one of the game's own features.
struct HouseAdvertCard {
    std::string title;
    std::string text;
    std::string icon;
    glm::vec4 color{0.98f, 0.80f, 0.30f, 1.0f};
};

struct LocalAdSdkConfig {
    enum class Mode : uint8_t { Scripted, House };
    Mode mode = Mode::Scripted;
    std::vector<AdOutcome> script;  // empty: drawn from the seed
    uint64_t seed = 1;
    double loadSeconds = 1.0;
    double retrySeconds = 5.0;    // after a failed load
    double videoSeconds = 2.0;    // a scripted video's length
    double houseSeconds = 5.0;    // a house advert's countdown
    std::vector<HouseAdvertCard> cards;
    Scene* houseScene = nullptr;  // where house adverts are drawn
};

class LocalAdSdk : public AdSdk {
public:
    explicit LocalAdSdk(LocalAdSdkConfig config);
    ~LocalAdSdk() override;

    void init(const std::string& appId, const std::string& appKey) override;
    bool initialised() const override;
    void setDebug(bool on) override;
    void setChannel(const std::string& channel) override;
    void setHandler(AdFormat format, Handler handler) override;
    void autoLoad(AdFormat format, const std::vector<std::string>& placements) override;
    bool isReady(AdFormat format, const std::string& placement) const override;
    bool show(AdFormat format, const std::string& placement) override;
    void loadBanner(const std::string& placement, int width, int height) override;
    void showBanner(const std::string& placement, BannerEdge edge) override;
    void hideBanner(const std::string& placement) override;
    void removeBanner(const std::string& placement) override;
    void loadNative(const std::string& placement, int width, int height) override;
    void renderNative(const std::string& placement, const AdViewRect& parent) override;
    void removeNative(const std::string& placement) override;
    void pump(double now) override;
    void shutdown() override;

    // The house advert reports what the viewer did (main thread).
    void houseCountdownDone(AdFormat format, const std::string& placement);
    void houseClosed(AdFormat format, const std::string& placement, bool early);
    // For tests: the thread that ran the last handler, and calls seen.
    std::thread::id handlerThread() const;
    bool houseShowing() const;
    const LocalAdSdkConfig& config() const { return config_; }

private:
    enum class Action : uint8_t { Emit, LoadDone, Reload };
    struct Due {
        double at;
        uint64_t order;
        Action action;
        AdEvent event;
    };
    struct FormatState {
        std::vector<std::string> placements;
        bool loaded = false;
        bool loading = false;
        AdOutcome outcome = AdOutcome::Reward;
        size_t scriptIndex = 0;
    };
    void schedule(double at, Action action, AdEvent ev);  // lock held
    void startLoad(AdFormat f, double at);                // lock held
    AdOutcome draw(FormatState& st);                      // lock held
    std::string placementOf(AdFormat f, const std::string& p) const;
    void run();
    void openHouseAdvert(AdFormat f, const std::string& placement);

    LocalAdSdkConfig config_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::thread thread_;
    bool inited_ = false;
    bool stop_ = false;
    bool debug_ = false;
    std::string channel_;
    Handler handlers_[kAdFormats];
    FormatState formats_[kAdFormats];
    std::vector<Due> due_;
    uint64_t nextOrder_ = 0;
    double now_ = 0;           // the last pumped time
    uint64_t pumpSeq_ = 0, doneSeq_ = 0;
    Random random_;
    std::thread::id handlerThread_;
    Ref<GameObject> house_;
    size_t nextCard_ = 0;
};

}  // namespace pa
