/*
 * Turns the command line into a GameOptions value. parseOptions walks the arguments once, starting
 * from the struct's defaults, and sends numeric values through one of two strict parsers before
 * storing them. The first bad value or unknown name ends the parse with a message and no options,
 * so a caller never gets a half-filled result. A repeated option overwrites its earlier value.
 */
#include "game/options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ad_sdk_local.h"

namespace pa {

// The defaults and limits quoted here are plain text, not read from GameOptions or parseOptions. A
// change to the step range, the window size or the autosave interval has to be made in both
// places.
std::string usageText() {
    return "usage: panda-acres [options]\n"
           "  --headless            run without a window (the default when there is no display)\n"
           "  --seconds S           run S seconds of game time, then quit (saving)\n"
           "  --step HZ             headless game steps per game second (default 30, 10 to 240)\n"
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
           "  --export-save FILE    write every stored key to one JSON file, then quit\n"
           "  --import-save FILE    check FILE whole, keep the saves as a backup file, replace them, quit\n"
           "  --quiet               no info lines on stderr\n"
           "  --ads SCRIPT          scripted advert outcomes: random, or a list of reward, closed,\n"
           "                        fail, notready, both (e.g. reward,closed), cycled per load\n"
           "  --no-ads              advert-free: rewards without a video, no interstitials\n"
           "  --consent accept|refuse  the consent an earlier launch gave (yes|no too); without it the\n"
           "                        stored answer holds, and none stored means refused\n"
           "  --channel NAME        the distribution channel the publisher reports (default none)\n"
           "  --real-name on|off    ask the real-name age check (default: on with a window, off headless)\n"
           "  --ad-config-url URL   the remote advert configuration (https)\n"
           "  --now SECONDS         the wall clock at start, in seconds since 1970 (default: the system's)\n"
           "  --look-at NAME        the farmer starts beside the named place, e.g. \"Timber Isle\"\n"
           "  --prepare DIR         build what every run would (the navigation mesh) into DIR, then quit\n";
}

namespace {
// Whole text only: no sign, no spaces, no trailing text, no hex or exponents.
bool parseDecimal(const char* s, bool allowFraction, double max, double& out) {
    // The text is null when the option was the last argument, because next() has nothing to return
    // then.
    if (!s || !*s) return false;
    bool digits = false, dot = false;
    for (const char* p = s; *p; ++p) {
        if (*p >= '0' && *p <= '9') digits = true;
        else if (*p == '.' && allowFraction && !dot) dot = true;
        else return false;
    }
    // A lone "." gets through the loop and is refused here; "5." and ".5" hold a digit and pass.
    if (!digits) return false;
    // Only digits and at most one point are left, so strtod meets no sign, exponent, "inf" or
    // "nan". A number too large for a double becomes infinity and fails the limit below.
    out = std::strtod(s, nullptr);
    return out <= max;
}

bool parseCount(const char* s, uint64_t max, uint64_t& out) {
    // Twenty characters is the length of 18446744073709551615, the largest uint64_t. Leading zeros
    // count towards it.
    if (!s || !*s || std::strlen(s) > 20) return false;
    uint64_t v = 0;
    for (const char* p = s; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        const uint64_t d = uint64_t(*p - '0');
        // Tests whether v * 10 + d would exceed max without computing it, so nothing wraps. With
        // max 240 and "241", v is 24 and d is 1: 239 / 10 is 23, so it is refused, while "240"
        // gives 24 and passes. max must be at least 9, or max - d itself would wrap.
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}
}  // namespace

std::optional<GameOptions> parseOptions(int argc, char** argv, std::string* error) {
    GameOptions o;
    // Lets a branch end the parse in one return; the message is dropped when the caller gave no
    // error pointer.
    auto fail = [&](const std::string& e) -> std::optional<GameOptions> {
        if (error) *error = e;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value so that the loop does not take it for an option. Each call
        // consumes an argument, so a branch may call it only once.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        double d = 0;
        uint64_t n = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--dump-prefs") o.dumpPrefs = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--no-ads") o.noAds = true;
        else if (a == "--seconds") {
            // 0 passes the parser but is refused here, since in GameOptions it means running until
            // the window closes.
            if (!parseDecimal(next(), true, 1e9, d) || d <= 0) return fail("--seconds needs a number of seconds above 0");
            o.seconds = d;
        } else if (a == "--step") {
            if (!parseCount(next(), 240, n) || n < 10) return fail("--step needs a whole number of steps a second from 10 to 240");
            o.stepHz = int(n);
        } else if (a == "--seed") {
            if (!parseCount(next(), UINT64_MAX, n)) return fail("--seed needs a whole number from 0 to 18446744073709551615");
            o.seed = n;
        } else if (a == "--now") {
            // The parser refuses a minus sign, so the command line cannot produce the negative
            // value that stands for the system's clock.
            if (!parseDecimal(next(), true, 1e11, d)) return fail("--now needs the seconds since 1970");
            o.now = d;
        } else if (a == "--frames") {
            // 0 is refused because the field uses it for "take the default".
            if (!parseCount(next(), 1000000, n) || n < 1) return fail("--frames needs a whole number from 1 to 1000000");
            o.frames = int(n);
        } else if (a == "--autosave") {
            if (!parseDecimal(next(), true, 1e9, d)) return fail("--autosave needs a number of seconds (0 = off)");
            o.autosaveSeconds = float(d);
        } else if (a == "--size") {
            const char* s = next();
            const char* x = s ? std::strchr(s, 'x') : nullptr;
            uint64_t w = 0, h = 0;
            // "1280x720" splits at the first x into "1280" and "720". An empty side or a second x
            // fails in parseCount, and a missing x stops the test before either pointer is used.
            if (!x || !parseCount(std::string(s, x).c_str(), 8192, w) || !parseCount(x + 1, 8192, h) || w < 64 ||
                h < 64)
                return fail("--size needs WxH from 64x64 to 8192x8192, e.g. 1280x720");
            o.width = int(w);
            o.height = int(h);
        } else if (a == "--data-dir" || a == "--screenshot" || a == "--report" || a == "--scene" ||
                   a == "--content-dir" || a == "--look-at" || a == "--prepare") {
            const char* s = next();
            if (!s || !*s) return fail(a + " needs a value");
            // The last else of this chain takes --content-dir, so a name added to the condition
            // above needs its own branch here or its value lands in contentDir.
            if (a == "--data-dir") o.dataDir = s;
            else if (a == "--screenshot") o.screenshot = s;
            else if (a == "--report") o.report = s;
            else if (a == "--scene") o.scene = s;
            else if (a == "--look-at") o.lookAt = s;
            else if (a == "--prepare") o.prepareInto = s;
            else o.contentDir = s;
        } else if (a == "--export-save" || a == "--import-save") {
            const char* s = next();
            if (!s || !*s) return fail(a + " needs a file");
            (a == "--export-save" ? o.exportSave : o.importSave) = s;
        } else if (a == "--ads" || a == "--consent" || a == "--ad-config-url" || a == "--real-name" ||
                   a == "--channel") {
            const char* s = next();
            if (!s || !*s) return fail(a + " needs a value");
            // Filled only to check the advert script; the options keep the text itself, and the
            // parsed list is dropped.
            std::vector<AdOutcome> script;
            if (a == "--ads") {
                if (!parseAdScript(s, script)) return fail("--ads needs random or a list of reward, closed, fail, notready, both");
                o.adScript = s;
            } else if (a == "--consent") {
                const std::string v = s;
                if (v == "yes" || v == "accept") o.consent = "yes";
                else if (v == "no" || v == "refuse") o.consent = "no";
                else return fail("--consent needs accept or refuse (or yes or no)");
            } else if (a == "--channel") {
                o.channel = s;
            } else if (a == "--real-name") {
                if (std::strcmp(s, "on") != 0 && std::strcmp(s, "off") != 0) return fail("--real-name needs on or off");
                o.realName = s;
            } else {
                o.adConfigUrl = s;
            }
        } else if (a == "--help" || a == "-h") {
            // Help ends the parse the same way a bad option does, so the caller gets no options to
            // start a game with.
            return fail("");
        } else {
            return fail("unknown option " + a);
        }
    }
    return o;
}

}  // namespace pa
