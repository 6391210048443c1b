#include "ui/ui_types.h"

#include "platform/content.h"
#include "ui/audio_manager.h"
#include "ui/game_menu.h"
#include "ui/loading_screen.h"
#include "ui/window.h"
#include "ui/world_anchor.h"

namespace pa {

void registerUiTypes(TypeRegistry& t) {
    t.component<Window>("Window");
    t.component<BubbleWindow>("BubbleWindow");
    t.component<SplashWindow>("SplashWindow");
    t.component<AudioManager>("AudioManager");
    t.component<GameMenu>("GameMenu");
    t.component<WorldAnchor>("WorldAnchor");
    t.asset<SFXDatatset>("SFXDatatset");
}

}  // namespace pa
