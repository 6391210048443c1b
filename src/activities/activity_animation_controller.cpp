/*
 * Carries out the farmer's work on trees, rocks, fields and orbs. StartActivity matches the
 * activity's name to a tool, a trigger and, except for farming, a routine that keeps querying the
 * colliders in reach until StopActivity ends it. Farming is driven from outside through FarmAreas.
 * The id in activityCoroutine doubles as the busy flag, so StopActivity has to run before another
 * activity can follow a routine. ToolTrail manages its own pool of ghosts, and the work only
 * switches its emission on and off.
 */
#include "activities/activity_animation_controller.h"

#include <algorithm>
#include <cmath>

#include "activities/tool_targets.h"
#include "activities/upgrades.h"
#include "core/beat.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/audio_manager.h"

namespace pa {

// ---- ToolTrail ----

void ToolTrail::lateUpdate() {
    const float dt = services().clock.dt();
    for (auto& g : pool_) {
        GameObject* o = g.obj.get();
        if (!o || !o->activeSelf()) continue;
        g.age += dt;
        // The scale falls linearly with age: with a lifetime of 0.18 s, a ghost aged 0.09 s is
        // drawn at half size. A lifetime of zero or less hides it at once.
        const float left = lifetime > 0 ? 1.0f - g.age / lifetime : 0.0f;
        if (left <= 0) {
            o->setActive(false);
            continue;
        }
        o->setLocalScale(glm::vec3(left));
    }
    // The ageing above comes first, so ghosts already dropped keep fading after emission is
    // switched off.
    if (!emitting || ghosts <= 0) return;
    sinceLast_ += dt;
    if (sinceLast_ < spacing) return;
    // Time beyond the spacing is discarded, so at most one ghost drops per frame. With frames of
    // 0.02 s and a spacing of 0.03 s, one appears every second frame, 0.04 s apart.
    sinceLast_ = 0;
    if (pool_.size() < size_t(ghosts)) {
        // ghosts live at the root so they stay where the tool was
        GameObject* o = scene().createObject(object().name + " ghost");
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = gfx::Mesh::RoundedBox;
        r->size = size;
        r->color = color;
        r->castShadow = false;
        r->SetFloat("_Emission", 0.6f);
        pool_.push_back({Ref<GameObject>(o), 0});
    }
    // While the pool fills, next_ points at the ghost just added. Once it is full the index wraps
    // to the oldest one, which is reused even if it is still fading. The modulo keeps the index
    // valid if the ghosts setting changes at run time.
    Ghost& g = pool_[next_ % pool_.size()];
    next_ = (next_ + 1) % size_t(ghosts);
    if (GameObject* o = g.obj.get()) {
        o->setPosition(object().position());
        o->setRotation(object().rotation());
        o->setLocalScale(glm::vec3(1));
        o->setActive(true);
        g.age = 0;
    }
}

int32_t ToolTrail::VisibleGhosts() const {
    int32_t n = 0;
    for (auto& g : pool_)
        if (GameObject* o = g.obj.get(); o && o->activeSelf()) ++n;
    return n;
}

void ToolTrail::onDisable() {
    // Ghosts are not children of the tool, so hiding the tool does not hide them.
    for (auto& g : pool_)
        if (GameObject* o = g.obj.get()) o->setActive(false);
}

void ToolTrail::onDestroy() {
    // Ghosts do not go away with the tool's own hierarchy and have to be destroyed one by one.
    for (auto& g : pool_)
        if (GameObject* o = g.obj.get()) scene().destroy(o);
    pool_.clear();
}

// ---- ActivityAnimationController ----

namespace {
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Returns zero for a missing tool or one without a renderer. The first renderer speaks for the
// whole tool, as setGolden writes one value to all of them.
float firstEmission(const Ref<GameObject>& tool) {
    if (GameObject* t = tool.get())
        if (auto* r = t->getInChildren<MeshRenderer>(true)) return r->GetFloat("_Emission");
    return 0.0f;
}
}  // namespace

void ActivityAnimationController::onCreate() {
    characterAnimator = object().getInChildren<Animator>(true);
    if (!characterAnimator) Log::warn("ActivityAnimationController on " + object().name + " has no Animator");
    if (upgradesDataContext) {
        // Remembers which object was subscribed to, so onDestroy unsubscribes from that one even
        // if the public field has been reassigned.
        _listeningTo = upgradesDataContext;
        upgradesDataContext->ONUpgradedActivity.Add(this, [this](std::string name) { UpdateGrowingDistance(name); });
    }
    // The normal glow has to be read before setGolden overwrites it, otherwise the boosted value
    // of 1 could be stored as the default.
    miningDefaultMaterial = firstEmission(pickAxe);
    choppingDefaultMaterial = firstEmission(axe);
    harvestDefaultMaterial = firstEmission(scissors);
    for (auto* tool : {&axe, &sack, &mushroomBasket, &hammer, &scissors, &watercan, &pickAxe, &wand})
        if (GameObject* t = tool->get()) t->setActive(false);
}

// The event reports upgrades as they happen, so the level already held is applied here.
void ActivityAnimationController::onStart() { UpdateGrowingDistance("Grow"); }

void ActivityAnimationController::onDestroy() {
    if (_listeningTo) _listeningTo->ONUpgradedActivity.Remove(this);
    _listeningTo = nullptr;
}

void ActivityAnimationController::UpdateGrowingDistance(const std::string& activity) {
    if (activity != "Grow") return;
    // The clamp keeps the casts to size_t below from turning a negative level into a huge index.
    const int32_t level = upgradesDataContext ? std::max(0, upgradesDataContext->GetActivityLevel("Grow")) : 0;
    // Level 0 gives 0.5 and level 2 gives 2.5. WateringRoutine adds the harvest multiplier on top.
    growingRadius = float(level) + 0.5f;
    // a level past the authored effects shows none rather than reading past the list
    for (size_t i = 0; i < wateringEffects.size(); ++i)
        if (GameObject* e = wateringEffects[i].get()) e->setActive(i == size_t(level));
    // A level past the end of the list leaves the can in its present colour.
    if (size_t(level) < _wateringCanTextures.size())
        if (GameObject* can = watercan.get())
            for (auto* r : can->getAllInChildren<MeshRenderer>(true)) r->color = _wateringCanTextures[size_t(level)];
}

void ActivityAnimationController::show(const Ref<GameObject>& tool) {
    if (GameObject* t = tool.get()) t->setActive(true);
}

void ActivityAnimationController::setTrigger(const char* name) {
    if (Animator* a = characterAnimator.get()) a->SetTrigger(name);
}

void ActivityAnimationController::setGolden(const Ref<GameObject>& tool, const ActivityAdsSO* boost,
                                            float defaultEmission) {
    GameObject* t = tool.get();
    if (!t) return;
    // Decided once, when the tool comes out: a boost that starts or ends during the work changes
    // the glow only at the next StartActivity.
    const float e = (boost && boost->IsActive()) ? 1.0f : defaultEmission;
    for (auto* r : t->getAllInChildren<MeshRenderer>(true)) r->SetFloat("_Emission", e);
}

ToolTrail* ActivityAnimationController::trailOf(const Ref<GameObject>& tool) {
    GameObject* t = tool.get();
    return t ? t->getInChildren<ToolTrail>(true) : nullptr;
}

void ActivityAnimationController::StartActivity(Activity* activity) {
    // A running routine blocks a second start, so two routines never compete for the animator and
    // the tools.
    if (activityCoroutine != 0 || !activity) return;
    _animated = activity;
    const std::string& name = activity->_activityName;
    if (contains(name, "Chop")) {
        Ref<ToolTrail> trail;
        std::string trigger;
        float radius = 0;
        // The pickaxe hands no trail to the routine, because its trail is switched by
        // ShowPicaxeTrail and HidePicaxeTrail from the animation. Rock is tested before Ice, and
        // any other chopping falls through to the axe.
        if (contains(name, "Rock")) {
            show(pickAxe);
            setGolden(pickAxe, miningActivityAdsSO, miningDefaultMaterial);
            trigger = kMine;
            radius = miningActivityAdsSO ? miningActivityAdsSO->GetRadiusMultiplier() : 1.0f;
        } else if (contains(name, "Ice")) {
            show(hammer);
            trail = trailOf(hammer);
            trigger = kHammer;
            // Ice work ignores the boost: with the default values the hammer reaches 1 while a
            // boosted pickaxe reaches 2.
            radius = miningActivityAdsSO ? miningActivityAdsSO->defaultFarmingRadius : 1.0f;
        } else {
            show(axe);
            setGolden(axe, choppingActivityAdsSO, choppingDefaultMaterial);
            trail = trailOf(axe);
            trigger = kChop;
            radius = choppingActivityAdsSO ? choppingActivityAdsSO->GetRadiusMultiplier() : 1.0f;
        }
        _chopRadius = radius;
        // The routine takes its arguments by value, since it outlives these locals. The radius
        // therefore stays fixed until the work is stopped.
        activityCoroutine = startRoutine(ChoppingRoutine(trail, trigger, radius), "Chopping");
    }
    // No routine is started here, so activityCoroutine stays zero and IsWorking reports false
    // while farming.
    if (contains(name, "Farm")) {
        setTrigger(kFarm);
        show(contains(name, "Rock") ? mushroomBasket : sack);
    }
    // From here on names must match exactly, unlike the substring tests above.
    if (name == "Grow") {
        activityCoroutine = startRoutine(WateringRoutine(), "Watering");
        show(watercan);
    }
    if (name == "Release") {
        show(scissors);
        setGolden(scissors, harvestActivityAdsSO, harvestDefaultMaterial);
        activityCoroutine = startRoutine(CuttingRoutine(), "Cutting");
    }
    if (name == "Magic") {
        show(wand);
        activityCoroutine = startRoutine(MagicRoutine(), "Magic");
    }
}

void ActivityAnimationController::StopActivity() {
    if (activityCoroutine) stopRoutine(activityCoroutine);
    activityCoroutine = 0;
    _animated.reset();
    _chopRadius = 0;
    if (Animator* a = characterAnimator.get()) {
        // every work trigger is cleared, so no tool swings once more after "Done"
        for (const char* t : {kChop, kMine, kHammer, kMagic, kRelease, kGrow, kFarm}) a->ResetTrigger(t);
        a->SetTrigger(kDone);
    }
    // A routine stopped in mid-swing never gets back to the line that ends its emission, so the
    // trails are switched off here.
    for (ToolTrail* t : {trailOf(axe), trailOf(hammer), trailOf(pickAxe)})
        if (t) t->SetEmitting(false);
    for (auto* tool : {&axe, &sack, &watercan, &scissors, &pickAxe, &mushroomBasket, &hammer, &wand})
        if (GameObject* t = tool->get()) t->setActive(false);
    if (AudioManager* audio = AudioManager::Current(services())) audio->StopSound(wateringSound, false);
}

std::vector<Collider*> ActivityAnimationController::query(const glm::vec3& centre, float radius) const {
    return scene().physics().overlapSphere(centre, radius, treeMask, false);
}

void ActivityAnimationController::faceHorizontally(const glm::vec3& target) {
    glm::vec3 d = target - object().position();
    d.y = 0;
    if (glm::dot(d, d) < 1e-8f) return;  // standing on it: keep the heading
    d = glm::normalize(d);
    // The yaw is measured from +Z towards +X: a target straight along +X gives a quarter turn.
    // Dropping the height above keeps the farmer upright.
    object().setRotation(glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0)));
}

void ActivityAnimationController::playOnce(const std::string& sound) {
    if (sound.empty()) return;
    if (AudioManager* audio = AudioManager::Instance(services(), &scene())) audio->PlaySound(sound, true, false);
}

Routine ActivityAnimationController::ChoppingRoutine(Ref<ToolTrail> trail, std::string trigger, float radius) {
    Beat swing;  // swings follow one another every kSwingSeconds at any frame rate
    for (;;) {
        // Each pass starts with the trail off, so it stays off while nothing is in reach.
        if (ToolTrail* t = trail.get()) t->SetEmitting(false);
        std::vector<Collider*> hits = query(object().position(), radius);
        // Any collider on treeMask triggers a swing. One without an IChopTarget is faced but
        // receives no hit.
        if (hits.empty()) {
            swing.reset();
            co_await Wait::frame();
            continue;
        }
        setTrigger(trigger.c_str());
        if (ToolTrail* t = trail.get()) t->SetEmitting(true);
        faceHorizontally(hits.front()->object().position());
        playOnce(trigger == kMine ? MineSound : trigger == kHammer ? HammerSound : ChainsawSound);
        // One hit per object per swing, however many of its colliders were found; held
        // weakly, so whatever is destroyed during the swing is skipped.
        std::vector<Ref<Component>> targets;
        // The target is looked up through the parents, so several colliders of one tree lead to
        // the same object.
        for (Collider* c : hits)
            if (auto* obj = c->object().getInParent<IChopTarget>(true)) {
                Ref<Component> ref(dynamic_cast<Component*>(obj));
                if (std::find(targets.begin(), targets.end(), ref) == targets.end()) targets.push_back(ref);
            }
        // The hit lands at the end of the swing, on the targets chosen at its start, even if the
        // farmer has moved out of reach meanwhile.
        co_await Wait::seconds(swing.next(scene().time(), kSwingSeconds));
        for (auto& ref : targets)
            if (Component* obj = ref.get(); obj && !obj->object().destroyPending())
                dynamic_cast<IChopTarget*>(obj)->Chop(nullptr);
        co_await Wait::frame();
    }
}

Routine ActivityAnimationController::WateringRoutine() {
    playOnce(wateringSound);
    setTrigger(kGrow);
    GameObject* can = watercan.get();
    // Without a can or an anchor, only the area around the farmer is watered.
    Ref<GameObject> anchor(can ? can->findChild("Anchor") : nullptr);
    for (;;) {
        // Recomputed every frame, so an upgrade or a boost takes effect during the work. At level
        // 2 with the default multipliers the reach is 3.5, or 4.5 while boosted.
        const float radius = growingRadius + (harvestActivityAdsSO ? harvestActivityAdsSO->GetRadiusMultiplier() : 0.0f);
        if (GameObject* a = anchor.get()) growFields(a->position(), radius);
        growFields(object().position(), radius);
        co_await Wait::frame();
    }
}

Routine ActivityAnimationController::CuttingRoutine() {
    setTrigger(kRelease);
    for (;;) {
        // Read again each frame, so a boost widens the cut as soon as it starts and narrows it
        // when it ends.
        const float radius = harvestActivityAdsSO ? harvestActivityAdsSO->GetRadiusMultiplier() : 1.0f;
        releaseFields(object().position(), radius);
        if (GameObject* s = scissors.get()) releaseFields(s->position(), radius);
        co_await Wait::frame();
    }
}

void ShootWand(GameObject* wand, GameObject& from) {
    if (!wand) return;
    for (auto& c : wand->components())
        if (auto* shooter = dynamic_cast<IMagicWand*>(c.get())) {
            shooter->Shoot(from);
            return;
        }
}

Routine ActivityAnimationController::MagicRoutine() {
    Beat beat;
    for (;;) {
        // Centred one unit ahead with a radius of 2, the query reaches three units forward and one
        // unit back.
        const glm::vec3 ahead = object().position() + object().forward() * 1.0f;
        std::vector<Collider*> hits = query(ahead, kMagicRadius);
        if (hits.empty()) {
            beat.reset();
            co_await Wait::frame();
            continue;
        }
        faceHorizontally(hits.front()->object().position());
        setTrigger(kMagic);
        // Half a second of animation comes before the shot and a full second after it, so a target
        // that stays in reach draws about one shot every 1.5 s.
        co_await Wait::seconds(beat.next(scene().time(), kSwingSeconds));
        ShootWand(wand.get(), object());
        co_await Wait::seconds(beat.next(scene().time(), 1.0f));
    }
}

void ActivityAnimationController::FarmAreas() {
    const float radius = harvestActivityAdsSO ? harvestActivityAdsSO->GetRadiusMultiplier() : 1.0f;
    if (GameObject* h = hand.get()) farmFields(h->position(), radius);
    farmFields(object().position(), radius);
}

void ActivityAnimationController::ShowPicaxeTrail() {
    if (ToolTrail* t = trailOf(pickAxe)) {
        t->object().setActive(true);
        t->SetEmitting(true);
    }
}

void ActivityAnimationController::HidePicaxeTrail() {
    if (ToolTrail* t = trailOf(pickAxe)) {
        t->SetEmitting(false);
        t->object().setActive(false);
    }
}

// Lets authored events call these methods by name; false means the name is not handled here.
bool ActivityAnimationController::callOperation(std::string_view name) {
    if (name == "FarmAreas") FarmAreas();
    else if (name == "ShowPicaxeTrail") ShowPicaxeTrail();
    else if (name == "HidePicaxeTrail") HidePicaxeTrail();
    else if (name == "StopActivity") StopActivity();
    else return false;
    return true;
}

// ---- work on fields ----


namespace {
// Looks only on the collider's own object, not its parents. Duplicates are dropped and the query's
// order is kept, which sets the delays in farmFields.
std::vector<IFieldTarget*> plantsOf(const std::vector<Collider*>& hits) {
    std::vector<IFieldTarget*> out;
    for (Collider* c : hits)
        if (auto* p = c->object().get<IFieldTarget>())
            if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    return out;
}
template <class Pred>
bool anyIn(const std::vector<IFieldTarget*>& plants, Pred is) {
    return std::any_of(plants.begin(), plants.end(), [&](IFieldTarget* p) { return (p->*is)(); });
}
}  // namespace

void ActivityAnimationController::growFields(const glm::vec3& centre, float radius) {
    auto plants = plantsOf(query(centre, radius));
    // One planted field is enough for every field in reach to get the call, so GrowByPlayer must
    // cope with fields in other states.
    if (!anyIn(plants, &IFieldTarget::IsPlantedField)) return;
    for (IFieldTarget* p : plants) p->GrowByPlayer();
}

void ActivityAnimationController::releaseFields(const glm::vec3& centre, float radius) {
    auto plants = plantsOf(query(centre, radius));
    // The same gate as for growing: one grown field passes the call on to all fields in reach.
    if (!anyIn(plants, &IFieldTarget::IsGrownField)) return;
    for (IFieldTarget* p : plants) p->ReleaseByPlayer();
}

void ActivityAnimationController::farmFields(const glm::vec3& centre, float radius) {
    auto plants = plantsOf(query(centre, radius));
    if (!anyIn(plants, &IFieldTarget::IsEmptyField)) return;
    int n = 0;
    // Fields are worked one after another: four of them get delays of 0, 0.05, 0.10 and 0.15 s.
    // The count restarts with each call, so the hand's batch and the body's batch overlap in time.
    for (IFieldTarget* p : plants) p->FarmByPlayer(hand ? hand : Ref<GameObject>(&object()), float(n++) * kFarmDelayStep);
}

}  // namespace pa
