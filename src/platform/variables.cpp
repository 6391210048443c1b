/*
 * Raising an event calls the listeners that added themselves when enabled, and each runs its
 * responses by operation name. The last function makes these asset and component types known to
 * content under their names.
 */
#include "platform/variables.h"

#include <algorithm>

#include "platform/log.h"

namespace pa {

void GameEvent::Raise() {
    auto snapshot = listeners_;
    // Walks a copy, newest first, because a response may add or remove listeners. The lookup skips
    // one removed meanwhile, and one added now waits for the next raise.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (std::find(listeners_.begin(), listeners_.end(), *it) != listeners_.end()) (*it)->OnEventRaised();
}

void GameEvent::remove(GameEventListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void GameEventListener::OnEventRaised() {
    for (auto& r : responses) {
        Component* c = r.target.get();
        if (!c) continue;
        if (!c->callOperation(r.operation))
            Log::warn("game event response: " + object().name + " names unknown operation " + r.operation);
    }
}

void registerVariableTypes(TypeRegistry& types) {
    types.asset<FloatVariable>("FloatVariable");
    types.asset<IntVariable>("IntVariable");
    types.asset<Vector3Variable>("Vector3Variable");
    types.asset<GameObjectVariable>("GameObjectVariable");
    types.asset<GameEvent>("GameEvent");
    types.component<GameEventListener>("GameEventListener");
}

}  // namespace pa
