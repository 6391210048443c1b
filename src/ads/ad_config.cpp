/*
 * Resets the advert settings and holds their one shared record.
 */
#include "ads/ad_config.h"

namespace pa {

void ADData::Reset() { *this = ADData{}; }

ADConfigData& ADConfigData::Instance() {
    static ADConfigData instance;
    return instance;
}

}  // namespace pa
