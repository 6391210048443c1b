#pragma once
// Scene objects, components and weak handles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/routine.h"

namespace pa {

class Scene;
class GameObject;
class Component;
class Collider;
struct Services;

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct LifeToken {
    bool alive = true;
};
using Life = std::shared_ptr<LifeToken>;

// A weak handle to a scene object or a component: reads as null once its target is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->life() : Life{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.raw()), life_(o.lifeToken()) {}

    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    T* raw() const { return ptr_; }
    const Life& lifeToken() const { return life_; }

private:
    T* ptr_ = nullptr;
    Life life_;
};

struct Transform {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    glm::mat4 matrix() const;
};

class Component {
public:
    virtual ~Component() = default;

    GameObject& object() const { return *object_; }
    inline Scene& scene() const;
    inline Services& services() const;
    const Life& life() const { return life_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Routines owned by this component; all stop when it is destroyed or its object is
    // deactivated.
    RoutineId startRoutine(Routine r, std::string name = {});
    void stopRoutine(RoutineId id);
    void stopRoutines(std::string_view name);
    void stopAllRoutines();
    bool isRoutineRunning(std::string_view name) const;

    // Delayed call of a named operation; cancelled by name or with the owner.
    void invoke(std::string name, float delay, std::function<void()> fn);
    void cancelInvoke(std::string_view name);
    void cancelAllInvokes();
    bool isInvoking(std::string_view name) const;

    // The class name without its namespace, for log lines.
    std::string typeName() const;

    // What a component is to the UI layout, so the layout never casts (see ui.h).
    enum class UiPart : uint8_t { None, Canvas, Rect, Group, Element, List, Flow };
    virtual UiPart uiPart() const { return UiPart::None; }
    // uiPart() as it was when the component was attached (a class plays one part): no call
    UiPart attachedUiPart() const { return uiPart_; }
    // Something the layout reads changed in this part's tree (canvases and rectangles
    // listen, see ui.h).
    virtual void uiTreeChanged() {}
    // Tells the canvases above this component's object (a UI part's field changed).
    void markUiChanged();
    bool destroyPending() const { return destroyPending_; }

    // Operations content can name (game-event responses, buttons, delayed calls by name).
    // Returns false when this component has no such operation.
    virtual bool callOperation(std::string_view name) {
        (void)name;
        return false;
    }

protected:
    friend class Scene;
    friend class GameObject;
    friend class PhysicsWorld;
    // Lifecycle points, in the order they run.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void physicsStep() {}
    // Left as they are, these take the component out of their per-frame list.
    virtual void update() { noUpdate_ = true; }
    virtual void lateUpdate() { noLateUpdate_ = true; }
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    // Before the game saves (pause, quit, autosave): credit whatever is still on its way, so
    // the savers that follow write it.
    virtual void onBeforeSave() {}
    // The game writes its state now: on an autosave, and before a pause is announced. Savers
    // write here; an autosave is no pause, so pause listeners never see it.
    virtual void onSave() {}
    virtual void onPause(bool paused) {}
    virtual void onQuit() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Components that do nothing every frame skip the per-frame lists.
    virtual bool wantsUpdate() const { return true; }

private:
    GameObject* object_ = nullptr;
    Life life_ = std::make_shared<LifeToken>();
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;  // onEnable ran without a matching onDisable
    bool destroyPending_ = false;
    bool inUpdateList_ = false;
    bool inLateList_ = false;
    bool noUpdate_ = false;      // its class has no update of its own
    bool noLateUpdate_ = false;  // nor a late one
    UiPart uiPart_ = UiPart::None;
};

class GameObject {
public:
    explicit GameObject(Scene& scene, std::string name = "Object");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag;
    int layer = 0;
    std::string contentId;  // the id it had in content, for references and saves

    Scene& scene() const { return *scene_; }
    const Life& life() const { return life_; }
    bool destroyPending() const { return destroyPending_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    // Transform
    const Transform& local() const { return local_; }
    glm::vec3 localPosition() const { return local_.position; }
    glm::quat localRotation() const { return local_.rotation; }
    glm::vec3 localScale() const { return local_.scale; }
    void setLocalPosition(const glm::vec3& p) {
        local_.position = p;
        touched();
    }
    void setLocalRotation(const glm::quat& q) {
        local_.rotation = q;
        touched();
    }
    // Position and rotation at once: one change notification; none when both stand as they are.
    void setLocalPose(const glm::vec3& p, const glm::quat& q);
    void setLocalScale(const glm::vec3& s) {
        // the UI layout reads scales: a real change tells the canvases above
        const bool same = s == local_.scale;
        local_.scale = s;
        touched();
        if (!same) uiChanged();
    }
    // Changes whenever this object's or an ancestor's transform changes (cheap to compare).
    uint64_t transformVersion() const {
        uint64_t v = 0;
        for (const GameObject* o = this; o; o = o->parent_) v = v * 1099511628211ull + o->version_ + 1;
        return v;
    }
    glm::mat4 worldMatrix() const;
    // inverse(worldMatrix()), kept like the world matrix (for objects that ask for it)
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 transformPoint(const glm::vec3& localPoint) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& worldPoint) const;

    // Hierarchy
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    void setParent(GameObject* parent, bool keepWorld = true);
    GameObject* findChild(std::string_view name, bool recursive = true) const;
    bool isDescendantOf(const GameObject* other) const;
    GameObject* root();
    // Tells every canvas at or above this object that its layout is out of date.
    void uiChanged();
    // False while no UI rectangle or canvas was ever attached here (true may still hold none).
    bool hasUiLayer() const { return hasUiLayer_; }

    // Components
    template <class T, class... A>
    T* addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* p = c.get();
        attach(std::move(c));
        return p;
    }
    Component* attach(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // A new number whenever a component is attached or removed: a component found here stays
    // (its memory too) while the number stands.
    uint32_t componentsVersion() const { return componentsVersion_; }

    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getInParent(bool includeInactive = false) const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (includeInactive || o->activeInHierarchy())
                if (T* t = o->get<T>()) return t;
        return nullptr;
    }
    template <class T>
    T* getInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = get<T>()) return t;
        for (auto* ch : children_)
            if (T* t = ch->getInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }

private:
    friend class Scene;
    friend class Component;
    friend class PhysicsWorld;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : getAll<T>()) out.push_back(t);
        for (auto* ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }
    void propagateActive(bool wasActive);

    Scene* scene_;
    Services* services_;  // the scene's, asked for by components every frame
    Life life_ = std::make_shared<LifeToken>();
    Transform local_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyPending_ = false;
    bool hasUiLayer_ = false;  // a rectangle or canvas was ever attached: uiChanged looks here
    uint32_t version_ = 0;
    uint32_t componentsVersion_ = 0;  // bumped whenever a component comes or goes
    // the world matrix as last computed, valid while transformVersion() still reads worldStamp_
    mutable glm::mat4 world_{1.0f};
    mutable uint64_t worldStamp_ = 0;
    mutable bool worldValid_ = false;
    struct InverseCache {
        glm::mat4 matrix;
        uint64_t stamp;
    };
    mutable std::unique_ptr<InverseCache> inverse_;
    int subtreeColliders_ = 0;           // enabled colliders in this subtree
    std::vector<Collider*> colliders_;   // this object's own enabled colliders
    void touched();
    void addSubtreeColliders(int n);
};

inline Scene& Component::scene() const { return object_->scene(); }
inline Services& Component::services() const { return *object_->services_; }

}  // namespace pa
