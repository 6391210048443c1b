// panda-acres: the game. With a display it opens the window; without one (or with
// --headless) it runs the headless game.
#include <cstdlib>
#include <iostream>

#include "game/game.h"
#include "platform/log.h"

namespace pa {
int runDesktop(const GameOptions& options);  // app/desktop_main.cpp
bool desktopAvailable();
}  // namespace pa

int main(int argc, char** argv) {
    std::string error;
    auto options = pa::parseOptions(argc, argv, &error);
    if (!options) {
        if (!error.empty()) std::cerr << "panda-acres: " << error << "\n";
        std::cerr << pa::usageText();
        return error.empty() ? 0 : 64;
    }
    if (options->quiet) pa::Log::setPrintLevel(pa::LogLevel::Warning);
    if (options->dumpPrefs) return pa::dumpPrefs(*options);
    bool wantWindow = !options->headless && pa::desktopAvailable();
    if (!wantWindow) {
        options->headless = true;
        if (!options->screenshot.empty()) {
            std::cerr << "panda-acres: --screenshot needs a display (try xvfb-run -a)\n";
            return 69;
        }
        return pa::runHeadless(*options);
    }
    return pa::runDesktop(*options);
}
