/*
 * Takes a scene's objects and components through their hooks, resumes coroutines, makes delayed
 * calls and frees what was destroyed. tick drives one frame; the flags on a component (created_,
 * live_, started_, destroyPending_) decide which hooks it may still get, and are set before the
 * matching hook so that a nested call does not repeat it. Removal takes two steps: disabling,
 * stopping and destroying mark an entry, and the compact methods and finishDestroy take it out
 * later, so hooks can change the scene while a list is being walked. Routines and delayed calls
 * are held in lists and reached by owner through maps.
 */
#include "platform/scene.h"

#include <algorithm>
#include <atomic>

#include "platform/log.h"

namespace pa {

namespace {
// Goes down to the deepest child first, so an awaited frame is gone before the frame that awaits
// it. A null handle ends the recursion.
void destroyChain(Routine::Handle h) {
    if (!h) return;
    destroyChain(h.promise().child);
    h.promise().child = {};
    h.destroy();
}
// Of a chain of awaiting routines, the last one is the one to resume: those above it are waiting
// for their child to end.
Routine::Handle innermost(Routine::Handle h) {
    while (h.promise().child) h = h.promise().child;
    return h;
}
// The chain links downwards only, so the parent is found by walking from the root. With A awaiting
// B awaiting C, parentOf(A, C) gives B; for the root itself the result is empty.
Routine::Handle parentOf(Routine::Handle root, Routine::Handle h) {
    for (auto x = root; x; x = x.promise().child)
        if (x.promise().child == h) return x;
    return {};
}
}  // namespace

// Rethrows to learn the type, logs and swallows the exception. The coroutine then goes to its
// final suspend, so done is set and drive treats it like a normal end: a parent that awaited it
// carries on.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine stopped by an unknown exception");
    }
}

// Takes the frame over from r, whose destructor would otherwise destroy it at the end of the
// await. The child has not run yet; drive sees that it is not started and goes into it.
std::suspend_always Routine::promise_type::await_transform(Routine r) {
    child = r.release();
    wait = {};
    wait.kind = WaitKind::Child;
    return {};
}

Scene::Scene(Services& services, std::string name) : services_(services), name_(std::move(name)) { structureChanged(); }

// The counter is shared by all scenes: if one scene draws 1 and another 2, the next change in the
// first gives 3. It counts up before use, so 0 is not handed out at the start.
void Scene::structureChanged() {
    static std::atomic<uint64_t> next{0};
    structure_ = ++next;
}

// Unloading in the destructor body lets the destroy hooks run while the scene's members still
// exist.
Scene::~Scene() { unloadAll(); }

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    structureChanged();
    GameObject* o = objects_.back().get();
    if (parent) o->setParent(parent, false);
    return o;
}

// Builds may nest: after two beginBuild calls the first endBuild lowers building_ to 1 and returns
// without running hooks. The roots given to the last endBuild are the ones walked, so they must
// cover everything built.
void Scene::endBuild(const std::vector<GameObject*>& roots) {
    if (building_ > 0) --building_;
    if (building_ > 0) return;
    // The tree is copied out before the first hook runs, as hooks may add, move or remove
    // children. Parents come before their children.
    std::vector<GameObject*> order;
    for (auto* r : roots) collectTree(r, order);
    for (auto* o : order) {
        if (!o->activeInHierarchy()) continue;
        // The size is read again on each pass because onCreate may attach more components to this
        // object. Those have had their hooks by then, and the flags make the second visit do
        // nothing.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            runCreate(c);
            // Checked after onCreate, which may have disabled the component or deactivated the
            // object.
            if (c->enabled_ && o->activeInHierarchy()) runEnable(c);
        }
    }
}

void Scene::collectTree(GameObject* obj, std::vector<GameObject*>& out) {
    out.push_back(obj);
    for (auto* c : obj->children_) collectTree(c, out);
}

// While building, the hooks are left to endBuild; on an inactive object they are left to
// activationChanged.
void Scene::componentAttached(Component* c) {
    structureChanged();
    if (building_ > 0) return;
    if (!c->object_->activeInHierarchy()) return;
    runCreate(c);
    if (c->enabled_ && c->object_->activeInHierarchy()) runEnable(c);
}

void Scene::runCreate(Component* c) {
    if (c->created_ || c->destroyPending_) return;
    c->created_ = true;
    c->onCreate();
}

// Needs runCreate to have happened first. Enabling a component that is already live does nothing,
// so callers need not check.
void Scene::runEnable(Component* c) {
    if (!c->created_ || c->live_ || c->destroyPending_) return;
    c->live_ = true;
    if (c->wantsUpdate()) {
        // A component disabled and enabled again before the next compaction is still in the list;
        // the flag keeps it from being added twice and updated twice a frame.
        if (!c->inUpdateList_ && !c->noUpdate_) {
            c->inUpdateList_ = true;
            updatables_.push_back(c);
        }
        if (!c->inLateList_ && !c->noLateUpdate_) {
            c->inLateList_ = true;
            lateUpdatables_.push_back(c);
        }
    }
    c->onEnable();
    // Being disabled and enabled before its start can put a component here twice; runStarts skips
    // the second entry by started_.
    if (!c->started_) pendingStart_.push_back(c);
}

// The component stays in the update lists for now, since tick may be walking them; live_ being
// false keeps it from being called until compactUpdatables drops it.
void Scene::runDisable(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    listsDirty_ = true;
    c->onDisable();
}

void Scene::activationChanged(GameObject* obj, bool nowActive) {
    std::vector<GameObject*> tree;
    collectTree(obj, tree);
    for (auto* o : tree) {
        // only the objects whose own flag lets the change through
        if (nowActive != o->activeInHierarchy()) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (nowActive) {
                runCreate(c);
                if (c->enabled_ && o->activeInHierarchy()) runEnable(c);
            } else {
                runDisable(c);
                // Deactivating the object ends its routines for good, while disabling just the
                // component, in enableChanged, leaves them running. Delayed calls survive both.
                stopAllRoutines(c);
            }
        }
    }
}

// During a build the change needs no action, since endBuild reads enabled_ itself. A component
// enabled for the first time gets its onCreate here.
void Scene::enableChanged(Component* c, bool nowEnabled) {
    if (!c->object_->activeInHierarchy() || building_ > 0) return;
    if (nowEnabled) {
        runCreate(c);
        runEnable(c);
    } else {
        runDisable(c);
    }
}

// onStart may bring more components to life, which go into the emptied pendingStart_ while the
// batch is walked; the outer loop repeats until none are left.
void Scene::runStarts() {
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            // A component disabled before its start is dropped here, and runEnable queues it again
            // later because started_ is still false.
            if (c->started_ || !c->live_ || c->destroyPending_) continue;
            c->started_ = true;
            c->onStart();
        }
    }
}

template <class F>
void Scene::forEachLive(F&& f) {
    // The count is fixed at the start, so objects created by f are not visited in this pass; the
    // second bound covers a list that has shrunk.
    const size_t n = objects_.size();
    for (size_t i = 0; i < n && i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o->destroyPending_ || !o->activeInHierarchy()) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (c->live_ && !c->destroyPending_) f(c);
        }
    }
}

void Scene::tick() {
    // Counted up before the routines are stepped: a wait begun in frame 5 has setFrame 5 and
    // passes the test frames_ > setFrame in frame 6.
    ++frames_;
    runStarts();
    physics_.step();
    // Components that came to life during the physics step get their onStart now, so they can
    // update in this same frame.
    runStarts();
    // Components enabled by an update are appended past n and wait for the next frame, after their
    // onStart.
    for (size_t i = 0, n = updatables_.size(); i < n; ++i) {
        Component* c = updatables_[i];
        // a crowd's components do not stay in the caches from frame to frame: ask for the
        // one a few places on while this one runs (they lie anywhere in memory)
        if (i + 8 < n) __builtin_prefetch(updatables_[i + 8]);
        if (c->live_ && c->started_ && !c->destroyPending_) {
            c->update();
            if (c->noUpdate_) listsDirty_ = true;
        }
    }
    stepRoutines(false);
    stepInvokes();
    tweens_.step(services_.clock.dt(), services_.clock.unscaledDt());
    // resolveWait copies this flag into a wait, so that an end-of-frame wait begun inside this
    // phase does not end in the same frame.
    inEndOfFrame_ = true;
    stepRoutines(true);
    inEndOfFrame_ = false;
    for (size_t i = 0, n = lateUpdatables_.size(); i < n; ++i) {
        Component* c = lateUpdatables_[i];
        if (c->live_ && c->started_ && !c->destroyPending_) {
            c->lateUpdate();
            if (c->noLateUpdate_) listsDirty_ = true;
        }
    }
    // Needed even though finishDestroy compacts too: that one returns early when nothing was
    // destroyed, and components that were merely disabled would stay in the lists.
    compactUpdatables();
    finishDestroy();
}

void Scene::compactUpdatables() {
    // only a disable, a destroy or a component found to have nothing to run takes one out
    if (!listsDirty_) return;
    listsDirty_ = false;
    size_t w = 0;
    // Keeps the survivors in order by moving them down: from A, B, C with B disabled, A stays at
    // 0, C moves to 1 and the size becomes 2. It reads the components themselves, so it must run
    // before their memory is freed.
    for (Component* c : updatables_) {
        if (c->live_ && !c->noUpdate_ && c->life_->alive && !c->destroyPending_) updatables_[w++] = c;
        else c->inUpdateList_ = false;
    }
    updatables_.resize(w);
    w = 0;
    for (Component* c : lateUpdatables_) {
        if (c->live_ && !c->noLateUpdate_ && c->life_->alive && !c->destroyPending_) lateUpdatables_[w++] = c;
        else c->inLateList_ = false;
    }
    lateUpdatables_.resize(w);
}

// Two passes, so every onBeforeSave has run before the first onSave writes.
void Scene::save() {
    forEachLive([](Component* c) { c->onBeforeSave(); });
    forEachLive([](Component* c) { c->onSave(); });
}

void Scene::pause(bool paused) {
    if (paused) save();
    forEachLive([paused](Component* c) { c->onPause(paused); });
}

// Unlike pause, this does not call onSave: after onBeforeSave the components get onQuit.
void Scene::quit() {
    forEachLive([](Component* c) { c->onBeforeSave(); });
    forEachLive([](Component* c) { c->onQuit(); });
}

// ---- destruction ----

void Scene::destroy(GameObject* obj) {
    // Marks the whole tree at once, so lookups and updates skip it from now on, but queues just
    // its top; the hooks run in finishDestroy. Destroying a marked child again does nothing.
    if (!obj || obj->destroyPending_) return;
    obj->uiChanged();
    std::vector<GameObject*> tree;
    collectTree(obj, tree);
    for (auto* o : tree) {
        o->destroyPending_ = true;
        for (auto& c : o->components_) c->destroyPending_ = true;
    }
    listsDirty_ = true;
    structureChanged();
    pendingDestroyObjects_.push_back(obj);
}

void Scene::destroy(Component* c) {
    if (!c || c->destroyPending_) return;
    c->destroyPending_ = true;
    if (c->uiPart() != Component::UiPart::None) c->object().uiChanged();
    listsDirty_ = true;
    structureChanged();
    pendingDestroyComponents_.push_back(c);
}

// Carries out the whole queue, so objects and components marked earlier go now too. An object
// already marked is not queued twice but is still finished here.
void Scene::destroyImmediate(GameObject* obj) {
    if (!obj) return;
    destroy(obj);
    finishDestroy();
}

// Disables the whole tree before the first onDestroy, and marks the objects dead last, so the
// hooks still find the other objects of the tree alive. The memory is freed later, by
// finishDestroy.
void Scene::destroyNow(GameObject* obj) {
    std::vector<GameObject*> tree;
    collectTree(obj, tree);
    for (auto* o : tree)
        for (auto& c : o->components_) {
            c->destroyPending_ = true;
            runDisable(c.get());
        }
    for (auto* o : tree)
        for (auto& c : o->components_) retire(c.get());
    for (auto* o : tree) {
        tweens_.kill(o);
        o->life_->alive = false;
        o->destroyPending_ = true;
    }
    // Just the top of the tree has to leave a parent that lives on; the links inside the tree go
    // with it.
    if (obj->parent_) {
        obj->parent_->uiChanged();
        auto& sib = obj->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), obj), sib.end());
        obj->parent_ = nullptr;
    }
}

// The destroy hook, then nothing of the component runs again; every handle reads null.
void Scene::retire(Component* c) {
    // A component that never got its onCreate gets no onDestroy. The hook comes before the
    // cancelling, so a delayed call it adds is cancelled as well.
    if (c->created_) c->onDestroy();
    stopAllRoutines(c);
    cancelAllInvokes(c);
    tweens_.kill(c);
    c->life_->alive = false;
}

void Scene::finishDestroy() {
    bool any = false, objectsDied = false;
    // objects that lost a component and live on: only they need their lists compacted (a
    // walk over every object on every destroy was a few per cent of a busy frame)
    std::vector<GameObject*> owners;
    // Hooks may destroy more, so both queues are swapped out and the loop repeats until they stay
    // empty.
    while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
        any = true;
        std::vector<Component*> comps;
        comps.swap(pendingDestroyComponents_);
        for (Component* c : comps) {
            if (!c->life_->alive) continue;
            runDisable(c);
            retire(c);
            owners.push_back(&c->object());
        }
        std::vector<GameObject*> objs;
        objs.swap(pendingDestroyObjects_);
        for (GameObject* o : objs)
            if (o->life_->alive) {
                destroyNow(o);
                objectsDied = true;
            }
    }
    if (!any) return;
    structureChanged();
    // The update lists hold plain pointers and the compaction reads through them, so this comes
    // before the components are erased below.
    compactUpdatables();
    // drop dead components from live objects, then dead objects
    for (GameObject* o : owners) {
        if (!o->life_->alive) continue;
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return !c->life_->alive; }), cs.end());
        ++o->componentsVersion_;
    }
    // Also reads the components, so it has to come before dead objects are erased from objects_.
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                       [](Component* c) { return c->destroyPending_; }),
                        pendingStart_.end());
    compactRoutines();
    if (objectsDied)
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return !o->life_->alive; }),
                       objects_.end());
}

void Scene::unloadAll() {
    // Roots are enough, as destroy takes each one's children along.
    for (auto& o : objects_)
        if (!o->parent_ && o->life_->alive) destroy(o.get());
    // Runs the hooks while the lists and maps still hold their entries, because the hooks and
    // retire use them; the clearing follows.
    finishDestroy();
    for (auto& e : routines_)
        if (e->handle) destroyChain(e->handle);
    routines_.clear();
    routineById_.clear();
    routinesByOwner_.clear();
    invokes_.clear();
    invokesByOwner_.clear();
    tweens_.clear();
    updatables_.clear();
    lateUpdatables_.clear();
    objects_.clear();
    pendingStart_.clear();
    // A list kept against the old number now reads as out of date.
    structureChanged();
}

// ---- lookups ----

GameObject* Scene::find(std::string_view n) const {
    // With several matches the first in creation order wins, as erasing keeps the order of
    // objects_.
    for (auto& o : objects_)
        if (!o->destroyPending_ && o->name == n && o->activeInHierarchy()) return o.get();
    return nullptr;
}

// Unlike find, this also returns inactive objects.
GameObject* Scene::findByContentId(std::string_view id) const {
    for (auto& o : objects_)
        if (!o->destroyPending_ && o->contentId == id) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyPending_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

// ---- routines ----


RoutineId Scene::startRoutine(Component* owner, Routine r, std::string name) {
    if (!owner || !r.valid()) return 0;
    // On this path r still owns the frame and destroys it on return; none of the routine's body
    // has run.
    if (owner->destroyPending_ || !owner->object_->activeInHierarchy()) {
        Log::warn("routine '" + name + "' not started: its object is inactive or destroyed");
        return 0;
    }
    RoutineId id = nextRoutine_++;
    auto entry = std::make_unique<RoutineEntry>(RoutineEntry{id, owner, owner->life_, std::move(name), r.release()});
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));
    routineById_.emplace(id, e);
    routinesByOwner_[owner].push_back(e);
    // The entry is in the list and both maps before its first step, so the routine can already be
    // found or stopped by its own code. It may end within this call; the id returned is then that
    // of a finished routine.
    drive(*e);
    return id;
}

// Turns a duration into a point in time once: at game time 10, a wait of 2 seconds gets until =
// 12. The resolved flag keeps a second call from pushing it back.
void Scene::resolveWait(Routine::Handle h) {
    auto& w = h.promise().wait;
    if (w.resolved) return;
    w.resolved = true;
    w.setFrame = frames_;
    w.setAtEndOfFrame = inEndOfFrame_;
    if (w.kind == WaitKind::Seconds) w.until = services_.clock.time() + double(w.seconds);
}

// Entries keep their address while routines start others or stop themselves.
void Scene::drive(RoutineEntry& entry) {
    RoutineEntry* e = &entry;
    Routine::Handle root = e->handle;
    Routine::Handle h = innermost(root);
    e->running = true;
    for (;;) {
        h.promise().started = true;
        // Clears the old wait first, so what is read after resume is what the routine has just
        // asked for.
        h.promise().wait = {};
        h.resume();
        // The routine was stopped during its own step. stopRoutine could not destroy a frame that
        // was executing; it is suspended now, so the code after the loop can.
        if (e->stopped) break;
        auto& pr = h.promise();
        if (pr.done) {
            if (h == root) break;
            Routine::Handle parent = parentOf(root, h);
            // The link is cut before the child's frame is destroyed, or innermost would later
            // follow it into freed memory.
            parent.promise().child = {};
            h.destroy();
            h = parent;
            continue;
        }
        // A child just awaited runs at once, without losing a frame.
        if (pr.child && !pr.child.promise().started) {
            h = pr.child;
            continue;
        }
        resolveWait(h);
        e->running = false;
        return;
    }
    e->running = false;
    destroyChain(e->handle);
    e->handle = {};
    // The entry itself stays until compactRoutines, since callers may still be holding a reference
    // to it.
    routinesEnded_ = true;
}

bool Scene::ready(Routine::Handle root, bool endPhase) const {
    Routine::Handle h = innermost(root);
    const auto& w = h.promise().wait;
    switch (w.kind) {
        case WaitKind::None:
        case WaitKind::Frame: return !endPhase && frames_ > w.setFrame;
        // The frame test makes even a wait of 0 seconds last until the next frame.
        case WaitKind::Seconds: return !endPhase && frames_ > w.setFrame && services_.clock.time() >= w.until;
        // Without a condition this ends like a wait for one frame.
        case WaitKind::Until: return !endPhase && frames_ > w.setFrame && (!w.condition || w.condition());
        // Begun in an update of frame 5, it ends in the end phase of frame 5; begun inside that
        // phase, it ends in frame 6.
        case WaitKind::EndOfFrame: return endPhase && (frames_ > w.setFrame || !w.setAtEndOfFrame);
        case WaitKind::Child: return false;
    }
    return false;
}

void Scene::stepRoutines(bool endPhase) {
    // Routines started during this pass have already run to their first wait in startRoutine, so
    // they are left for a later pass.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (!e.handle || e.stopped || e.running) continue;
        // ownerLife is tested first, as owner may be read only while the component is alive.
        if (!e.ownerLife->alive || e.owner->destroyPending_) continue;
        if (!ready(e.handle, endPhase)) continue;
        drive(e);
    }
    compactRoutines();
}

// Drops finished and stopped entries from the list and both maps.
void Scene::compactRoutines() {
    if (!routinesEnded_) return;  // nothing finished or stopped since the last pass
    routinesEnded_ = false;
    size_t w = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.stopped && e.handle && !e.running) {
            destroyChain(e.handle);
            e.handle = {};
        }
        // A running entry is kept even when stopped, because a compaction can happen inside its
        // own step while drive still uses it; drive sets routinesEnded_ again when it ends.
        if (e.handle || e.running) {
            if (w != i) routines_[w] = std::move(routines_[i]);
            ++w;
            continue;
        }
        routineById_.erase(e.id);
        auto it = routinesByOwner_.find(e.owner);
        if (it != routinesByOwner_.end()) {
            auto& v = it->second;
            // The gap is filled with the last element, so an owner's entries are in no fixed
            // order.
            auto at = std::find(v.begin(), v.end(), &e);
            if (at != v.end()) {
                *at = v.back();
                v.pop_back();
            }
            if (v.empty()) routinesByOwner_.erase(it);
        }
        routines_[i].reset();
    }
    routines_.resize(w);
}

void Scene::stopRoutine(Component* owner, RoutineId id) {
    auto it = routineById_.find(id);
    if (it == routineById_.end()) return;
    RoutineEntry& e = *it->second;
    // An id that belongs to another component is ignored, as is one that has already ended.
    if (e.owner != owner || !e.handle) return;
    e.stopped = true;
    routinesEnded_ = true;
    if (!e.running) {
        destroyChain(e.handle);
        e.handle = {};
    }
}

void Scene::stopRoutines(Component* owner, std::string_view name) {
    auto it = routinesByOwner_.find(owner);
    if (it == routinesByOwner_.end()) return;
    const std::vector<RoutineEntry*> mine = it->second;  // stopping never erases, but be safe
    for (RoutineEntry* e : mine)
        if (e->handle && e->name == name) stopRoutine(owner, e->id);
}

void Scene::stopAllRoutines(Component* owner) {
    auto it = routinesByOwner_.find(owner);
    if (it == routinesByOwner_.end()) return;
    const std::vector<RoutineEntry*> mine = it->second;
    for (RoutineEntry* e : mine)
        if (e->handle) stopRoutine(owner, e->id);
}

bool Scene::isRoutineRunning(const Component* owner, std::string_view name) const {
    auto it = routinesByOwner_.find(owner);
    if (it == routinesByOwner_.end()) return false;
    for (const RoutineEntry* e : it->second)
        if (e->handle && !e->stopped && e->name == name) return true;
    return false;
}

bool Scene::isRoutineRunning(RoutineId id) const {
    auto it = routineById_.find(id);
    return it != routineById_.end() && it->second->handle && !it->second->stopped;
}

// ---- delayed calls ----

void Scene::invoke(Component* owner, std::string name, float delay, std::function<void()> fn) {
    if (!owner || !fn) return;
    // The due time is absolute, and a negative delay counts as 0: at time 10, a delay of -1 is due
    // at 10, and one of 1.5 at 11.5.
    invokes_.push_back(std::make_unique<InvokeEntry>(InvokeEntry{
        owner, owner->life_, std::move(name), services_.clock.time() + double(std::max(0.0f, delay)), std::move(fn)}));
    invokesByOwner_[owner].push_back(invokes_.back().get());
}

void Scene::cancelInvoke(Component* owner, std::string_view name) {
    auto it = invokesByOwner_.find(owner);
    if (it == invokesByOwner_.end()) return;
    // Cancelling just marks the entries, so a running call may cancel others, or its own name,
    // without disturbing the loop in stepInvokes.
    for (InvokeEntry* e : it->second)
        if (e->name == name) e->cancelled = true;
}

void Scene::cancelAllInvokes(Component* owner) {
    auto it = invokesByOwner_.find(owner);
    if (it == invokesByOwner_.end()) return;
    for (InvokeEntry* e : it->second) e->cancelled = true;
}

bool Scene::isInvoking(const Component* owner, std::string_view name) const {
    auto it = invokesByOwner_.find(owner);
    if (it == invokesByOwner_.end()) return false;
    for (const InvokeEntry* e : it->second)
        if (!e->cancelled && e->name == name) return true;
    return false;
}

void Scene::stepInvokes() {
    const double now = services_.clock.time();
    // A call with no delay added by another call lands past n and runs in the next step, so a call
    // that keeps renewing itself cannot hold up the frame.
    const size_t n = invokes_.size();
    for (size_t i = 0; i < n && i < invokes_.size(); ++i) {
        InvokeEntry& e = *invokes_[i];
        if (e.cancelled || e.due > now) continue;
        // Marked as used before it runs: inside the call isInvoking no longer counts this entry,
        // and the function may schedule itself again under the same name.
        e.cancelled = true;
        if (!e.ownerLife->alive || e.owner->destroyPending_) continue;
        // Moved to a local so that the function and its captures last for the whole call, whatever
        // becomes of the entry.
        auto fn = std::move(e.fn);
        fn();
    }
    compactInvokes();
}

// Moves the waiting entries down in order and unlinks the cancelled ones from their owner's list
// before freeing them, so invokesByOwner_ holds no dangling pointers.
void Scene::compactInvokes() {
    size_t w = 0;
    for (size_t i = 0; i < invokes_.size(); ++i) {
        InvokeEntry& e = *invokes_[i];
        if (!e.cancelled) {
            if (w != i) invokes_[w] = std::move(invokes_[i]);
            ++w;
            continue;
        }
        auto it = invokesByOwner_.find(e.owner);
        if (it != invokesByOwner_.end()) {
            auto& v = it->second;
            auto at = std::find(v.begin(), v.end(), &e);
            if (at != v.end()) {
                *at = v.back();
                v.pop_back();
            }
            if (v.empty()) invokesByOwner_.erase(it);
        }
        invokes_[i].reset();
    }
    invokes_.resize(w);
}

}  // namespace pa
