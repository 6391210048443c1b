#pragma once
// Everything a component reaches outside the scene: injected once, so a headless run is
// deterministic for a seed.
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/view.h"

namespace pa {

class AdSdk;
class AnalyticsSdk;
class VeltoSdkInterface;
class AssetDb;
class Engine;
class HostPlatform;
class WebClient;

struct Services {
    GameClock clock;
    Random random;
    InputState input;
    PrefsStore* prefs = nullptr;
    AudioDevice* audio = nullptr;
    Haptics* haptics = nullptr;
    AssetDb* assets = nullptr;
    Engine* engine = nullptr;
    AdSdk* ads = nullptr;          // null: a run without adverts
    AnalyticsSdk* analytics = nullptr;     // null: events go nowhere
    VeltoSdkInterface* publisher = nullptr;  // null: no publisher SDK in this run
    WebClient* web = nullptr;      // null: offline
    HostPlatform* host = nullptr;  // the phone's native side; null: a stand-in answers
    // Opens an address in the browser (desktop) or records it (headless).
    std::function<void(const std::string&)> openUrl;
    // Text width in pixels for UI layout; a backend replaces the estimate.
    std::function<float(const std::string&, float)> measureText = [](const std::string& t, float px) {
        return float(t.size()) * px * 0.58f;
    };
    // Where the camera of this frame looks; the game aims it every frame.
    LiveView view;
    // The game's sound player, a component of the persistent scene: found once, then kept
    // here so every scene reaches the same one.
    Ref<Component> soundPlayer;
    bool headless = true;
    // Nobody ever sees this run (a headless game): work that only changes the picture may skip.
    bool unseen = false;
    // Seconds since 1970 on the device's clock; null: the system clock. Headless runs move it
    // with game time, so a run is deterministic.
    std::function<double()> wallClock;
    double wallTime() const;
    // Folders for work kept between runs (navigation meshes): read in order, a fresh result
    // written to the first. Empty: nothing is kept.
    std::vector<std::string> cacheDirs;
};

}  // namespace pa
