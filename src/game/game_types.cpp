#include "core/event_channels.h"
#include "game/game.h"
#include "platform/render.h"

namespace pa {

void registerGameTypes(TypeRegistry& types) {
    registerRenderTypes(types);
    registerEventChannelTypes(types);
}

}  // namespace pa
