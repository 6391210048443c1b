/*
 * Runs workers hired for a limited time by a rewarded advert. WatchVideo asks for the advert,
 * Activate sets the end time, and update then lets the worker pick between its two state
 * components each frame until that time has passed. The states do the walking in their own update;
 * the worker decides on switches from values they change. For the chopper that is the carried
 * count: a full pile sends it to deliver, an empty one back to chopping. For the wizard it is the
 * orb's hit points and whether the chase is finished.
 */
#include "ai/timed_workers.h"
#include "analytics/reports.h"

#include <charconv>

#include "activities/activity.h"
#include "activities/movement.h"
#include "ads/ad_sdk_manager.h"
#include "analytics/reports.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "stacks/item_stack.h"
#include "stations/chopping.h"
#include "stations/chopping_animation_controller.h"
#include "stations/grinding.h"
#include "stations/magic_orb.h"
#include "stations/sawing.h"

namespace pa {

namespace {
// Tries a dynamic_cast on each component because T may be an interface that does not derive from
// Component. Gives the first match, or null when there is none.
template <class T>
T* findIn(GameObject& root) {
    for (Component* c : root.getAllInChildren<Component>(true))
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}
}  // namespace

// ---- TimedWorker ----

float TimedWorker::now() const { return float(scene().time()); }

// Does nothing while the worker is working or an advert is pending, so repeated presses neither
// stack adverts nor extend the working time.
void TimedWorker::WatchVideo() {
    if (isActive || _waiting) return;
    AdSdkManager* m = AdSdkManager::Instance();
    if (!m) {
        Log::warn(object().name + ": no advert manager, the worker stays idle");
        return;
    }
    // Raised before the advert is requested: if the callback ran at once and the flag were set
    // afterwards, it would stay up and block later presses.
    _waiting = true;
    // The callback holds a Ref instead of a bare this and tests it first, so an answer that comes
    // after the worker is gone is dropped.
    Ref<TimedWorker> self(this);
    m->ShowRewardVideo([self](bool isReward) {
        TimedWorker* me = self.get();
        if (!me) return;
        // Cleared with or without a reward, so a player who earned nothing can press again.
        me->_waiting = false;
        if (isReward) me->Activate();
    });
}

void TimedWorker::Activate() {
    // reported once the advert has paid, as the worker starts
    if (AdSdkManager::Reports.buttonClick) AdSdkManager::Reports.buttonClick("rv", adPosition());
    analytics::AdButtonClick("rv", adPosition());
    analytics::AdButtonClick("rv", adPosition());
    isActive = true;
    // An absolute game time, not a countdown: hired at 100 s, the worker stops on the first update
    // after 400 s.
    activeTime = now() + kWorkSeconds;
    // The current state survives the end of a shift, so a chopper whose time ran out on the way to
    // the saw carries on delivering when hired again.
    if (StateBehaviour* s = _currentState.get()) s->EnterState();
    if (GameObject* b = AIBubbleCanvas.get()) b->setActive(false);
}

bool TimedWorker::callOperation(std::string_view name) {
    if (name != "WatchVideo") return false;
    WatchVideo();
    return true;
}

// The old state leaves before the new one enters, so its clean-up, such as ChasingState putting
// the walking speed back, cannot undo what the new state sets.
void TimedWorker::enter(StateBehaviour* next) {
    if (StateBehaviour* s = _currentState.get()) s->ExitState();
    _currentState = next;
    if (next) next->EnterState();
}

void TimedWorker::update() {
    if (!isActive) return;
    // Runs before the time check, so on the last frame the state may still change; the ExitState
    // below then reaches the new one.
    switchStates();
    if (now() > activeTime) {
        // The state that steers is about to be disabled, so the direction must be zeroed here.
        SetDirection(glm::vec3(0));
        isActive = false;
        if (GameObject* b = AIBubbleCanvas.get()) b->setActive(true);
        if (StateBehaviour* s = _currentState.get()) s->ExitState();
    }
}

// ---- AIChopper ----

void AIChopper::onCreate() {
    AIActor::onCreate();
    _choppingState = object().get<ChoppingState>();
    _sawingState = object().get<SawingState>();
}

void AIChopper::onStart() {
    takeControllerDirection();
    if (Activity* a = sawingActivityArea.get(); a && activityLocation) activityLocation->Value = a->object().position();
    if (!_stack) _stack = object().getInChildren<ItemStack>(true);
    // Assigned without EnterState: the worker is not hired yet, and Activate enters the state
    // later.
    _currentState = _choppingState;
    // The state needs its area before it is entered, because EnterState gathers the objects to
    // chop from it.
    if (auto* c = dynamic_cast<ChoppingState*>(_choppingState.get())) c->choppingActivityArea = choppingActivityArea;
    if (GameObject* b = AIBubbleCanvas.get()) b->setActive(!isActive);
}

void AIChopper::switchStates() {
    StateBehaviour* s = _currentState.get();
    // With a capacity of 12 the chopper works until it holds 12, then delivers until it holds 0;
    // counts in between change nothing, so it does not turn back halfway. The test on s keeps a
    // missing current state from matching a missing candidate.
    if (s && s == _choppingState.get() && chopStack >= stackCapacity) enter(_sawingState.get());
    else if (s && s == _sawingState.get() && chopStack <= 0) enter(_choppingState.get());
}

void AIChopper::IncrementChopStack() {
    // the pile and the count move together: a piece the pile cannot show is not taken
    ItemStack* stack = _stack.get();
    // Without a stack object the count still rises, just with nothing shown. Capacity is not
    // checked here; switchStates handles it.
    StackItem* item = stack ? stack->Push() : nullptr;
    if (stack && !item) return;
    ++chopStack;
    if (item) item->EnableItem();
}

// Steers towards the area on each call and returns true once within kDeliveryReach. The direction
// is still set on arrival, so the caller has to stop the worker.
bool AIChopper::MoveToSawArea() {
    Activity* a = sawingActivityArea.get();
    if (!a) return false;
    // where visitors stand: the area's trigger, else its middle
    glm::vec3 to = a->object().position();
    for (Collider* c : a->object().getAll<Collider>())
        if (c->isTrigger) {
            to = a->object().transformPoint(c->center);
            to.y = a->object().position().y;
            break;
        }
    MoveToLocation(to);
    glm::vec3 d = to - object().position();
    // Height is ignored: a target 2 units away and 4 units up counts as 2, inside the reach of 3.
    d.y = 0;
    return glm::length(d) < kDeliveryReach;
}

void AIChopper::AddLogsToSawArea() {
    Activity* a = sawingActivityArea.get();
    if (!a || chopStack <= 0) return;
    // Written before the hand-over, so anything that reads the shared location during it gets the
    // place of this delivery.
    if (activityLocation) activityLocation->Value = a->object().position();
    bool taken = false;
    if (auto* saw = dynamic_cast<SawingActivity*>(a)) {
        saw->AddLogs(chopStack);
        taken = true;
    } else if (auto* grinder = dynamic_cast<GrindingActivity*>(a)) {
        if (activityLocation)
            if (RollingGrinder* r = grinder->_rollingGrinderRotate.get()) activityLocation->Value = r->object().position();
        grinder->StartGrinding(chopStack);
        taken = true;
    }
    if (!taken) {
        // nowhere to put the pile: keep it rather than throw it away
        Log::warn(object().name + ": " + a->object().name + " takes neither logs nor stones; the pile stays on the back");
        return;
    }
    Log::info(object().name + " hands " + std::to_string(chopStack) + " to " + a->object().name + " at " +
              std::to_string(int(now())) + " s");
    // Must come before the count is zeroed. That zero is also what makes switchStates send the
    // worker back to chopping.
    _delivered += chopStack;
    chopStack = 0;
    if (ItemStack* stack = _stack.get())
        while (StackItem* item = stack->Pop()) item->DisableItem();
}

// ---- AIChopperPileSaver ----

std::string AIChopperPileSaver::Save() {
    AIChopper* c = object().get<AIChopper>();
    // A negative count is saved as 0, since Load refuses negative numbers.
    return std::to_string(c ? std::max(c->chopStack, 0) : 0);
}

void AIChopperPileSaver::Load() {
    std::optional<std::string> text = Register();
    if (!text || text->empty()) return;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    // The whole text must be one number: "7" passes, "7x" stops before the end, "-1" parses but is
    // refused, and a value too big for int32_t sets ec.
    if (ec != std::errc() || p != text->data() + text->size() || v < 0) {
        KeepUnreadable("not a pile count");
        return;
    }
    _loaded = v;
}

void AIChopperPileSaver::onStart() {
    AIChopper* c = object().get<AIChopper>();
    if (!c) return;
    // Capped at the present capacity: 15 saved with room for 12 restores 12. Going through
    // IncrementChopStack keeps pile and count equal.
    const int32_t n = std::min(_loaded, c->stackCapacity);
    for (int32_t i = 0; i < n; ++i) c->IncrementChopStack();
    _loaded = 0;
}

// ---- ChoppingState ----

AIActor* ChoppingState::actor() const { return object().get<AIActor>(); }

ChoppingAnimationController* ChoppingState::tools() const { return object().get<ChoppingAnimationController>(); }

void ChoppingState::EnterState() {
    StateBehaviour::EnterState();
    Activity* area = choppingActivityArea.get();
    if (ChoppingAnimationController* t = tools(); t && area) t->StartActivity(area);
    // Rebuilt on each entry from the area's direct children; deeper objects are not found.
    _activityObjects.clear();
    if (area)
        for (GameObject* ch : area->object().children())
            if (auto* o = ch->get<ChoppingObject>()) _activityObjects.emplace_back(o);
    if (AIActor* a = actor()) a->SetDirection(glm::vec3(0));
}

void ChoppingState::ExitState() {
    StateBehaviour::ExitState();
    // Forgetting the target makes the next entry search afresh.
    targetObject.reset();
    isTargetObjectFound = false;
    if (ChoppingAnimationController* t = tools()) t->StopActivity();
}

void ChoppingState::update() {
    AIActor* a = actor();
    Activity* area = choppingActivityArea.get();
    if (!a || !area) return;
    if (area->_activityName == "Magic") {
        Component* orb = nullptr;
        // The wizard's chosen orb comes first; the first orb found in the area serves when there
        // is none.
        if (auto* w = dynamic_cast<AIWizard*>(a)) orb = w->MagicOrbComponent();
        if (!orb) orb = dynamic_cast<Component*>(findIn<IMagicOrb>(area->object()));
        if (!orb) return;
        // close enough for the wand, not inside the orb
        glm::vec3 d = orb->object().position() - object().position();
        d.y = 0;
        if (glm::length(d) > 2.0f) a->MoveToLocation(orb->object().position());
        else a->SetDirection(glm::vec3(0));
        return;
    }
    if (ChoppingObject* t = targetObject.get()) {
        // stand beside it, not inside it: the tool reaches from there
        glm::vec3 to = t->object().position();
        glm::vec3 d = object().position() - to;
        d.y = 0;
        if (glm::length(d) > 1.1f) a->MoveToLocation(to);
        else a->SetDirection(glm::vec3(0));
        // A target that is growing again has been felled, so it is let go and the next update
        // looks for another.
        if (t->IsGrowing()) {
            targetObject.reset();
            isTargetObjectFound = false;
        }
        return;
    }
    // Reached without a target. The first object not growing is taken, in child order and not by
    // distance, and walking starts on the next update. If all are growing, the worker stands and
    // looks again each frame.
    a->SetDirection(glm::vec3(0));
    for (auto& o : _activityObjects)
        if (ChoppingObject* c = o.get(); c && !c->IsGrowing()) {
            targetObject = c;
            isTargetObjectFound = true;
            return;
        }
}

// ---- SawingState ----

void SawingState::update() {
    auto* chopper = object().get<AIChopper>();
    if (!chopper) return;
    // Delivers in the frame it arrives. It never leaves the state itself: the emptied count makes
    // the chopper switch.
    if (chopper->MoveToSawArea()) {
        chopper->SetDirection(glm::vec3(0));
        chopper->AddLogsToSawArea();
    }
}

// ---- AIWizard ----

void AIWizard::onCreate() {
    AIActor::onCreate();
    _choppingState = object().get<ChoppingState>();
    _chasingState = object().get<ChasingState>();
}

void AIWizard::onStart() {
    takeControllerDirection();
    _currentState = _choppingState;
    if (auto* c = dynamic_cast<ChoppingState*>(_choppingState.get())) c->choppingActivityArea = choppingActivityArea;
    std::vector<Component*> all = orbs();
    // Falls back to a spent orb when none has hit points, because switchStates does nothing
    // without an orb.
    if (!all.empty()) _magicOrb = nextOrb() ? nextOrb() : all.front();
    if (GameObject* b = AIBubbleCanvas.get()) b->setActive(!isActive);
}

std::vector<Component*> AIWizard::orbs() const {
    std::vector<Component*> out;
    if (Activity* a = choppingActivityArea.get())
        for (Component* c : a->object().getAllInChildren<Component>(true))
            if (dynamic_cast<IMagicOrb*>(c)) out.push_back(c);
    return out;
}

Component* AIWizard::nextOrb() const {
    for (Component* c : orbs())
        if (dynamic_cast<IMagicOrb*>(c)->HitPoints() > 0) return c;
    return nullptr;
}

IMagicOrb* AIWizard::MagicOrb() const { return dynamic_cast<IMagicOrb*>(_magicOrb.get()); }

void AIWizard::chaseFairyOf(Component* orb) {
    auto* chase = dynamic_cast<ChasingState*>(_chasingState.get());
    // The pa:: is needed because the member function MagicOrb hides the class of that name here.
    auto* magic = dynamic_cast<pa::MagicOrb*>(orb);
    if (!chase || !magic) return;
    if (FairyMushroom* f = magic->_fairy.get()) {
        chase->fairy = &f->object();
        if (!chase->CollectiblesTransform) chase->CollectiblesTransform = f->_collectiblesTransform;
        f->AIChaserTransform = &object();
    }
}

void AIWizard::switchStates() {
    IMagicOrb* orb = MagicOrb();
    if (!orb) return;
    StateBehaviour* s = _currentState.get();
    if (s && s == _chasingState.get()) {
        auto* chase = dynamic_cast<ChasingState*>(s);
        const bool done = chase && chase->Done();
        // An orb with hit points again is resumed even in mid-chase. If it is still spent, the
        // wizard moves to another orb only once the chase is done; otherwise next is null and it
        // stays in this state.
        Component* next = orb->HitPoints() > 0 ? _magicOrb.get() : (done ? nextOrb() : nullptr);
        if (next) {
            _magicOrb = next;
            enter(_choppingState.get());
        }
    } else if (s && s == _choppingState.get() && orb->HitPoints() <= 0) {
        // Comes before enter, because ChasingState marks its fairy on entering.
        chaseFairyOf(_magicOrb.get());
        enter(_chasingState.get());
    }
}

// ---- ChasingState ----

void ChasingState::EnterState() {
    StateBehaviour::EnterState();
    if (GameObject* f = fairy.get())
        if (auto* fm = f->get<FairyMushroom>()) fm->AIChaserTransform = &object();
    // The normal speed is read on the first entry only, before update can raise it to moveSpeed.
    if (_taken) return;
    _taken = true;
    _thirdPersonController = object().get<ThirdPersonController>();
    if (ThirdPersonController* c = _thirdPersonController.get()) _defaultSpeed = c->MoveSpeed;
    _aiActor = object().get<AIActor>();
}

void ChasingState::ExitState() {
    // the fairy runs from the wizard only while the wizard chases it (not once its time is up)
    if (GameObject* f = fairy.get())
        if (auto* fm = f->get<FairyMushroom>(); fm && fm->AIChaserTransform.get() == &object()) fm->AIChaserTransform.reset();
    // Before the first entry _defaultSpeed is 0, and writing that would stop the worker from
    // walking.
    if (ThirdPersonController* c = _thirdPersonController.get(); c && _taken) c->MoveSpeed = _defaultSpeed;
    StateBehaviour::ExitState();
}

bool ChasingState::fairyHolds() const {
    GameObject* f = fairy.get();
    if (!f || !f->activeInHierarchy()) return false;
    // FairyMushroom answers for itself; on other objects the first IFairyChase component decides.
    // An inactive fairy counts as empty.
    if (auto* m = f->get<FairyMushroom>()) return m->HasResources();
    for (auto& c : f->components())
        if (auto* chase = dynamic_cast<IFairyChase*>(c.get())) return chase->HoldsResources();
    return false;
}

bool ChasingState::Done() const {
    GameObject* drops = CollectiblesTransform.get();
    // An empty fairy with two drops still lying there is not done; a missing drops object counts
    // as no drops.
    return !fairyHolds() && (!drops || drops->children().empty());
}

void ChasingState::update() {
    AIActor* a = _aiActor.get();
    ThirdPersonController* c = _thirdPersonController.get();
    if (!a) return;
    // The fairy comes first, at chase speed, then the drops one at a time at normal speed, taking
    // whichever child is first. With neither left the wizard stands until switchStates finds it an
    // orb.
    if (fairyHolds()) {
        if (c) c->MoveSpeed = moveSpeed;
        a->MoveToLocation(fairy->position());
        return;
    }
    GameObject* drops = CollectiblesTransform.get();
    if (drops && !drops->children().empty()) {
        if (c) c->MoveSpeed = _defaultSpeed;
        a->MoveToLocation(drops->children().front()->position());
        return;
    }
    a->SetDirection(glm::vec3(0));
}

}  // namespace pa
