#include "game/options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ad_sdk_local.h"

namespace pa {

std::string usageText() {
    return "usage: panda-acres [options]\n"
           "  --headless            run without a window (the default when there is no display)\n"
           "  --seconds S           run S seconds of game time, then quit (saving)\n"
           "  --seed N              seed of the run's random source (default 1)\n"
           "  --data-dir DIR        where progress is stored (default $XDG_DATA_HOME/panda-acres)\n"
           "  --autoplay            the built-in player plays the game\n"
           "  --screenshot FILE     write a PNG of the last frame, then quit\n"
           "  --frames N            frames to render before the screenshot (default 120)\n"
           "  --size WxH            window size (default 1280x720)\n"
           "  --fullscreen          start in fullscreen\n"
           "  --report FILE.csv     one row per game second: time, coins, resources, workers\n"
           "  --scene NAME          start in this scene\n"
           "  --autosave S          write progress every S seconds of play (default 30, 0 = off)\n"
           "  --dump-prefs          print every stored key and value as JSON, then quit\n"
           "  --quiet               no info lines on stderr\n"
           "  --ads SCRIPT          scripted advert outcomes: random, or a list of reward, closed,\n"
           "                        fail, notready, both (e.g. reward,closed), cycled per load\n"
           "  --no-ads              advert-free: rewards without a video, no interstitials\n"
           "  --consent yes|no      the consent an earlier launch gave (adverts start only after yes)\n"
           "  --ad-config-url URL   the remote advert configuration (https)\n";
}

std::optional<GameOptions> parseOptions(int argc, char** argv, std::string* error) {
    GameOptions o;
    auto fail = [&](const std::string& e) -> std::optional<GameOptions> {
        if (error) *error = e;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        auto number = [&](const char* s, double& out) {
            if (!s) return false;
            char* end = nullptr;
            out = std::strtod(s, &end);
            return end && *end == 0 && out >= 0 && out < 1e9;
        };
        double d = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--dump-prefs") o.dumpPrefs = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--no-ads") o.noAds = true;
        else if (a == "--seconds") {
            if (!number(next("S"), d)) return fail("--seconds needs a number of seconds");
            o.seconds = d;
        } else if (a == "--seed") {
            const char* s = next("N");
            if (!s) return fail("--seed needs a number");
            char* end = nullptr;
            o.seed = std::strtoull(s, &end, 10);
            if (!end || *end) return fail("--seed needs a number");
        } else if (a == "--frames") {
            if (!number(next("N"), d) || d < 1) return fail("--frames needs a positive number");
            o.frames = int(d);
        } else if (a == "--autosave") {
            if (!number(next("S"), d)) return fail("--autosave needs a number of seconds");
            o.autosaveSeconds = float(d);
        } else if (a == "--size") {
            const char* s = next("WxH");
            int w = 0, h = 0;
            if (!s || std::sscanf(s, "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
                return fail("--size needs WxH, e.g. 1280x720");
            o.width = w;
            o.height = h;
        } else if (a == "--data-dir" || a == "--screenshot" || a == "--report" || a == "--scene" ||
                   a == "--content-dir") {
            const char* s = next("value");
            if (!s || !*s) return fail(a + " needs a value");
            if (a == "--data-dir") o.dataDir = s;
            else if (a == "--screenshot") o.screenshot = s;
            else if (a == "--report") o.report = s;
            else if (a == "--scene") o.scene = s;
            else o.contentDir = s;
        } else if (a == "--ads" || a == "--consent" || a == "--ad-config-url") {
            const char* s = next("value");
            if (!s || !*s) return fail(a + " needs a value");
            std::vector<AdOutcome> script;
            if (a == "--ads") {
                if (!parseAdScript(s, script)) return fail("--ads needs random or a list of reward, closed, fail, notready, both");
                o.adScript = s;
            } else if (a == "--consent") {
                if (std::strcmp(s, "yes") != 0 && std::strcmp(s, "no") != 0) return fail("--consent needs yes or no");
                o.consent = s;
            } else {
                o.adConfigUrl = s;
            }
        } else if (a == "--help" || a == "-h") {
            return fail("");
        } else {
            return fail("unknown option " + a);
        }
    }
    return o;
}

}  // namespace pa
