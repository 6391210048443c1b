#pragma once
// Small scene helpers: objects switched on and off, and destroyed on contact.
#include "platform/object.h"
#include "platform/physics.h"

namespace pa {

class DIsableAndEnableObject : public Component {
public:
    Ref<GameObject> Panal;
    template <class V>
    void fields(V& v) {
        v("Panal", Panal);
    }
    const char* typeName() const override { return "DIsableAndEnableObject"; }

protected:
    void onEnable() override;
    bool wantsUpdate() const override { return false; }
};

class EnableObjectAfterTime : public Component {
public:
    Ref<GameObject> panal;
    bool activeStatues = true;
    float timeToActivateAfter = 0.5f;
    template <class V>
    void fields(V& v) {
        v("panal", panal);
        v("activeStatues", activeStatues);
        v("timeToActivateAfter", timeToActivateAfter);
    }
    const char* typeName() const override { return "EnableObjectAfterTime"; }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
};

// Our physics reports trigger overlaps only, so "touching a box" is a trigger entry.
class DestroyOnCollision : public Component {
public:
    const char* typeName() const override { return "DestroyOnCollision"; }

protected:
    void onTriggerEnter(Collider& other) override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
