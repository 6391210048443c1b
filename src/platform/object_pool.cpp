/*
 * Reuses inactive copies before it makes new ones. Instantiate takes the last live entry of
 * poolObjects or calls create_, then resets its local pose and activates it. Destroy deactivates
 * the object and puts it back on that list. owned_ records what the pool made and inPool_ what is
 * back, and Destroy checks both before it changes anything.
 */
#include "platform/object_pool.h"

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace pa {

GameObject* instantiateTemplate(Services& services, Scene& scene, const Template* t, GameObject* parent) {
    if (!t) return nullptr;
    if (Engine* e = services.engine) return e->loader().instantiate(*t, scene, parent);
    return scene.createObject(t->id, parent);
}

ObjectPool::ObjectPool(Services& services, Scene& scene, const Template* t) : poolObject(t) {
    Services* s = &services;
    Scene* sc = &scene;
    // The factory keeps plain pointers, so services, the scene and the template must outlive the
    // pool.
    create_ = [s, sc, t] { return instantiateTemplate(*s, *sc, t); };
}

GameObject* ObjectPool::Instantiate() {
    GameObject* o = nullptr;
    while (!poolObjects.empty() && !o) {
        o = poolObjects.back().get();  // a copy destroyed by someone else is skipped
        if (o) inPool_.erase(o);
        poolObjects.pop_back();
    }
    if (!o) {
        if (!create_ || !(o = create_())) return nullptr;
        // The pose is taken from the first copy made, before anyone moves it. A reused copy gets
        // it back, so its last user's placement does not carry over.
        if (!haveTemplatePose_) {
            templatePosition_ = o->localPosition();
            templateRotation_ = o->localRotation();
            haveTemplatePose_ = true;
        }
        // Forget copies that were destroyed, so owned_ does not grow with dead entries.
        std::erase_if(owned_, [](const Ref<GameObject>& r) { return !r; });
        owned_.emplace_back(o);
    }
    o->setLocalPosition(templatePosition_);
    o->setLocalRotation(templateRotation_);
    o->setActive(true);
    return o;
}

GameObject* ObjectPool::Instantiate(glm::vec3 position, glm::quat rotation) {
    GameObject* o = Instantiate();
    if (o) {
        o->setPosition(position);
        o->setRotation(rotation);
    }
    return o;
}

bool ObjectPool::Destroy(GameObject* o) {
    if (!o) return false;
    if (inPool_.count(o)) {
        Log::warn("ObjectPool: " + o->name + " was returned twice");
        return false;
    }
    bool mine = false;
    for (auto& r : owned_)
        if (r.get() == o) mine = true;
    if (!mine) {
        Log::warn("ObjectPool: " + o->name + " does not belong to this pool");
        return false;
    }
    o->setActive(false);
    o->setParent(nullptr, true);
    poolObjects.emplace_back(o);
    inPool_.insert(o);
    return true;
}

}  // namespace pa
