#pragma once
// Gains made visible: goods flying to their counter, icon bursts across the screen, the
// rising plus-count badge and the counters.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "platform/content.h"
#include "platform/random.h"
#include "platform/ui.h"

namespace pa {

// A designer range; every read of Value draws anew, both ends included.
struct Range {
    float Min = 0;
    float Max = 0;
    template <class V>
    void fields(V& v) {
        v("Min", Min);
        v("Max", Max);
    }
    float Value(Random& r) const {
        if (Max <= Min) return Min;
        // the top of [0,1) is stretched a little so Max itself can come out
        return std::min(Max, Min + (Max - Min) * r.value() * (16777216.0f / 16777215.0f));
    }
};

// A gain waiting for its flight to land. Credited once: by the landing, or earlier by
// flushPendingFlights when the game is paused or quits before it lands.
struct PendingGain {
    std::function<void()> credit;
    bool credited = false;
    void run() {
        if (credited) return;
        credited = true;
        if (credit) credit();
    }
};
// Registers a gain; the returned handle is kept by the flight.
std::shared_ptr<PendingGain> trackPendingGain(std::function<void()> credit);
// Credits every gain still in flight. The game calls it before the savers run on pause
// and on quit.
void flushPendingFlights(Scene& scene);
size_t pendingFlightCount();

// Shared by all users: moves a world object until it sits under its resource's counter.
class MovetoUIAnimation : public Asset {
public:
    ResourecUIlocations* _locations = nullptr;
    std::string _flyingSound = "Whoosh";
    std::string _collectedSound = "Pop";

    template <class V>
    void fields(V& v) {
        v("_locations", _locations);
        v("_flyingSound", _flyingSound);
        v("_collectedSound", _collectedSound);
    }

    using Getter = std::function<glm::vec3()>;
    using Setter = std::function<void(glm::vec3)>;
    // Run the returned routine on one of the caller's components. onComplete runs exactly
    // once: when the object arrives, at once when the counter has no location, or early
    // from flushPendingFlights.
    Routine MoveToUI(Getter getter, Setter setter, float duration, std::string resourceName, float delay,
                     std::function<void()> onComplete = {});
    Routine MoveToUI(Ref<GameObject> transform, float duration, std::string resourceName, float delay,
                     std::function<void()> onComplete = {});

private:
    void play(const std::string& sound);
};

// A burst of icons flying from a counter to a point in the world.
class UIResoureceGenerator : public Component {
public:
    Range _gapTime{0.05f, 0.1f};
    Range _count{5, 8};
    Ref<GameObject> _destination;
    ResourecUIlocations* _locations = nullptr;
    Range _duration{0.4f, 0.6f};
    ResourcesIcons* _icons = nullptr;
    float iconSize = 72;

    template <class V>
    void fields(V& v) {
        v("_gapTime", _gapTime);
        v("_count", _count);
        v("_destination", _destination);
        v("_locations", _locations);
        v("_duration", _duration);
        v("_icons", _icons);
        v("iconSize", iconSize);
    }

    void GenerateResoureceUI(const std::string& resourceName, std::function<void()> onCompleted = {});
    size_t runningBursts() const { return _generatedObjects.size(); }
    size_t liveIcons() const;

protected:
    void onBeforeSave() override;
    void onQuit() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Burst(uint64_t id, std::string resourceName, std::shared_ptr<PendingGain> done);
    Routine IconFlight(uint64_t id, Ref<GameObject> icon, glm::vec2 start, float duration);
    void creditAll();

    std::map<uint64_t, std::vector<Ref<GameObject>>> _generatedObjects;
    std::map<uint64_t, std::shared_ptr<PendingGain>> _completions;
    uint64_t _nextId = 1;
};

// "+N" with the resource icon, rising and fading above a building.
class AddToInventoryAnimation : public UiOverWorld {
public:
    ResourcesIcons* _icons = nullptr;
    Ref<Image> _iconImage;
    Ref<Label> _iconCount;
    std::string _icon;
    int32_t _count = 0;

    template <class V>
    void fields(V& v) {
        v("_icons", _icons);
        v("_iconImage", _iconImage);
        v("_iconCount", _iconCount);
        v("_icon", _icon);
        v("_count", _count);
    }

    void SetEffectResource(const std::string& resource);
    void SetEffectIcon(const std::string& icon) { _icon = icon; }
    void SetEffectCount(int32_t count) { _count = count; }
    void PlayAddToInventoryEffect();
    glm::vec3 worldPosition() const { return _worldPosition; }
    float alpha() const;
    void placeOverWorld() override;

protected:
    void onStart() override;
    // without a UI rectangle it is an object of the world that rises itself
    void lateUpdate() override;

private:
    CanvasGroup* group();
    glm::vec3 _startPosition{0};
    glm::vec3 _worldPosition{0};
    bool _started = false;
};

// An on-screen counter of one resource; it tells the flights where it is.
class ResourceCounter : public Component {
public:
    InventoryDataContext* inventory = nullptr;
    std::string resource = "Coin";
    ResourecUIlocations* _locations = nullptr;
    ResourcesIcons* _icons = nullptr;
    Ref<Label> _countText;
    Ref<Image> _iconImage;
    // A later island's goods: the counter takes no room in the bar until some are held.
    bool hideWhileNone = false;

    template <class V>
    void fields(V& v) {
        v("inventory", inventory);
        v("resource", resource);
        v("hideWhileNone", hideWhileNone);
        v("_locations", _locations);
        v("_icons", _icons);
        v("_countText", _countText);
        v("_iconImage", _iconImage);
    }
    void UpdateUI();
    static constexpr float kRollSeconds = 0.6f;
    int32_t shownCount() const { return _rolled; }  // what the label shows while it rolls

protected:
    void onStart() override;
    void onDestroy() override;
    void lateUpdate() override;

private:
    void tellPlace();
    int32_t _shown = -1;   // the count last seen
    int32_t _rolled = 0;   // the number on the label
    bool _held = false;    // some were held since the start: the counter stays
    UiRect* rect_ = nullptr;  // its own rectangle, found once
    Life rectLife_;
    // what this counter last told the flights (each counter owns its resource's entry)
    ResourecUIlocations* toldIn_ = nullptr;
    std::string toldFor_;
    glm::vec2 toldAt_{0};
    // what the last look at the rectangle read
    glm::vec4 seenRect_{-1};
    ResourecUIlocations* seenIn_ = nullptr;
    std::string seenFor_;
    CountLookup countAt_;
};

}  // namespace pa
