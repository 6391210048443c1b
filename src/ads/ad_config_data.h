#pragma once
// The advert settings shared by the advert manager, the interstitial pacer and the remote
// configuration, and the publisher's distribution channel. One record for the whole run,
// never saved.
#include <nlohmann/json.hpp>
#include <string>

namespace pa {

class ADConfigData {
public:
    struct ADData {
        float InterGap = 30;      // seconds between interstitials, and the pacer's interval
        float InterDelay = 2;     // seconds without a touch before a requested one shows
        bool InterIsOn = true;
        bool HasBanner = true;
        bool HasRealName = false;
        nlohmann::json EventConfig;  // none
        // The defaults hold from construction: a reader before the first reset never sees
        // an interval of 0.
        void Reset() { *this = ADData{}; }
    };

    static ADConfigData& Instance() {
        static ADConfigData instance;
        return instance;
    }

    std::string ChannelName;
    ADData AdData;
};

}  // namespace pa
