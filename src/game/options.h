#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pa {

struct GameOptions {
    bool headless = false;
    double seconds = 0;         // 0 = until the window closes
    int stepHz = 30;            // headless game steps per game second
    uint64_t seed = 1;
    std::string dataDir;        // empty = default
    std::string contentDir;
    bool autoplay = false;
    std::string screenshot;     // PNG path
    int frames = 0;             // frames to render before the screenshot (0 = default)
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string report;         // CSV path, one row per game second
    bool dumpPrefs = false;
    std::string exportSave;     // write every stored key to this JSON file, then quit
    std::string importSave;     // replace the store by this file's keys once it checks out, then quit
    std::string scene;          // first scene (default: Boot with a window, Main headless)
    float autosaveSeconds = 30; // 0 = off
    bool quiet = false;
    std::string adScript;       // scripted advert outcomes ("random", "reward,closed,..."); empty = the setting
    bool noAds = false;         // advert-free: rewards at once, no interstitials
    std::string consent;        // "yes" / "no" (also "accept" / "refuse"): the answer an earlier launch gave on the consent screens
    std::string channel;        // the distribution channel the desktop publisher stand-in reports
    std::string realName;       // "on" / "off": ask the real-name check (default: with a window only)
    std::string adConfigUrl;    // the remote advert configuration's address (https)
    double now = -1;            // the wall clock at start (seconds since 1970); < 0: the system's
    std::string lookAt;         // name of a place the farmer starts beside (for pictures of far islands)
    std::string preparedDir;    // work prepared when the game was built (navigation meshes); empty = none
    std::string prepareInto;    // build that work into this folder, then quit
};

// Parses the command line; on a bad option prints usage to stderr and returns nothing.
std::optional<GameOptions> parseOptions(int argc, char** argv, std::string* error);
std::string usageText();

}  // namespace pa
