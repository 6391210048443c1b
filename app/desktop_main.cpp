#include <cstdlib>

#include "game/game.h"
#include "platform/log.h"

namespace pa {

#ifndef PA_HAVE_DESKTOP
bool desktopAvailable() { return false; }
int runDesktop(const GameOptions& options) { return runHeadless(options); }
#else
bool desktopAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* v = std::getenv("SDL_VIDEODRIVER");
    return (d && *d) || (w && *w) || (v && *v);
}
int runDesktop(const GameOptions& options) { return runHeadless(options); }
#endif

}  // namespace pa
