#pragma once
// The game assembled: services, content, the first scene, the frame loop's game-side steps
// (autosave, the report, the autoplay player). Shared by the headless run and the window.
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "game/options.h"
#include "platform/engine.h"
#include "platform/render_list.h"

namespace pa {

class AdSdk;
class AnalyticsSdk;
class VeltoSdkInterface;
class WebClient;
class AutoPlayer;
class RunStats;
class UiSystem;
class CameraBrain;
class Milestones;
class Warehouse;
class AIChopper;
class AIWizard;
namespace gfx {
struct Frame;
}

// Registers every component and asset type of the game.
void registerGameTypes(TypeRegistry& types);

class Game {
public:
    explicit Game(GameOptions options);
    ~Game();

    // Opens the store, loads content and the first scene. False on a content error or when
    // another instance holds the data directory: then nothing is written to the store, so the
    // player's progress is untouched (startProblem() says which).
    bool start();
    // For a window: starts synthesising every sound now, on other threads, before the audio
    // device is open; start() takes the clips when it needs them.
    void synthesizeSoundsAhead();
    // The store to play on instead of the one in the data directory (before start).
    void usePrefs(std::unique_ptr<PrefsStore> prefs) { prefs_ = std::make_unique<PrefsGate>(std::move(prefs)); }
    // One frame of game time (dt capped by the clock).
    void frame(float dt);
    void pause(bool paused);
    // Quit notifications (everything saves), then the scene is torn down. Idempotent.
    void quit();
    // Writes what a pause writes, in one transaction.
    void saveNow();

    Engine& engine() { return *engine_; }
    Services& services() { return engine_->services(); }
    const GameOptions& options() const { return options_; }
    UiSystem& ui() { return *ui_; }
    // The picture of this frame: camera, renderers of both scenes, the UI on top.
    void buildFrame(gfx::Frame& frame, float dt);
    // The UI commands of the last frame (what a person would see on screen).
    const std::vector<gfx::UiCmd>& lastUi() const { return *shown_; }
    // The JSON summary line of a run.
    std::string summary(double wallMs) const;
    bool contentOk() const { return contentOk_; }
    enum class StartProblem { None, Content, InUse };
    StartProblem startProblem() const { return startProblem_; }
    // The exit code for a failed start.
    int startExitCode() const { return startProblem_ == StartProblem::InUse ? kExitInUse : kExitContent; }
    // True while everything the run has written reached the disk, including the last save.
    bool progressSaved() const;
    // Exit code of a finished run: 0, or kExitNotSaved when progress could not be written.
    int exitCode() const { return progressSaved() ? 0 : kExitNotSaved; }
    static constexpr int kExitContent = 2;
    static constexpr int kExitNotSaved = 3;
    static constexpr int kExitInUse = 4;
    RunStats* stats() { return stats_.get(); }
    // The big steps of the game so far; others mark theirs (e.g. the tutorial's end).
    Milestones& milestones() { return *milestones_; }
    void markMilestone(const std::string& name);
    // Every worker at work: hired farmhands, and choppers and wizards while their advert lasts.
    int workersHired() const;
    struct WorkerKinds {
        int farmhands = 0, choppers = 0, wizards = 0;
    };
    WorkerKinds workerKinds() const;
    // Islands in the world now, the first included.
    int islandsInWorld() const;

    // Hooks set by the front end.
    std::function<void(const std::string&)> openUrl;

private:
    void writeReportRow();
    // Moves the camera brain on and aims the live view with its camera for this screen.
    void aimView(float dt, glm::vec2 screen);
    // Both scenes the frame runs: the persistent one, then the active one.
    const std::vector<Scene*>& scenes() const;
    mutable std::vector<Scene*> scenes_;  // refilled by scenes(), kept to spare an allocation a frame
    // Gains still flying to a counter go into the inventory before anything saves.
    void creditInFlight();
    // Runs one save (pause or quit) and notes whether it reached the disk.
    template <class F>
    void save(F&& write);
    void startAdverts();
    // The milestones the world shows (workers, islands), looked at once a second.
    void lookForMilestones();
    // --look-at: once the farmer is in the world, puts it beside the named place.
    void placeFarmer();

    GameOptions options_;
    std::unique_ptr<AdSdk> adSdk_;      // outlives the engine: its handlers are gone first
    std::unique_ptr<AnalyticsSdk> analytics_;
    std::unique_ptr<VeltoSdkInterface> publisher_;
    void startAnalytics();
    std::unique_ptr<WebClient> web_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<PrefsGate> prefs_;
    std::unique_ptr<AudioDevice> silentAudio_;
    std::future<std::vector<AudioClip>> clipsAhead_;
    std::unique_ptr<Haptics> noHaptics_;
    std::unique_ptr<AutoPlayer> autoplay_;
    std::unique_ptr<RunStats> stats_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<CameraBrain> camera_;
    std::unique_ptr<Milestones> milestones_;
    double nextMilestoneLook_ = 0;
    double nextGlance_ = 0.1;  // game time of the autoplay player's next look at the screen
    bool farmerPlaced_ = false;
    int lookAtFrames_ = 0;
    glm::vec3 lookAtLast_{0.0f};
    glm::vec3 lookAtStand_{0.0f};
    gfx::Camera camera_now_;
    std::vector<gfx::UiCmd> lastUi_;
    const std::vector<gfx::UiCmd>* shown_ = &lastUi_;  // the last drawn frame's or the last look's
    uint64_t lastUiVersion_ = 1;  // changes with lastUi_ (the autoplay player reads it once per change)
    std::FILE* report_ = nullptr;
    double nextReport_ = 0;
    double nextAutosave_ = 0;
    bool contentOk_ = false;
    bool quit_ = false;
    WorkerKinds workersAtQuit_;
    // Each scene's worker components, searched for again only when its objects change.
    struct WorkerComponents {
        uint64_t version = 0;
        std::vector<Warehouse*> warehouses;
        std::vector<AIChopper*> choppers;
        std::vector<AIWizard*> wizards;
    };
    mutable WorkerComponents workerLists_[2];
    void findWorkers(Scene& scene, WorkerComponents& list) const;
    // which of the three kinds each component class is (bits: warehouse, chopper, wizard)
    mutable std::unordered_map<const std::type_info*, uint8_t> workerClasses_;
    int islandsAtQuit_ = 0;
    bool started_ = false;
    StartProblem startProblem_ = StartProblem::None;
    int failuresInSaves_ = 0;   // failed writes during saves, so the rest happened outside them
    bool lastSaveOk_ = true;
};

void addSummaryExtras(Game& game);
int runHeadless(const GameOptions& options);
int dumpPrefs(const GameOptions& options);
// Builds the work every run would do alike (the first scene's navigation mesh) into
// options.prepareInto; 0 when it is there.
int prepareKept(const GameOptions& options);
std::string dataDirFor(const GameOptions& options);
std::string prefsPathFor(const GameOptions& options);

}  // namespace pa
