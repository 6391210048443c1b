#include "game/game.h"

#include <csignal>
#include <filesystem>
#include <iostream>

#include "game/autoplay.h"
#include "game/summary.h"
#include "ui/flight.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/variables.h"

namespace pa {

std::string dataDirFor(const GameOptions& o) { return o.dataDir.empty() ? defaultDataDir() : o.dataDir; }

Game::Game(GameOptions options) : options_(std::move(options)) {
    if (options_.contentDir.empty()) options_.contentDir = PA_CONTENT_DIR;
    engine_ = std::make_unique<Engine>(options_.contentDir);
    ui_ = std::make_unique<UiSystem>(engine_->services());
    camera_ = std::make_unique<CameraBrain>();
}

Game::~Game() {
    quit();
    if (report_) std::fclose(report_);
    stats_.reset();
    engine_.reset();
}

bool Game::start() {
    Services& s = engine_->services();
    s.random.reseed(options_.seed);
    s.headless = options_.headless;
    if (!prefs_) prefs_ = openSqlitePrefs((std::filesystem::path(dataDirFor(options_)) / "prefs.db").string());
    s.prefs = prefs_.get();
    if (!s.audio) {
        silentAudio_ = makeSilentAudio();
        s.audio = silentAudio_.get();
    }
    if (!s.haptics) {
        noHaptics_ = makeNoHaptics();
        s.haptics = noHaptics_.get();
    }
    if (!s.openUrl) s.openUrl = [this](const std::string& url) {
        if (openUrl) openUrl(url);
        else Log::info("open in browser: " + url);
    };
    // a device that plays nothing (every headless run) takes the lengths without synthesis
    for (auto& clip : synthesizeGameSounds(44100, !s.audio->playsSamples())) s.audio->addClip(clip);

    registerGameTypes(engine_->types());
    if (!engine_->loadAssets()) {
        Log::error("content failed to load: the game stops here and leaves the stored progress untouched");
        contentOk_ = false;
        return false;
    }
    std::string first = options_.scene.empty() ? (options_.headless ? "Main" : "Boot") : options_.scene;
    if (!engine_->loadScene(first)) {
        Log::error("the first scene '" + first + "' failed to load: the stored progress is left untouched");
        contentOk_ = false;
        return false;
    }
    contentOk_ = true;
    started_ = true;
    stats_ = std::make_unique<RunStats>(*engine_);
    addSummaryExtras(*this);
    if (options_.autoplay) autoplay_ = std::make_unique<AutoPlayer>(*engine_);
    if (!options_.report.empty()) {
        report_ = std::fopen(options_.report.c_str(), "w");
        if (!report_) Log::error("cannot write the report " + options_.report);
        else std::fputs(stats_->reportHeader().c_str(), report_);
    }
    nextAutosave_ = options_.autosaveSeconds;
    return true;
}

void Game::frame(float dt) {
    if (!started_ || quit_) return;
    Services& s = engine_->services();
    if (autoplay_) autoplay_->drive(s.input, lastUi_, dt);
    ui_->handleInput(scenes());
    engine_->tick(dt);
    bool drew = false;
    if (autoplay_ && s.clock.frame() % 6 == 0) {
        // what a person would see (glancing ten times a second): the autoplay player reads
        // buttons off it
        lastUi_.clear();
        ui_->draw(scenes(), lastUi_);
        drew = true;
    }
    double t = s.clock.time();
    if (report_ && t >= nextReport_) {
        writeReportRow();
        nextReport_ += 1.0;
    }
    if (options_.autosaveSeconds > 0 && t >= nextAutosave_) {
        saveNow();  // credits what is on its way: the screen may change
        nextAutosave_ = t + options_.autosaveSeconds;
        drew = false;
    }
    if (drew) ui_->keepLayout();
}

void Game::buildFrame(gfx::Frame& frame, float dt) {
    frame.items.clear();
    frame.ui.clear();
    frame.time = float(engine_->services().clock.time());
    const std::vector<Scene*> all = scenes();
    if (engine_->activeScene()) frame.camera = camera_->update(*engine_->activeScene(), dt);
    for (Scene* sc : all) collectRenderers(*sc, frame);
    ui_->draw(all, frame.ui);
    ui_->keepLayout();
    lastUi_ = frame.ui;
}

void Game::writeReportRow() { std::fputs(stats_->reportRow(workersHired()).c_str(), report_); }

std::vector<Scene*> Game::scenes() const {
    std::vector<Scene*> out{&engine_->persistent()};
    if (engine_->activeScene()) out.push_back(engine_->activeScene());
    return out;
}

void Game::creditInFlight() {
    if (Scene* s = engine_->activeScene()) flushPendingFlights(*s);
}

void Game::saveNow() {
    pause(true);
    pause(false);
}

void Game::pause(bool paused) {
    if (!started_ || !contentOk_) return;
    if (!paused) {
        engine_->pause(false);
        return;
    }
    creditInFlight();
    PrefsBatch batch(*engine_->services().prefs);
    engine_->pause(true);
}

void Game::quit() {
    if (quit_) return;
    if (started_ && contentOk_) workersAtQuit_ = workersHired();  // the summary is printed after the scene is gone
    quit_ = true;
    if (!started_ || !contentOk_) return;
    creditInFlight();
    PrefsBatch batch(*engine_->services().prefs);
    engine_->quit();
}

std::string Game::summary(double wallMs) const {
    if (!stats_) return "{}";
    return stats_->summaryLine(wallMs);
}

namespace {
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_pause = 0;
void onSignal(int) { g_stop = 1; }
void onPauseSignal(int) { g_pause = 1; }
}  // namespace

int runHeadless(const GameOptions& options) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // SIGUSR1 stands in for the phone leaving the game: the pause notification (which saves)
    std::signal(SIGUSR1, onPauseSignal);
    Game game(options);
    auto t0 = std::chrono::steady_clock::now();
    if (!game.start()) return 2;
    const float step = 1.0f / 60.0f;
    const double seconds = options.seconds > 0 ? options.seconds : 60.0;
    while (!g_stop && !game.engine().quitRequested() && game.services().clock.time() + 1e-9 < seconds) {
        game.frame(step);
        if (g_pause) {
            g_pause = 0;
            game.pause(true);
            double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            std::cout << "{\"paused\":" << game.summary(wall) << "}" << std::endl;
            game.pause(false);
        }
    }
    game.quit();
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::cout << game.summary(wall) << std::endl;
    return 0;
}

int dumpPrefs(const GameOptions& options) {
    auto prefs = openSqlitePrefs((std::filesystem::path(dataDirFor(options)) / "prefs.db").string());
    OrderedJson out = OrderedJson::object();
    for (auto& [k, v] : prefs->all()) {
        if (auto* i = std::get_if<int64_t>(&v)) out[k] = *i;
        else if (auto* d = std::get_if<double>(&v)) out[k] = *d;
        else out[k] = std::get<std::string>(v);
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}

}  // namespace pa
