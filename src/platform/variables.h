#pragma once
// Shared variable assets (one current value, reset to the authored start when loaded) and
// game event assets (raising runs the responses content bound to them).
#include <string>
#include <vector>

#include "platform/content.h"

namespace pa {

template <class T>
class Variable : public Asset {
public:
    T initialValue{};
    T Value{};
    template <class V>
    void fields(V& v) {
        v("initialValue", initialValue);
    }
    void onEnable() override { Value = initialValue; }
};
using FloatVariable = Variable<float>;
using IntVariable = Variable<int>;
using Vector3Variable = Variable<glm::vec3>;

class GameObjectVariable : public Asset {
public:
    Ref<GameObject> Value;
};

class GameEventListener;

class GameEvent : public Asset {
public:
    void Raise();
    void add(GameEventListener* l) { listeners_.push_back(l); }
    void remove(GameEventListener* l);

private:
    std::vector<GameEventListener*> listeners_;
};

// Runs its authored responses (an operation by name on a component) when its event is raised.
class GameEventListener : public Component {
public:
    struct Response {
        Ref<Component> target;
        std::string operation;
        template <class V>
        void fields(V& v) {
            v("target", target);
            v("operation", operation);
        }
    };
    GameEvent* event = nullptr;
    std::vector<Response> responses;
    template <class V>
    void fields(V& v) {
        v("event", event);
        v("responses", responses);
    }
    void OnEventRaised();

protected:
    void onEnable() override {
        if (event) event->add(this);
    }
    void onDisable() override {
        if (event) event->remove(this);
    }
    bool wantsUpdate() const override { return false; }
};

void registerVariableTypes(TypeRegistry& types);

}  // namespace pa
