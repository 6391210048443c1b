#include "activities/activities_types.h"

#include "activities/activity.h"
#include "activities/activity_ads.h"
#include "activities/activity_module.h"
#include "activities/ads_activity_button.h"
#include "activities/resource_indicator.h"

namespace pa {

void registerActivityTypes(TypeRegistry& types) {
    types.component<ActivityArea>("ActivityArea");
    types.component<InPlaceActivity>("InPlaceActivity");
    types.component<ActivityAreaResourceActivator>("ActivityAreaResourceActivator");
    types.component<TutorialSequenceActivity>("TutorialSequenceActivity");
    types.component<ActivitiesController>("ActivitiesController");
    types.component<ActivityAreaTrigger>("ActivityAreaTrigger");
    types.component<QueueActivity>("QueueActivity");
    types.component<ResourceIndicator>("ResourceIndicator");
    types.asset<ActivityAreaSO>("ActivityAreaSO");
    types.asset<ActivityAdsSO>("ActivityAdsSO");
    registerAdsActivityTypes(types);
}

}  // namespace pa
