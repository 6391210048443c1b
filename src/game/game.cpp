#include "game/game.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>

#include "ads/ad_settings.h"
#include "activities/upgrades.h"
#include "analytics/consent.h"
#include "analytics/qarn_analysis.h"
#include "platform/analytics_sdk.h"
#include "platform/publisher_sdk.h"
#include "startup/real_name.h"
#include "game/autoplay.h"
#include "game/milestones.h"
#include "game/places.h"
#include "core/tutorial_channel.h"
#include "platform/ad_sdk_local.h"
#include "platform/web.h"
#include "game/summary.h"
#include "ui/flight.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/synth.h"
#include "platform/ui.h"
#include "platform/start_stamp.h"
#include "platform/variables.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pa {

namespace {

}  // namespace

std::string dataDirFor(const GameOptions& o) { return o.dataDir.empty() ? defaultDataDir() : o.dataDir; }

Game::Game(GameOptions options) : options_(std::move(options)) {
    if (options_.contentDir.empty()) options_.contentDir = PA_CONTENT_DIR;
    engine_ = std::make_unique<Engine>(options_.contentDir);
    ui_ = std::make_unique<UiSystem>(engine_->services());
    camera_ = std::make_unique<CameraBrain>();
    milestones_ = std::make_unique<Milestones>();
}

Game::~Game() {
    quit();
    if (report_) std::fclose(report_);
    stats_.reset();
    engine_.reset();
    if (adSdk_) adSdk_->shutdown();
}

void Game::synthesizeSoundsAhead() {
    if (clipsAhead_.valid()) return;
    std::string path = engine_->contentDir() + "/audio/sounds.json";
    clipsAhead_ = std::async(std::launch::async, [path] { return synthesizeSoundFile(path, 44100, false); });
}

bool Game::start() {
    Services& s = engine_->services();
    s.random.reseed(options_.seed);
    s.headless = options_.headless;
    s.unseen = options_.headless;
    // a headless screen is laid out as a window of its size would be (a 1080 px short side is 1)
    if (options_.headless)
        s.input.uiScale = std::clamp(std::min(s.input.screenSize.x, s.input.screenSize.y) / 1080.0f, 0.5f, 3.0f);
    // a headless run (or one told the time) keeps its own wall clock, moving with play
    if (options_.headless || options_.now >= 0) {
        const double base = options_.now >= 0 ? options_.now : s.wallTime();
        s.wallClock = [&s, base] { return base + s.clock.unscaledTime(); };
    }
    // Synthesis is the longest step of a windowed start: it runs while the store and the
    // content load. A device that plays nothing (every headless run) takes the lengths
    // without synthesis, on this thread.
    const bool lengthsOnly = !s.audio || !s.audio->playsSamples();
    const std::string soundsPath = engine_->contentDir() + "/audio/sounds.json";
    auto clips = clipsAhead_.valid() ? std::move(clipsAhead_)
                                     : std::async(lengthsOnly ? std::launch::deferred : std::launch::async, [&soundsPath, lengthsOnly] {
                                           return synthesizeSoundFile(soundsPath, 44100, lengthsOnly);
                                       });
    if (!prefs_) {
        PrefsOpenReport report;
        prefs_ = std::make_unique<PrefsGate>(openSqlitePrefs(prefsPathFor(options_), PrefsAccess::ReadWrite, &report));
        if (report.state == PrefsState::InUse) {
            Log::error("Panda Acres is already running with the saves in " + dataDirFor(options_) +
                       ": close it first (this one stops without touching them)");
            startProblem_ = StartProblem::InUse;
            return false;
        }
    }
    startStamp("prefs");
    s.prefs = prefs_.get();
    // meshes are kept beside the saves; those prepared with the game are read after them
    if (!options_.prepareInto.empty()) {
        s.cacheDirs = {options_.prepareInto};
    } else {
        s.cacheDirs = {(std::filesystem::path(dataDirFor(options_)) / "cache").string()};
        if (!options_.preparedDir.empty()) s.cacheDirs.push_back(options_.preparedDir);
    }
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
    registerGameTypes(engine_->types());
    if (!engine_->loadAssets()) {
        Log::error("content failed to load: the game stops here and leaves the stored progress untouched");
        contentOk_ = false;
        startProblem_ = StartProblem::Content;
        prefs_->close();
        return false;
    }
    startStamp("assets");
    startAdverts();
    startAnalytics();
    startStamp("sdks");
    for (auto& clip : clips.get()) s.audio->addClip(clip);
    startStamp("sounds");
    std::string first = options_.scene.empty() ? (options_.headless ? "Main" : "Boot") : options_.scene;
    if (!engine_->loadScene(first)) {
        Log::error("the first scene '" + first + "' failed to load: the stored progress is left untouched");
        contentOk_ = false;
        startProblem_ = StartProblem::Content;
        prefs_->close();  // what was built of it saves as it is torn down: nothing may land
        return false;
    }
    startStamp("scene");
    contentOk_ = true;
    started_ = true;
    milestones_->load(*s.prefs);
    if (auto* up = engine_->assets().get<UpgradesDataContext>("Upgrades"))
        up->ONUpgradedActivity.Add(this, [this](const std::string&) { markMilestone("first_upgrade"); });
    stats_ = std::make_unique<RunStats>(*engine_);
    addSummaryExtras(*this);
    stats_->addExtra([this](OrderedJson& j) {
        if (!progressSaved()) j["saved"] = false;
    });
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
    if (!farmerPlaced_ && !options_.lookAt.empty()) placeFarmer();
    if (autoplay_) autoplay_->drive(s.input, *shown_, dt, lastUiVersion_);
    ui_->handleInput(scenes());
    engine_->tick(dt);
    aimView(dt, s.input.screenSize);
    bool drew = false;
    const double t = s.clock.time();
    // what a person would see, glancing five times a game second (about a person's reaction
    // time) at any frame rate: the autoplay player reads buttons off it (the slack keeps a
    // step's rounding from skipping one)
    if (autoplay_ && t + 1e-4 >= nextGlance_) {
        constexpr double kGlance = 0.2;
        nextGlance_ = nextGlance_ + kGlance > t ? nextGlance_ + kGlance : t + kGlance;
        shown_ = &ui_->look(scenes());
        ++lastUiVersion_;
        drew = true;
    }
    if (t >= nextMilestoneLook_) {
        lookForMilestones();
        nextMilestoneLook_ = nextMilestoneLook_ + 1.0 > t ? nextMilestoneLook_ + 1.0 : t + 1.0;
    }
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
    // the camera the last frame aimed the live view with, so flights and markers match the picture
    const glm::vec2 screen(float(frame.width), float(frame.height));
    if (!engine_->services().view.aimed() || screen != engine_->services().view.screenSize()) aimView(0, screen);
    frame.camera = camera_now_;
    for (Scene* sc : all) collectRenderers(*sc, frame);
    ui_->draw(all, frame.ui);
    ui_->keepLayout();
    lastUi_ = frame.ui;
    shown_ = &lastUi_;
    ++lastUiVersion_;
}

void Game::startAdverts() {
    Services& s = engine_->services();
    // told on the command line, the answer is stored as the consent screens store it
    if (options_.consent == "yes") StoreConsent(*s.prefs, true);
    else if (options_.consent == "no") StoreConsent(*s.prefs, false);
    AdSettings* settings = engine_->assets().get<AdSettings>("Ad Settings");
    LocalAdSdkConfig c;
    c.seed = options_.seed;
    c.houseScene = &engine_->persistent();
    // a window shows house adverts unless a script was asked for; headless runs are scripted
    c.mode = options_.headless || !options_.adScript.empty() ? LocalAdSdkConfig::Mode::Scripted
                                                             : LocalAdSdkConfig::Mode::House;
    std::string script = options_.adScript;
    if (settings) {
        if (options_.noAds) settings->NoAds = true;
        if (!options_.adConfigUrl.empty()) settings->configUrl = options_.adConfigUrl;
        if (script.empty()) script = settings->script;
        c.videoSeconds = settings->videoSeconds;
        c.houseSeconds = settings->houseSeconds;
        for (const auto& card : settings->houseCards) c.cards.push_back({card.title, card.text, card.icon, card.color});
    }
    if (!script.empty() && !parseAdScript(script, c.script))
        Log::warn("Advert script '" + script + "' is not understood; outcomes are drawn from the seed");
    adSdk_ = std::make_unique<LocalAdSdk>(std::move(c));
    s.ads = adSdk_.get();
    web_ = makeCurlWebClient();
    s.web = web_.get();
}

void Game::startAnalytics() {
    Services& s = engine_->services();
    analytics_ = makeJsonLinesAnalytics({(std::filesystem::path(dataDirFor(options_)) / "analytics.jsonl").string(), 1u << 20});
    s.analytics = analytics_.get();
    auto publisher = std::make_unique<VeltoSdkEditor>();
    publisher->channel = options_.channel;
    publisher_ = std::move(publisher);
    s.publisher = publisher_.get();
    QarnAnalysis::Settings = PublisherSettings::FromBuildAndEnvironment();
    // testers only: 1 arms the operator panel, "open" also opens it at once
    if (const char* v = std::getenv("PA_OPERATOR_PANEL"); v && (std::string(v) == "1" || std::string(v) == "open")) {
        QarnCheater::Allowed = true;
        QarnCheater::OpenAtStart = std::string(v) == "open";
    }
    RealNameManager::SkipInThisRun = options_.realName == "off" || (options_.realName.empty() && options_.headless);
}

void Game::aimView(float dt, glm::vec2 screen) {
    Services& s = engine_->services();
    const float aspect = screen.x > 0 && screen.y > 0 ? screen.x / screen.y : 0.0f;
    if (engine_->activeScene()) camera_now_ = camera_->update(*engine_->activeScene(), dt, aspect);
    s.view.aim(camera_now_, screen);
}

void Game::markMilestone(const std::string& name) { milestones_->mark(name, engine_->services().clock.time()); }

void Game::placeFarmer() {
    Scene* scene = engine_->activeScene();
    if (!scene) return;
    const auto players = scene->findAllWithTag("Player");
    if (players.empty()) return;  // still on the boot screens
    GameObject* place = scene->find(options_.lookAt);
    if (!place) {
        farmerPlaced_ = true;
        Log::warn("--look-at: no place named " + Log::quote(options_.lookAt) + " in the world; the farmer stays put");
        return;
    }
    // a little in front of it (the camera looks along +Z), so the place shows behind the
    // farmer; on the nearest ground when that is water (beside a bridge)
    GameObject* farmer = players.front();
    const glm::vec3 at = place->position();
    const glm::vec3 front(at.x, farmer->position().y, at.z - 3.0f);
    const glm::vec3 stand = NearestWalkableGround(*scene, front).value_or(front);
    // an island grows in when the world loads: its places and ground sit still once it has
    const bool still = lookAtFrames_ > 0 && glm::length(at - lookAtLast_) < 1e-4f &&
                       glm::length(stand - lookAtStand_) < 1e-4f;
    lookAtLast_ = at;
    lookAtStand_ = stand;
    if (!still && ++lookAtFrames_ < 600) return;
    farmerPlaced_ = true;
    farmer->setPosition(stand);
    Log::info("--look-at: the farmer starts beside " + Log::quote(options_.lookAt));
}

void Game::lookForMilestones() {
    if (!milestones_->reached("first_worker") && workersHired() > 0) markMilestone("first_worker");
    const int islands = islandsInWorld();
    for (int n = 2; n <= islands; ++n) markMilestone("island_" + std::to_string(n));
    if (!milestones_->reached("tutorial"))
        if (auto* ch = engine_->assets().get<TutorialChannel>("Tutorial/Channel"); ch && ch->finished)
            markMilestone("tutorial");
}

void Game::writeReportRow() { std::fputs(stats_->reportRow(workersHired()).c_str(), report_); }

const std::vector<Scene*>& Game::scenes() const {
    scenes_.assign(1, &engine_->persistent());
    if (engine_->activeScene()) scenes_.push_back(engine_->activeScene());
    return scenes_;
}

void Game::creditInFlight() {
    if (Scene* s = engine_->activeScene()) flushPendingFlights(*s);
}

void Game::saveNow() {
    if (!started_ || !contentOk_) return;
    creditInFlight();
    save([this] { engine_->save(); });
}

void Game::pause(bool paused) {
    if (!started_ || !contentOk_) return;
    if (!paused) {
        engine_->pause(false);
        return;
    }
    creditInFlight();
    save([this] { engine_->pause(true); });
}

template <class F>
void Game::save(F&& write) {
    PrefsStore& prefs = *engine_->services().prefs;
    const int before = prefs.failedWrites();
    {
        PrefsBatch batch(prefs);
        write();
        milestones_->save(prefs, engine_->services().clock.time());
    }
    const int failed = prefs.failedWrites() - before;
    failuresInSaves_ += failed;
    lastSaveOk_ = failed == 0;
}

bool Game::progressSaved() const {
    const PrefsStore* prefs = engine_->services().prefs;
    if (!prefs || !prefs->persistent()) return false;
    // a write outside any save (a setting) that failed is lost too, even when the saves landed
    return lastSaveOk_ && prefs->failedWrites() == failuresInSaves_;
}

void Game::quit() {
    if (quit_) return;
    if (started_ && contentOk_) {  // the summary is printed after the scene is gone
        workersAtQuit_ = workerKinds();
        islandsAtQuit_ = islandsInWorld();
    }
    quit_ = true;
    if (!started_ || !contentOk_) return;
    creditInFlight();
    save([this] { engine_->quit(); });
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
    if (!game.start()) return game.startExitCode();
    const float step = 1.0f / float(options.stepHz);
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
    return game.exitCode();
}

int prepareKept(const GameOptions& options) {
    namespace fs = std::filesystem;
    GameOptions o = options;
    o.headless = true;
    o.autoplay = false;
    o.autosaveSeconds = 0;
    o.dataDir = (fs::path(o.prepareInto) / "run").string();
    std::error_code ec;
    fs::remove_all(o.dataDir, ec);
    {
        // one frame of a fresh game lays the ground; the mesh is written before the game goes
        Game game(o);
        if (!game.start()) return game.startExitCode();
        game.frame(1.0f / float(o.stepHz));
        game.quit();
    }
    fs::remove_all(o.dataDir, ec);
    const std::string scene = o.scene.empty() ? "Main" : o.scene;
    if (!fs::is_regular_file(fs::path(o.prepareInto) / (scene + ".navmesh"), ec)) {
        Log::error("prepare: no navigation mesh was made for scene " + scene);
        return 1;
    }
    return 0;
}

std::string prefsPathFor(const GameOptions& o) { return (std::filesystem::path(dataDirFor(o)) / "prefs.db").string(); }

int dumpPrefs(const GameOptions& options) {
    PrefsOpenReport report;
    auto prefs = openSqlitePrefs(prefsPathFor(options), PrefsAccess::ReadOnly, &report);
    if (report.state != PrefsState::ReadOnly) return 1;  // the store logged why
    if (!report.found) Log::info("no saved progress at " + prefsPathFor(options));
    Json out = Json::object();  // sorted like the store, and linear to build
    for (auto& [k, v] : prefs->all()) {
        if (auto* i = std::get_if<int64_t>(&v)) out[k] = *i;
        else if (auto* d = std::get_if<double>(&v)) out[k] = *d;
        else out[k] = std::get<std::string>(v);
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}

}  // namespace pa
