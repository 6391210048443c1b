/*
 * Registers the event channel types with the registry by name, including a named bool channel that
 * is declared in this source itself.
 */
#include "core/event_channels.h"

namespace pa {

class BoolEventSO : public EventSO<bool> {};

void registerEventChannelTypes(TypeRegistry& types) {
    types.asset<EventSO<>>("EventSO");
    types.asset<ActivityEventSO>("ActivityEventSO");
    types.asset<StringEventSO>("StringEventSO");
    types.asset<IntEventSO>("IntEventSO");
    types.asset<EventSO<int>>("EventSO<int>");
    types.asset<EventSO<std::string>>("EventSO<string>");
    types.asset<BoolEventSO>("BoolEventSO");
}

}  // namespace pa
