#pragma once
// A scene: its objects, their lifecycle, routines, delayed calls, tweens and physics.
//
// Frame order: pending first-frame hooks, physics step (trigger enter/exit), update,
// routines and delayed calls, tweens, end-of-frame routines, late update, then the
// deferred destruction of everything destroyed during the frame.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/services.h"
#include "platform/tween.h"

namespace pa {

class Scene {
public:
    Scene(Services& services, std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Services& services() const { return services_; }
    PhysicsWorld& physics() { return physics_; }
    TweenManager& tweens() { return tweens_; }
    double time() const { return services_.clock.time(); }
    float dt() const { return services_.clock.dt(); }

    // A new object at the root; its components' creation hooks run as they are attached
    // (unless it is built inactive, see beginBuild).
    GameObject* createObject(std::string name = "Object", GameObject* parent = nullptr);

    // Loaders build whole trees and then run the creation hooks in order.
    void beginBuild() { ++building_; }
    void endBuild(const std::vector<GameObject*>& roots);
    bool building() const { return building_ > 0; }

    void destroy(GameObject* obj);
    void destroy(Component* c);
    void destroyImmediate(GameObject* obj);

    GameObject* find(std::string_view name) const;
    GameObject* findByContentId(std::string_view id) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (auto& o : objects_)
            if (!o->destroyPending() && (includeInactive || o->activeInHierarchy()))
                if (T* t = o->get<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (!o->destroyPending() && (includeInactive || o->activeInHierarchy()))
                for (T* t : o->getAll<T>()) out.push_back(t);
        return out;
    }

    void tick();  // one frame, using services().clock.dt()
    void save();  // save notifications: credit what is on its way, then write
    void pause(bool paused);  // a pause saves first
    void quit();
    void unloadAll();  // destroys everything now (scene change, shutdown)

    uint64_t frameCount() const { return frames_; }
    // A new number whenever an object or a component is added or destroyed in this scene;
    // never the same number in two scenes, so a list found by searching can be kept while it
    // still reads the same.
    uint64_t structureVersion() const { return structure_; }

    // Named lists that components of one kind keep of themselves (UI canvases, for example),
    // so systems need not search every object each frame. Kept in enable order.
    // by name without building a string (the layout asks twice per scene per layout)
    std::vector<Component*>& registry(std::string_view kind) {
        if (auto it = registries_.find(kind); it != registries_.end()) return it->second;
        return registries_[std::string(kind)];
    }

    // Routine scheduler (used through Component)
    RoutineId startRoutine(Component* owner, Routine r, std::string name);
    void stopRoutine(Component* owner, RoutineId id);
    void stopRoutines(Component* owner, std::string_view name);
    void stopAllRoutines(Component* owner);
    bool isRoutineRunning(const Component* owner, std::string_view name) const;
    bool isRoutineRunning(RoutineId id) const;  // started and neither finished nor stopped
    size_t routineCount() const { return routines_.size(); }
    size_t invokeCount() const { return invokes_.size(); }

    void invoke(Component* owner, std::string name, float delay, std::function<void()> fn);
    void cancelInvoke(Component* owner, std::string_view name);
    void cancelAllInvokes(Component* owner);
    bool isInvoking(const Component* owner, std::string_view name) const;

    // Internal bookkeeping used by GameObject/Component
    void componentAttached(Component* c);
    void activationChanged(GameObject* obj, bool nowActive);
    void enableChanged(Component* c, bool nowEnabled);

private:
    struct RoutineEntry {
        RoutineId id;
        Component* owner;
        Life ownerLife;
        std::string name;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    struct InvokeEntry {
        Component* owner;
        Life ownerLife;
        std::string name;
        double due;
        std::function<void()> fn;
        bool cancelled = false;
    };

    void runCreate(Component* c);
    void runEnable(Component* c);
    void runDisable(Component* c);
    void runStarts();
    void drive(RoutineEntry& e);                   // resume until it waits again
    bool ready(Routine::Handle h, bool endOfFramePhase) const;
    void stepRoutines(bool endOfFramePhase);
    void resolveWait(Routine::Handle h);
    void stepInvokes();
    void compactRoutines();
    void compactInvokes();
    void finishDestroy();
    void retire(Component* c);
    void destroyNow(GameObject* obj);
    void collectTree(GameObject* obj, std::vector<GameObject*>& out);
    template <class F>
    void forEachLive(F&& f);

    Services& services_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> updatables_;
    std::vector<Component*> lateUpdatables_;  // the same, for those with a late update
    bool listsDirty_ = false;                  // something may have to leave them
    std::map<std::string, std::vector<Component*>, std::less<>> registries_;  // live components with per-frame work, in enable order
    void compactUpdatables();
    std::vector<GameObject*> pendingDestroyObjects_;
    std::vector<Component*> pendingDestroyComponents_;
    // Entries live at fixed addresses, found by id and by owner through the maps.
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::unordered_map<RoutineId, RoutineEntry*> routineById_;
    std::unordered_map<const Component*, std::vector<RoutineEntry*>> routinesByOwner_;
    std::vector<std::unique_ptr<InvokeEntry>> invokes_;
    std::unordered_map<const Component*, std::vector<InvokeEntry*>> invokesByOwner_;
    PhysicsWorld physics_;
    TweenManager tweens_;
    RoutineId nextRoutine_ = 1;
    bool routinesEnded_ = false;  // some entry finished or was stopped: the next compaction has work
    int building_ = 0;
    uint64_t frames_ = 0;
    uint64_t structure_ = 0;
    void structureChanged();
    bool inEndOfFrame_ = false;
};

}  // namespace pa
