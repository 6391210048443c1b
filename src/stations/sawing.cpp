/*
 * Turns stocked raw material into a produced resource, one log at a time. Each log runs through a
 * chain of tween and timer callbacks: slide, blade stroke, cut, and again until its last piece,
 * when it is paid for and the next log begins. The batch counters and the working flag decide at
 * the end of each log whether the chain goes on or finishes. A saver carries the log count across
 * restarts, and an upgrader sets blade mesh and speed by level.
 */
#include "stations/sawing.h"
#include "analytics/reports.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/log.h"
#include "platform/scene.h"
#include "stations/processed_goods.h"
#include "ui/audio_manager.h"

namespace pa {

namespace {
// A missing, zero or negative variable counts as 1, so it cannot shrink the pauses scaled by it to
// nothing.
float timeUnit(const FloatVariable* v) { return v && v->Value > 0 ? v->Value : 1.0f; }

// The vector goes out as four separate floats, so "_PlanPosition" is sent as "_PlanPosition.x" to
// "_PlanPosition.w".
void setVector(MeshRenderer& r, const std::string& name, const glm::vec4& v) {
    r.SetFloat(name + ".x", v.x);
    r.SetFloat(name + ".y", v.y);
    r.SetFloat(name + ".z", v.z);
    r.SetFloat(name + ".w", v.w);
}

// Lower-cases its own copy, so "Bamboo" matches too. The unsigned char keeps tolower defined for
// bytes above 127.
bool containsBamboo(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s.find("bamboo") != std::string::npos;
}
}  // namespace

// ---- LogSlice ----

void LogSlice::onCreate() {
    // The resting pose is taken once, so each fall starts from the same place however the previous
    // one ended.
    startPosition = object().localPosition();
    startRotation = object().localRotation();
}

void LogSlice::DoAnimation() {
    GameObject& o = object();
    // The slice may be cut again while still falling; the old tweens would then fight the reset
    // pose.
    scene().tweens().kill(&o);
    o.setLocalPosition(startPosition);
    o.setLocalRotation(startRotation);
    scene().tweens().localMove(&o, startPosition - glm::vec3(0, distance, 0), 0.5f);
    scene().tweens().localRotate(&o, startRotation * glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)), 0.5f);
}

// ---- SawLog ----

float SawLog::unit() const { return timeUnit(_totalTime); }

// Slides per log, rounded and at least one: a length of 2 with slices of 0.5 gives 4. The negated
// comparisons also send NaN to the fallback, which a plain <= 0 would let through to the division.
int32_t SawLog::StepCount() const {
    if (!(_sliceLength > 0) || !(_length > 0)) return 1;
    return std::max<int32_t>(1, int32_t(std::lround(_length / _sliceLength)));
}

void SawLog::setPlane(glm::vec3 p) {
    _planPosition = p;
    if (MeshRenderer* r = _renderer.get()) setVector(*r, "_PlanPosition", glm::vec4(p, 0));
    if (GameObject* q = _quad.get()) q->setPosition(p);
}

void SawLog::onCreate() {
    _startPosition = object().position();
    // Without a quad the plane starts at the log's own position and faces along its right axis,
    // the one it slides on.
    _startPlanPosition = _quad ? _quad->position() : _startPosition;
    if (MeshRenderer* r = _renderer.get()) {
        glm::vec3 n = _quad ? _quad->rotation() * glm::vec3(0, 0, 1) : object().right();
        setVector(*r, "_PlanNormal", glm::vec4(n, 0));
    }
    setPlane(_startPlanPosition);
}

void SawLog::Initialize() {
    // Tweens still running would overwrite the reset positions on later frames, so they go first.
    scene().tweens().kill(this);
    scene().tweens().kill(&object());
    object().setPosition(_startPosition);
    setPlane(_startPlanPosition);
    _remainingLength = _length;
    _step = 0;
}

float SawLog::MoveSeconds() const { return _moveTime * unit(); }

// Slides the log and its cutting plane together by one slice. progress reports the steps done
// before this slide, and the result is true when just the closing slide remains: with 4 steps the
// calls give 0, 0.25, 0.5 and 0.75, and the third returns true.
bool SawLog::Move(std::function<void()> onMoved, float& progress, float delay) {
    const int32_t steps = StepCount();
    progress = std::clamp(float(_step) / float(steps), 0.0f, 1.0f);
    // A negative delay shortens the slide instead of postponing it: 0.3 s with a delay of -0.05
    // takes 0.25 s.
    const float seconds = std::max(MoveSeconds() + std::min(delay, 0.0f), 0.0f);
    delay = std::max(delay, 0.0f);
    const glm::vec3 by = object().right() * _sliceLength;
    scene().tweens().move(&object(), object().position() + by, seconds).delay(delay).onComplete(std::move(onMoved));
    const glm::vec3 from = _planPosition, to = _planPosition + by;
    Ref<SawLog> self(this);
    scene().tweens().value(life(), this, 0, 1, seconds, [self, from, to](float t) {
        if (self) self->setPlane(from + (to - from) * t);
    }).delay(delay);
    _remainingLength -= _sliceLength;
    ++_step;
    return _step >= steps - 1;
}

void SawLog::Cut() {
    // The slide carried the plane one slice along; stepping it back makes each cut of a log fall
    // at the same spot in the world.
    setPlane(_planPosition - object().right() * _sliceLength);
    if (LogSlice* s = _cutLogPrefab.get()) {
        s->object().setActive(true);
        s->DoAnimation();
    }
}

// ---- SawingActivity ----

// Both channels always reach analytics, whichever machine raises them (saw or grinder).
Callback<const RawMaterialCost&>& SawingActivity::rawMaterialCostEvents() {
    // The analytics listener is added while the static is built, so it is there before anyone can
    // raise an event, and is added once. The tag's address serves as its key.
    static Callback<const RawMaterialCost&> events = [] {
        static const int tag = 0;
        Callback<const RawMaterialCost&> c;
        c.Add(static_cast<const void*>(&tag), [](const RawMaterialCost& e) {
            analytics::RawMaterialCost(e.rawmaterial_type, e.change_rawmaterial, e.rawmaterialcyleft, e.method);
        });
        return c;
    }();
    return events;
}

Callback<const SeedsGet&>& SawingActivity::seedsEvents() {
    static Callback<const SeedsGet&> events = [] {
        static const int tag = 0;
        Callback<const SeedsGet&> c;
        c.Add(static_cast<const void*>(&tag), [](const SeedsGet& e) {
            analytics::SeedsGet(e.seeds_type, e.change_seeds, e.seeds_left, e.method);
        });
        return c;
    }();
    return events;
}

Callback<int32_t>& SawingActivity::phaseEvents() {
    static Callback<int32_t> events;
    return events;
}

void SawingActivity::onStart() {
    Activity::onStart();
    addProcessedGood(_producedResource);
}

float SawingActivity::unit() const { return timeUnit(_totalTime); }
bool SawingActivity::isBamboo() const { return containsBamboo(_consumedResource); }

int32_t SawingActivity::GetResourceCount() { return _inventory ? _inventory->GetCount(_consumedResource) : 0; }

void SawingActivity::setBlade(bool on) {
    if (GameObject* b = _sawAnimation.get()) {
        scene().tweens().kill(b);
        // A blade stopped in mid-stroke would stay low, so switching off lifts it back to the top.
        if (!on) {
            glm::vec3 p = b->localPosition();
            b->setLocalPosition({p.x, kBladeUp, p.z});
        }
    }
    if (SawLog* l = _log.get()) l->object().setActive(on);
}

// Empties the stock into the batch, so from here on those logs exist only in the activity's
// counters. The cost event is raised even when nothing was taken, with a change of 0; the phase
// and tutorial steps need at least one log.
void SawingActivity::StartActivity() {
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound(_sawingSound, true, false);
    if (activityLocation) activityLocation->Value = object().position();
    const int32_t n = std::max(GetResourceCount(), 0);
    if (n > 0 && _inventory) _inventory->AddResource(_consumedResource, -n);
    AddLogs(n);
    if (n > 0 && phase >= 0) phaseEvents().Invoke(phase);
    if (n > 0 && tutorial) tutorial->Achieve(phase);
    RawMaterialCost e;
    e.change_rawmaterial = n;
    e.rawmaterial_type = isBamboo() ? "bamboo" : "tree";
    e.method = isBamboo() ? "bamboomachine" : "woodmachine";
    rawMaterialCostEvents().Invoke(e);
    // Nothing to saw: the start the area has announced is closed again right away, so the
    // finish balances it and the button is offered again.
    if (!_isWorking) invoke("Idle", 0, [this] {
        if (!_isWorking) FinishActivity();
    });
}

// Adds to the batch and starts the saw if it stands still. While it works, only the total grows
// and logDone sees it at its next comparison, so the log being sawn is not disturbed. A count of 0
// still starts the saw when loaded logs are waiting.
void SawingActivity::AddLogs(int32_t count) {
    _logCount += count;
    if (_logCount <= 0) {
        _logCount = std::max(_logCount, 0);
        return;
    }
    if (_isWorking) {
        if (SawingProgressUI* ui = _sawingProgressUI.get()) ui->UpdateCount(_produceAmount * GetLogCount());
        return;
    }
    _isWorking = true;
    _pace.reset();
    setBlade(true);
    if (SawingProgressUI* ui = _sawingProgressUI.get()) ui->StartProgress(_produceAmount * GetLogCount());
    sawLog();
}

void SawingActivity::sawLog() {
    if (SawLog* l = _log.get()) l->Initialize();
    step();
}

void SawingActivity::step() {
    SawLog* l = _log.get();
    if (!l) {
        // a saw without its log still pays, one log per stroke time
        invoke("Saw", _pace.next(scene().time(), unit() * 0.7f), [this] { logDone(); });
        return;
    }
    // The answer is kept for cut(), which runs after the stroke and must know whether to saw on or
    // slide the log out.
    _isLastPiece = l->Move([this] { stroke(); }, progress, slideDelay(*l));
    if (SawingProgressUI* ui = _sawingProgressUI.get()) ui->UpdateProgress(progress);
}

// Asks the pace for pause and slide together, then takes the slide off again: with a unit of 1 and
// a slide of 0.3 s, a full 0.4 s leaves a pause of 0.1. A negative result is allowed, as Move
// turns it into a faster slide.
float SawingActivity::slideDelay(const SawLog& l) {
    // the pause before a slide takes up what the last frame ran late
    return _pace.next(scene().time(), unit() * 0.1f + l.MoveSeconds()) - l.MoveSeconds();
}

void SawingActivity::stroke() {
    GameObject* b = _sawAnimation.get();
    if (!b) {
        invoke("Stroke", _pace.next(scene().time(), unit() * 0.15f), [this] { cut(); });
        return;
    }
    // Half the time goes down and half up, the upward tween waiting for the first: 0.1 s makes
    // 0.05 each way. The cut comes once the blade is up again.
    const float t = _pace.next(scene().time(), unit() * 0.1f) / 2;
    const glm::vec3 p = b->localPosition();
    Ref<SawingActivity> self(this);
    scene().tweens().localMove(b, {p.x, kBladeDown, p.z}, t);
    scene().tweens().localMove(b, {p.x, kBladeUp, p.z}, t).delay(t).onComplete([self] {
        if (self) self->cut();
    });
}

// The last cut is followed by one more slide with no stroke after it, so 4 steps mean 4 slides but
// 3 strokes. If the log is gone by then, it counts as done at once and the batch still moves on.
void SawingActivity::cut() {
    SawLog* l = _log.get();
    if (l) l->Cut();
    if (!_isLastPiece) {
        step();
        return;
    }
    if (!l) {
        logDone();
        return;
    }
    Ref<SawingActivity> self(this);
    l->Move([self] { if (self) self->logDone(); }, progress, slideDelay(*l));
    if (SawingProgressUI* ui = _sawingProgressUI.get()) ui->UpdateProgress(progress);
}

void SawingActivity::logDone() {
    // A callback arriving after the batch was closed must not count or pay another log.
    if (!_isWorking) return;
    ++_cutLogsCount;
    pay();
    // Compared with the current total, so logs added meanwhile keep the saw going: 3 cut of 3
    // finishes, 3 of 5 continues.
    if (_cutLogsCount >= _logCount) {
        FinishActivity();
        return;
    }
    if (SawingProgressUI* ui = _sawingProgressUI.get()) ui->UpdateCount(_produceAmount * GetLogCount());
    // Has to come before sawLog: Cut shifts the plane by a slice and Initialize then puts it back.
    // The other way round, the new log would show a displaced plane until its slide began.
    if (SawLog* l = _log.get()) l->Cut();
    sawLog();
}

// The produce is added before the count is read, so seeds_left already includes it. An amount of
// zero or less pays nothing and raises no event.
void SawingActivity::pay() {
    if (!_inventory || _produceAmount <= 0) return;
    _inventory->AddResource(_producedResource, _produceAmount);
    SeedsGet e;
    e.seeds_type = isBamboo() ? "seed_bamboo" : "seed_woods";
    e.change_seeds = _produceAmount;
    e.seeds_left = _inventory->GetCount(_producedResource);
    seedsEvents().Invoke(e);
}

void SawingActivity::FinishActivity() {
    cancelInvoke("Idle");
    _isWorking = false;
    _logCount = 0;
    _cutLogsCount = 0;
    setBlade(false);
    if (SawingProgressUI* ui = _sawingProgressUI.get()) ui->StopProgress();
    // Only a batch the area announced as started is announced as finished; a batch resumed
    // after a restart or loaded by a worker was never announced.
    if (_isActivityRunning) Activity::FinishActivity();
}

void SawingActivity::OnExitActivityArea() {
    Activity::OnExitActivityArea();
    if (_OnExitFactory) _OnExitFactory->Invoke();
}

// Loaded logs are counted at once but sawn a second later. If the player starts within that second
// they join the new batch, 3 loaded and 2 from stock making 5, and the resume finds the saw
// working and does nothing.
void SawingActivity::OnLoaded(int32_t value) {
    if (value <= 0) return;
    _logCount += value;
    invoke("Resume", 1.0f, [this] {
        if (_isWorking || GetLogCount() <= 0) return;
        // resume with the saved logs only: the inventory's logs wait for the player's start
        const int32_t saved = GetLogCount();
        // AddLogs adds its count to the total, so the saved logs are taken out first; otherwise 3
        // would become 6.
        _logCount -= saved;
        AddLogs(saved);
    });
}

// ---- SawingActivitySaver ----

SawingActivity* SawingActivitySaver::activity() const { return object().get<SawingActivity>(); }

// Logs in the batch have already left the inventory, so this number is what preserves them.
// Without an activity it is 0.
std::string SawingActivitySaver::Save() {
    SawingActivity* a = activity();
    return std::to_string(a ? std::max(a->GetLogCount(), 0) : 0);
}

// Only parses and keeps the number; onStart passes it to the activity. Missing or empty text
// leaves nothing to resume.
void SawingActivitySaver::Load() {
    std::optional<std::string> text = Register();
    if (!text || text->empty()) return;
    int32_t v = 0;
    const char* b = text->data();
    const char* e = b + text->size();
    auto [p, ec] = std::from_chars(b, e, v);
    // The whole text must be a number that fits: "12" passes, "12x" stops before the end, and an
    // oversized value sets ec.
    if (ec != std::errc() || p != e) {
        KeepUnreadable("not a log count");
        return;
    }
    if (v < 0) {
        KeepUnreadable("a negative log count");
        return;
    }
    _loaded = v;
}

void SawingActivitySaver::onStart() {
    if (!_loaded) return;
    if (SawingActivity* a = activity())
        a->OnLoaded(*_loaded);
    else
        Log::warn("SawingActivitySaver " + object().name + " has no SawingActivity on its object");
    // Cleared so the same logs cannot be handed over twice.
    _loaded.reset();
}

// ---- SawingActivityUpgrader ----

void SawingActivityUpgrader::UpgradeActivity() {
    // Must precede the clamp, whose upper bound would be -1 for an empty list, below its lower
    // bound.
    if (_upgrades.empty()) {
        Log::warn("SawingActivityUpgrader " + object().name + " has no upgrades");
        return;
    }
    // Levels beyond the list stay on its last entry: with 3 upgrades, level 5 uses index 2.
    const int32_t l = std::clamp<int32_t>(Level(), 0, int32_t(_upgrades.size()) - 1);
    const SawingUpgrade& u = _upgrades[size_t(l)];
    if (MeshRenderer* r = _blade.get()) r->mesh = u.Mesh;
    if (_speedMultiplyer) _speedMultiplyer->Value = u.Speedfactor > 0 ? u.Speedfactor : 1.0f;
}

}  // namespace pa
