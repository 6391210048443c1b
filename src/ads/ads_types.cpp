/*
 * Makes the advert settings asset and the manager component known to the type registry.
 */
#include "ads/ads_types.h"

#include "ads/ad_sdk_manager.h"
#include "ads/server_switch.h"
#include "platform/content.h"

namespace pa {

void registerAdsTypes(TypeRegistry& t) {
    t.asset<AdSettings>("AdSettings");
    t.component<AdSdkManager>("AdSdkManager");
}

}  // namespace pa
