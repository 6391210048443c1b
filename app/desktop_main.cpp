/*
 * Runs the game in a window, or hands it to the headless runner when desktop support is not
 * compiled in or no window opens. Start-up is split in two: a second thread waits for audio and
 * starts the game while this one opens the window, and both meet at a join before either result is
 * used. After that, one loop polls input, advances the game, builds a frame and renders it until a
 * signal, a close request, the game itself or a time or frame limit ends it. Screenshot runs share
 * that loop but take fixed time steps.
 */
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "game/game.h"
#include "platform/log.h"
#include "platform/render_list.h"
#include "platform/start_stamp.h"

#ifdef PA_HAVE_DESKTOP
#include "platform/desktop/desktop.h"
#endif

namespace pa {

#ifndef PA_HAVE_DESKTOP
// Without desktop support this answers false, and runDesktop still links and plays the headless
// game.
bool desktopAvailable() { return false; }
int runDesktop(const GameOptions& options) { return runHeadless(options); }
#else
// A variable that is set but empty counts as absent, so DISPLAY="" alone gives false, while a
// non-empty SDL_VIDEODRIVER is enough without either display variable.
bool desktopAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* v = std::getenv("SDL_VIDEODRIVER");
    return (d && *d) || (w && *w) || (v && *v);
}

namespace {
// This is the type a signal handler may portably write. The handler only sets the flag, and the
// loops below test it once per pass.
volatile std::sig_atomic_t g_quit = 0;
void onSignal(int) { g_quit = 1; }
}  // namespace

int runDesktop(const GameOptions& optionsIn) {
    // A copy, because headless is switched off here and on again if no window opens.
    GameOptions options = optionsIn;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto t0 = std::chrono::steady_clock::now();
    desktop::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    // A screenshot run does not wait for the display's refresh, as its frames advance by a fixed
    // step anyway.
    wo.vsync = options.screenshot.empty();
    // The driver loads while the content, store and sounds are prepared on another thread:
    // the game touches nothing of the window until it has started.
    options.headless = false;
    auto gamePtr = std::make_unique<Game>(options);
    Game& game = *gamePtr;
    startStamp("game-made");
    game.synthesizeSoundsAhead();
    Services& s = game.services();
    auto audioReady = desktop::DesktopWindow::openAudioAsync();
    std::unique_ptr<AudioDevice> audio;
    bool started = false;
    // The thread writes audio, s.audio and started through references to this function's locals.
    // They may be read only after the join, which also makes the writes visible here. The audio
    // device is put in place before game.start().
    std::thread starter([&] {
        audio = audioReady.get();
        startStamp("audio-open");
        s.audio = audio.get();
        started = game.start();
        startStamp("game-started");
    });
    auto window = desktop::DesktopWindow::open(wo);
    startStamp("window-open");
    // Joined before the window is checked, so that no return below leaves the thread running on
    // locals that are gone.
    starter.join();
    startStamp("joined");
    if (!window) {
        if (!options.screenshot.empty()) {
            Log::error("no window could be opened, so no screenshot");
            return 69;
        }
        Log::warn("no window could be opened: running the headless game");
        gamePtr.reset();  // leaves the store as it found it
        options.headless = true;
        return runHeadless(options);
    }
    auto haptics = window->haptics();
    s.haptics = haptics.get();
    desktop::DesktopWindow* win = window.get();
    s.measureText = [win](const std::string& text, float px) { return win->measureText(text, px).x; };
    game.openUrl = [win](const std::string& url) { win->openUrl(url); };
    IconSet icons;
    icons.loadFile(game.engine().contentDir() + "/ui/icons.json");
    win->setIcons(std::move(icons));
    startStamp("icons");

    gfx::Frame frame;
    // The start result is looked at only now because the message needs a window. The loop ends by
    // itself after 600 frames, about ten seconds on a 60 Hz display with vsync.
    if (!started) {
        // show the player what went wrong instead of a game that would overwrite progress
        for (int i = 0; i < 600 && !g_quit; ++i) {
            InputState in;
            if (win->poll(in).quit) break;
            glm::ivec2 size = win->drawableSize();
            // Cleared on each pass, or the panel and text would pile up in frame.ui.
            frame = {};
            frame.width = size.x;
            frame.height = size.y;
            gfx::UiCmd panel;
            panel.kind = gfx::UiKind::Rect;
            // Sizes are fractions of the drawable area: at 1280x720 the panel starts at (128, 252)
            // and measures 1024x216, which puts its middle at (640, 360), where the text is
            // centred.
            panel.pos = {size.x * 0.1f, size.y * 0.35f};
            panel.size = {size.x * 0.8f, size.y * 0.3f};
            panel.color = {1.0f, 0.965f, 0.9f, 1};
            panel.radius = 16;
            panel.outline = 4;
            frame.ui.push_back(panel);
            gfx::UiCmd text;
            text.kind = gfx::UiKind::Text;
            text.pos = {size.x * 0.5f, size.y * 0.5f};
            text.size = {0, 30};
            text.color = {0.2f, 0.18f, 0.18f, 1};
            text.align = gfx::TextAlign::Center;
            text.text = game.startProblem() == Game::StartProblem::InUse
                            ? "Panda Acres is already running with these saves. Close it first."
                            : "The game's content could not be loaded. Your progress is safe.";
            frame.ui.push_back(text);
            win->render(frame);
            if (!options.screenshot.empty()) {
                win->saveScreenshot(options.screenshot);
                break;
            }
        }
        // The exit code comes from the failed start, not from exitCode() as after a played game.
        return game.startExitCode();
    }

    const bool shooting = !options.screenshot.empty();
    const int shotFrames = options.frames > 0 ? options.frames : 120;
    // --seconds with a screenshot: play that much game time quickly, then picture the end
    if (shooting && options.seconds > 0) {
        while (!g_quit && s.clock.time() + 1e-9 < options.seconds) game.frame(1.0f / 60.0f);
    }
    int rendered = 0;
    bool paused = false;
    auto last = std::chrono::steady_clock::now();
    while (!g_quit && !game.engine().quitRequested()) {
        desktop::WindowEvents ev = win->poll(s.input);
        if (ev.quit) break;
        // Pause changes are ignored while shooting, since a paused game would not advance towards
        // its picture.
        if (ev.pauseChanged && !shooting) {
            paused = ev.paused;
            game.pause(paused);
        }
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        // Updated on paused passes too, so the first step after a pause does not contain the whole
        // pause.
        last = now;
        // A fixed step makes the pictured moment depend on the number of frames and not on the
        // machine's speed.
        if (shooting) dt = 1.0f / 60.0f;
        // Only the game's logic stops during a pause; the frame is still built and rendered.
        if (!paused) game.frame(dt);
        if (rendered == 0) startStamp("first-tick");
        glm::ivec2 size = win->drawableSize();
        frame.width = size.x;
        frame.height = size.y;
        s.input.screenSize = glm::vec2(size);
        game.buildFrame(frame, dt);
        if (rendered == 0) startStamp("first-build");
        win->render(frame);
        ++rendered;
        // After a --seconds run the game time has already been played, so ten frames at most are
        // drawn: the default 120 becomes 10, while --frames 3 stays 3.
        if (shooting && rendered >= (options.seconds > 0 ? std::min(shotFrames, 10) : shotFrames)) {
            if (!win->saveScreenshot(options.screenshot)) {
                Log::error("the screenshot could not be written to " + options.screenshot);
                game.quit();
                // A failed write must not report success, so an exit code of 0 becomes 1.
                return game.exitCode() ? game.exitCode() : 1;
            }
            break;
        }
        if (!shooting && options.seconds > 0 && s.clock.time() >= options.seconds) break;
        // Software GL compiles a pipeline variant the first time a pass or shape is drawn. The
        // first frame compiles only what it shows (the splash: a few shapes); every other
        // variant is compiled here, once it is on screen, so the scene that follows starts smooth.
        if (rendered == 1) {
            win->warmUp();
            startStamp("warm-up");
            last = std::chrono::steady_clock::now();  // the game does not jump by the warm-up's time
        }
        // With nothing to advance, the loop drops to at most 20 passes a second.
        if (paused) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The game is ended before its summary and exit code are read.
    game.quit();
    if (options.seconds > 0 || shooting) {
        // Counted from before the game was made, so start-up is part of the wall time.
        double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::cout << game.summary(wall) << std::endl;
    }
    return game.exitCode();
}
#endif

}  // namespace pa
