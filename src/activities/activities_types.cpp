/*
 * Enters the activity types into a TypeRegistry, pairing each C++ type with a text name.
 * Behaviours go in through component and data objects through asset, and the two are mixed in one
 * list. The function only fills the registry it is given and keeps no state of its own.
 */
#include "activities/activities_types.h"

#include "activities/activity.h"
#include "activities/activity_ads.h"
#include "activities/activity_animation_controller.h"
#include "activities/activity_button.h"
#include "activities/activity_camera.h"
#include "activities/activity_module.h"
#include "activities/activity_upgrader.h"
#include "activities/animation_swapper.h"
#include "activities/animator.h"
#include "activities/movement.h"
#include "activities/player.h"
#include "activities/player_speed.h"
#include "activities/ads_activity_button.h"
#include "activities/resource_indicator.h"
#include "activities/tool_targets.h"
#include "activities/upgrades.h"
#include "platform/content.h"

namespace pa {

// The names are written out by hand, so renaming a class does not change the name it is registered
// under. A new type needs its own line here, with the call that fits its kind.
void registerActivityTypes(TypeRegistry& t) {
    t.component<ActivityArea>("ActivityArea");
    // The shared base Activity has no entry; concrete activities such as this one are registered
    // and inherit its start, finish and area handling.
    t.component<InPlaceActivity>("InPlaceActivity");
    t.component<ActivityAreaResourceActivator>("ActivityAreaResourceActivator");
    t.component<TutorialSequenceActivity>("TutorialSequenceActivity");
    t.component<ActivitiesController>("ActivitiesController");
    t.component<ActivityAreaTrigger>("ActivityAreaTrigger");
    t.component<QueueActivity>("QueueActivity");
    t.component<ResourceIndicator>("ResourceIndicator");
    // The call decides the kind, not the place in the list: assets stand among components here and
    // again further down at the upgrades.
    t.asset<ActivityAreaSO>("ActivityAreaSO");
    t.asset<ActivityAdsSO>("ActivityAdsSO");
    t.component<Animator>("Animator");
    t.component<ProceduralCharacterAnimation>("ProceduralCharacterAnimation");
    t.component<MovementInputController>("MovementInputController");
    t.component<ThirdPersonController>("ThirdPersonController");
    t.component<ThirdPerson>("ThirdPerson");
    t.component<CharacterMovementAnimationController>("CharacterMovementAnimationController");
    t.component<PlayerSpeedController>("PlayerSpeedController");
    t.component<AnimationControllerSwapper>("AnimationControllerSwapper");
    t.component<Player>("Player");
    t.component<ActivityAnimationController>("ActivityAnimationController");
    t.component<ToolTrail>("ToolTrail");
    t.component<ActivityButton>("ActivityButton");
    t.component<ActivityProgressBar>("ActivityProgressBar");
    t.component<ActivityCameraHandler>("ActivityCameraHandler");
    t.asset<ActivityUpgrades>("ActivityUpgrades");
    t.asset<ActivityUpgradesCosts>("ActivityUpgradesCosts");
    t.asset<UpgradesDataContext>("UpgradesDataContext");
    t.asset<UnlockedUpgradesDataContext>("UnlockedUpgradesDataContext");
    t.asset<ActionButtonIcons>("ActionButtonIcons");
    t.component<UpgradesController>("UpgradesController");
    t.component<AdsActivityButton>("AdsActivityButton");
    t.component<ToolsIconTimer>("ToolsIconTimer");
}

}  // namespace pa
