#include "ui/world_anchor.h"

#include "platform/ui.h"
#include "ui/screen_projector.h"

namespace pa {

void WorldAnchor::lateUpdate() {
    auto* r = object().get<UiRect>();
    if (!r) return;
    const glm::vec3 at = (target ? target->position() : object().position()) + worldOffset;
    placeUiAtPixel(*r, ScreenProjector::Instance().project(at));
}

}  // namespace pa
