/*
 * Ties ui classes to the names the type registry knows them by, using one call for components and
 * another for assets. The classes are template arguments here, so their headers are included,
 * while ui_types.h gets by with a forward declaration of TypeRegistry.
 */
#include "ui/ui_types.h"

#include "platform/content.h"
#include "ui/audio_manager.h"
#include "ui/flight.h"
#include "ui/floating_note.h"
#include "ui/game_menu.h"
#include "ui/loading_screen.h"
#include "ui/motion.h"
#include "ui/notices.h"
#include "ui/particles.h"
#include "ui/sawing_progress_ui.h"
#include "ui/vibration_manager.h"
#include "ui/see_through.h"
#include "ui/window.h"
#include "ui/world_anchor.h"

namespace pa {

void registerUiTypes(TypeRegistry& t) {
    t.component<Window>("Window");
    // Registered apart from its base Window because it has its own fields, which add the message
    // label to the inherited ones.
    t.component<BubbleWindow>("BubbleWindow");
    t.component<SplashWindow>("SplashWindow");
    t.component<AudioManager>("AudioManager");
    t.component<GameMenu>("GameMenu");
    t.component<WorldAnchor>("WorldAnchor");
    t.component<FloatingNote>("FloatingNote");
    t.component<SeeThrough>("SeeThrough");
    t.asset<SFXDatatset>("SFXDatatset");
    // An asset, not a component: a Particle points at one through _movetoUI and awaits its flight.
    t.asset<MovetoUIAnimation>("MovetoUIAnimation");
    t.component<UIResoureceGenerator>("UIResoureceGenerator");
    t.component<AddToInventoryAnimation>("AddToInventoryAnimation");
    t.component<ResourceCounter>("ResourceCounter");
    t.component<EnoughResourcesNotificator>("EnoughResourcesNotificator");
    t.component<NoFundText>("NoFundText");
    t.component<TalkingBubble>("TalkingBubble");
    t.component<FadeOutAnimation>("FadeOutAnimation");
    t.component<Billboard>("Billboard");
    t.component<Rotator>("Rotator");
    t.component<Shaker>("Shaker");
    t.component<Particle>("Particle");
    t.component<ParticlesGenerator>("ParticlesGenerator");
    t.component<ResourceNotifierParticle>("ResourceNotifierParticle");
    t.component<SawingProgressUI>("SawingProgressUI");
}

}  // namespace pa
