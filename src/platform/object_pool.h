#pragma once
// Copies of templates: one made at once, or a pool of inactive copies handed out and taken back.
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "platform/object.h"

namespace pa {

struct Template;

// A copy of a template, a child of parent when one is given. Without an engine (tests) an
// empty object named after the template stands in.
GameObject* instantiateTemplate(Services& services, Scene& scene, const Template* t, GameObject* parent = nullptr);

// A pool of inactive copies. An object is handed out only while it is not in the pool,
// and returned only once, so no copy is ever shared by two users.
class ObjectPool {
public:
    using Factory = std::function<GameObject*()>;
    explicit ObjectPool(Factory create, int32_t maxCount = 0) : create_(std::move(create)), maxCount(maxCount) {}
    // Copies of a template made through the engine.
    ObjectPool(Services& services, Scene& scene, const Template* poolObject);

    GameObject* Instantiate();
    GameObject* Instantiate(glm::vec3 position, glm::quat rotation);
    // False (and nothing changes) for an object not from this pool or already back in it.
    bool Destroy(GameObject* o);

    size_t pooled() const { return poolObjects.size(); }
    size_t made() const { return owned_.size(); }

    const Template* poolObject = nullptr;

private:
    Factory create_;
    std::vector<Ref<GameObject>> poolObjects;
    std::vector<Ref<GameObject>> owned_;
    std::set<const GameObject*> inPool_;
    glm::vec3 templatePosition_{0};
    glm::quat templateRotation_{1, 0, 0, 0};
    bool haveTemplatePose_ = false;

public:
    int32_t maxCount = 0;
};

}  // namespace pa
