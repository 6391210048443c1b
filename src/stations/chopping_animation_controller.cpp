/*
 * Drives a worker's tool, animation and hits while it works an area. StartActivity picks the tool
 * from the activity's name and starts one endless routine, whose id doubles as the busy flag;
 * StopActivity ends it and puts the tools away. The chop routine finds objects in reach, swings,
 * then passes each one the worker component on this same object, while the magic routine fires the
 * wand instead.
 */
#include "stations/chopping_animation_controller.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/beat.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "stations/chopping.h"

namespace pa {

namespace {
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
void show(const Ref<GameObject>& tool, bool on) {
    if (GameObject* t = tool.get()) t->setActive(on);
}
ToolTrail* trailOf(const Ref<GameObject>& tool) {
    GameObject* t = tool.get();
    return t ? t->getInChildren<ToolTrail>(true) : nullptr;
}
}  // namespace

void ChoppingAnimationController::onCreate() {
    characterAnimator = object().getInChildren<Animator>(true);
    if (!chopper()) Log::warn("ChoppingAnimationController on " + object().name + " has no worker to fill");
    for (auto* tool : {&axe, &hammer, &pickAxe, &wand}) show(*tool, false);
}

// The first component implementing IAIChopper wins. ChopRoutine asks again at each swing, so no
// pointer is kept across a wait.
IAIChopper* ChoppingAnimationController::chopper() const {
    for (auto& c : object().components())
        if (auto* a = dynamic_cast<IAIChopper*>(c.get())) return a;
    return nullptr;
}

void ChoppingAnimationController::setTrigger(const char* name) {
    if (Animator* a = characterAnimator.get()) a->SetTrigger(name);
}

void ChoppingAnimationController::faceHorizontally(const glm::vec3& target) {
    glm::vec3 d = target - object().position();
    d.y = 0;
    // A target straight above, below or at the same spot has no horizontal direction, and
    // normalizing a zero vector would give an invalid rotation.
    if (glm::dot(d, d) < 1e-8f) return;
    d = glm::normalize(d);
    // The angle is measured from +z: a target along +z gives 0 degrees and one along +x gives 90.
    object().setRotation(glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0)));
}

void ChoppingAnimationController::StartActivity(Activity* activity) {
    // A second start is ignored until StopActivity clears the id, so changing areas needs a stop
    // first.
    if (!activity || activityCoroutine != 0) return;
    const std::string& name = activity->_activityName;
    if (contains(name, "Chop")) {
        Ref<ToolTrail> trail;
        std::string trigger;
        // "ChopIce" takes the hammer, and a name with neither "Rock" nor "Ice" the axe. The
        // pickaxe passes no trail, since its trail is switched by ShowPicaxeTrail and
        // HidePicaxeTrail.
        if (contains(name, "Rock")) {
            show(pickAxe, true);
            trigger = kMine;
        } else if (contains(name, "Ice")) {
            show(hammer, true);
            trail = trailOf(hammer);
            trigger = kHammer;
        } else {
            show(axe, true);
            trail = trailOf(axe);
            trigger = kChop;
        }
        activityCoroutine = startRoutine(ChopRoutine(trail, trigger), "Chop");
    }
    if (name == "Magic") {
        show(wand, true);
        activityCoroutine = startRoutine(MagicRoutine(), "Magic");
    }
}

void ChoppingAnimationController::StopActivity() {
    if (activityCoroutine) stopRoutine(activityCoroutine);
    activityCoroutine = 0;
    if (Animator* a = characterAnimator.get()) {
        // A swing trigger set but not yet consumed could otherwise start another swing after Done.
        for (const char* t : {kChop, kMine, kHammer, kMagic}) a->ResetTrigger(t);
        a->SetTrigger(kDone);
    }
    for (ToolTrail* t : {trailOf(axe), trailOf(hammer), trailOf(pickAxe)})
        if (t) t->SetEmitting(false);
    for (auto* tool : {&axe, &pickAxe, &hammer, &wand}) show(*tool, false);
}

Routine ChoppingAnimationController::ChopRoutine(Ref<ToolTrail> trail, std::string trigger) {
    Beat swing;  // swings follow one another every kSwingSeconds at any frame rate
    for (;;) {
        if (ToolTrail* t = trail.get()) t->SetEmitting(false);
        std::vector<Collider*> hits = scene().physics().overlapSphere(object().position(), kReach, treeMask, false);
        if (hits.empty()) {
            // The time spent idle must not count towards the next swing's beat.
            swing.reset();
            co_await Wait::frame();
            continue;
        }
        setTrigger(trigger.c_str());
        if (ToolTrail* t = trail.get()) t->SetEmitting(true);
        faceHorizontally(hits.front()->object().position());
        // one hit per object per swing, held weakly across the swing
        std::vector<Ref<ChoppingObject>> targets;
        for (Collider* c : hits)
            if (auto* obj = c->object().getInParent<ChoppingObject>(true)) {
                Ref<ChoppingObject> ref(obj);
                // An object with several colliders appears several times in the overlap, but must
                // be hit once.
                if (std::find(targets.begin(), targets.end(), ref) == targets.end()) targets.push_back(ref);
            }
        // The hit lands at the end of the swing, so stopping during this wait cancels it.
        co_await Wait::seconds(swing.next(scene().time(), kSwingSeconds));
        IAIChopper* worker = chopper();
        // Objects destroyed or about to be destroyed during the swing are skipped. Felled objects
        // and a full worker stack are refused inside Chop.
        for (auto& ref : targets)
            if (ChoppingObject* obj = ref.get(); obj && worker && !obj->object().destroyPending()) obj->Chop(worker);
        co_await Wait::frame();
    }
}

Routine ChoppingAnimationController::MagicRoutine() {
    Beat beat;
    for (;;) {
        // The centre lies 1 ahead, so with radius 2 the search reaches 3 in front but only 1
        // behind.
        const glm::vec3 ahead = object().position() + object().forward() * 1.0f;
        std::vector<Collider*> hits = scene().physics().overlapSphere(ahead, kMagicRadius, treeMask, false);
        if (hits.empty()) {
            beat.reset();
            co_await Wait::frame();
            continue;
        }
        faceHorizontally(hits.front()->object().position());
        setTrigger(kMagic);
        co_await Wait::seconds(beat.next(scene().time(), kSwingSeconds));
        ShootWand(wand.get(), object());
        // Half a second before the shot and one second after it make a cycle of about 1.5 seconds,
        // both timed by the same beat.
        co_await Wait::seconds(beat.next(scene().time(), 1.0f));
    }
}

void ChoppingAnimationController::ShowPicaxeTrail() {
    if (ToolTrail* t = trailOf(pickAxe)) {
        // The trail object has to be active before it can emit, and hiding undoes the two steps in
        // reverse.
        t->object().setActive(true);
        t->SetEmitting(true);
    }
}

void ChoppingAnimationController::HidePicaxeTrail() {
    if (ToolTrail* t = trailOf(pickAxe)) {
        t->SetEmitting(false);
        t->object().setActive(false);
    }
}

// Unknown names return false, which tells the caller that nothing was run.
bool ChoppingAnimationController::callOperation(std::string_view name) {
    if (name == "ShowPicaxeTrail") ShowPicaxeTrail();
    else if (name == "HidePicaxeTrail") HidePicaxeTrail();
    else if (name == "StopActivity") StopActivity();
    else return false;
    return true;
}

}  // namespace pa
