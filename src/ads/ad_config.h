#pragma once
// The shared advert settings and the publisher's distribution channel: filled from the
// remote configuration, read by the advert manager and the interstitial pacer. Lives for
// the whole run and is never saved.
#include <string>

#include <nlohmann/json.hpp>

namespace pa {

struct ADData {
    // Defaults hold from construction, so a reader that comes before the remote
    // configuration never sees an interval of 0.
    float InterGap = 30;    // seconds between interstitials
    float InterDelay = 2;   // touch-idle seconds before a requested interstitial shows
    bool InterIsOn = true;
    bool HasBanner = true;
    bool HasRealName = false;
    nlohmann::json EventConfig;  // none

    void Reset();
};

class ADConfigData {
public:
    static ADConfigData& Instance();

    std::string ChannelName;  // empty until the publisher reports it
    ADData AdData;
};

}  // namespace pa
