#include "world/spot_sign.h"

#include "platform/ui.h"
#include "ui/screen_projector.h"

namespace pa {

void SpotSign::lateUpdate() {
    GameObject* anchor = worldAnchor.get();
    if (!anchor) {
        // the sign's canvas sits under the spot in the world
        for (GameObject* p = object().parent(); p && !anchor; p = p->parent())
            if (!p->get<UiRect>()) anchor = p;
    }
    UiRect* r = object().get<UiRect>();
    if (!anchor || !r) return;
    placeUiAtPixel(*r, ScreenProjector::Instance().project(anchor->position() + worldOffset));
}

}  // namespace pa
