#pragma once
// The saw: loaded with logs, it slides each log along its bed step by step, strokes the
// blade down between steps, and pays the product when a log is used up.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "activities/activity.h"
#include "activities/activity_upgrader.h"
#include "core/beat.h"
#include "core/callback.h"
#include "core/event_channels.h"
#include "core/save_system.h"
#include "core/tutorial_channel.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/variables.h"
#include "ui/sawing_progress_ui.h"

namespace pa {

// The slice that drops off the log at each cut.
class LogSlice : public Component {
public:
    float distance = 0.5f;
    glm::vec3 startPosition{0};
    glm::quat startRotation{1, 0, 0, 0};

    template <class V>
    void fields(V& v) {
        v("distance", distance);
    }

    void DoAnimation();

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
};

// The log on the saw bed, clipped by a plane that moves with it.
class SawLog : public Component {
public:
    float _length = 2.0f;
    float _sliceLength = 0.2f;
    Ref<MeshRenderer> _renderer;
    Ref<GameObject> _quad;  // marker at the clipping plane
    FloatVariable* _totalTime = nullptr;
    float _moveTime = 0.5f;  // one step, in units of the machine's time
    Ref<LogSlice> _cutLogPrefab;

    template <class V>
    void fields(V& v) {
        v("_length", _length);
        v("_sliceLength", _sliceLength);
        v("_renderer", _renderer);
        v("_quad", _quad);
        v("_totalTime", _totalTime);
        v("_moveTime", _moveTime);
        v("_cutLogPrefab", _cutLogPrefab);
    }

    // Whole steps in one log, at least 1; counted in integers so rounding of the lengths
    // cannot add or drop a step.
    int32_t StepCount() const;
    void Initialize();
    // Slides the log one step after delay seconds, runs onMoved when there; progress is the
    // fill before the step. True when this is the last step with a stroke. A delay below 0
    // (a late frame) shortens the slide itself.
    bool Move(std::function<void()> onMoved, float& progress, float delay);
    float MoveSeconds() const;
    void Cut();

    float RemainingLength() const { return _remainingLength; }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    void setPlane(glm::vec3 p);
    float unit() const;
    glm::vec3 _startPlanPosition{0}, _planPosition{0}, _startPosition{0};
    float _remainingLength = 2.0f;
    int32_t _step = 0;
};

struct SeedsGet {
    std::string seeds_type;
    int32_t change_seeds = 0;
    int32_t seeds_left = 0;
    std::string method = "machine";
};

struct RawMaterialCost {
    std::string rawmaterial_type;
    int32_t change_rawmaterial = 0;
    int32_t rawmaterialcyleft = 0;
    std::string method;
};

class SawingActivity : public Activity {
public:
    EventSO<>* _OnExitFactory = nullptr;
    Ref<SawLog> _log;
    FloatVariable* _totalTime = nullptr;
    Vector3Variable* activityLocation = nullptr;
    Ref<GameObject> _sawAnimation;  // the blade that strokes
    std::string _consumedResource = "Log";
    int32_t _produceAmount = 2;
    Ref<SawingProgressUI> _sawingProgressUI;
    std::string _sawingSound = "Chainsaw";
    int32_t phase = -1;
    TutorialChannel* tutorial = nullptr;  // none: no tutorial

    template <class V>
    void fields(V& v) {
        Activity::fields(v);
        v("_OnExitFactory", _OnExitFactory);
        v("_log", _log);
        v("_totalTime", _totalTime);
        v("activityLocation", activityLocation);
        v("_sawAnimation", _sawAnimation);
        v("_consumedResource", _consumedResource);
        v("_produceAmount", _produceAmount);
        v("_sawingProgressUI", _sawingProgressUI);
        v("_sawingSound", _sawingSound);
        v("phase", phase);
        v("tutorial", tutorial);
    }

    void StartActivity() override;
    void FinishActivity() override;
    void OnExitActivityArea() override;
    int32_t GetResourceCount() override;

    void AddLogs(int32_t count);
    int32_t GetLogCount() const { return _logCount - _cutLogsCount; }
    void AddLog(int32_t value) { _logCount += value; }
    // Restores saved logs: a second later the batch resumes with those logs only.
    void OnLoaded(int32_t value);

    bool IsWorking() const { return _isWorking; }
    float Progress() const { return progress; }

    // Analytics: "gt_rawmaterial_cost" at each start, "gt_seeds_get" at each paid log.
    static Callback<const RawMaterialCost&>& rawMaterialCostEvents();
    static Callback<const SeedsGet&>& seedsEvents();
    // A start that loaded logs, with the tutorial step it achieves.
    static Callback<int32_t>& phaseEvents();

    static constexpr float kBladeDown = 1.35f, kBladeUp = 2.25f;


protected:
    void onStart() override;

private:
    bool isBamboo() const;
    void sawLog();
    void step();
    float slideDelay(const SawLog& l);
    void stroke();
    void cut();
    void logDone();
    void pay();
    void setBlade(bool on);
    float unit() const;

    Beat _pace;  // steps and strokes follow one another at the machine's pace at any frame rate
    bool _isLastPiece = false;
    int32_t _logCount = 0;
    int32_t _cutLogsCount = 0;
    bool _isWorking = false;
    float progress = 0;
};

class SawingActivitySaver : public Saveable {
public:
    std::string Save() override;

protected:
    void Load() override;
    void onStart() override;

private:
    SawingActivity* activity() const;
    std::optional<int32_t> _loaded;
};

struct SawingUpgrade {
    gfx::Mesh Mesh = gfx::Mesh::Cylinder;
    float Speedfactor = 1.0f;
    template <class V>
    void fields(V& v) {
        v("Mesh", Mesh);
        v("Speedfactor", Speedfactor);
    }
};

class SawingActivityUpgrader : public ActivityUpgrader {
public:
    FloatVariable* _speedMultiplyer = nullptr;
    Ref<MeshRenderer> _blade;
    std::vector<SawingUpgrade> _upgrades;

    template <class V>
    void fields(V& v) {
        ActivityUpgrader::fields(v);
        v("_speedMultiplyer", _speedMultiplyer);
        v("_blade", _blade);
        v("_upgrades", _upgrades);
    }

    using ActivityUpgrader::UpgradeActivity;
    void UpgradeActivity() override;
};


}  // namespace pa
