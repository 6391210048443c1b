#pragma once
// The designer's advert settings: the SDK's application id and key, placements, the
// advert-free switch, the house adverts of the local SDK and the remote configuration's
// address. The key is not kept in content: it comes from the environment of a build that
// has one (PA_AD_APP_KEY).
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content.h"

namespace pa {

struct HouseCardData {
    std::string title;
    std::string text;
    std::string icon;
    glm::vec4 color{0.98f, 0.80f, 0.30f, 1.0f};
    template <class V>
    void fields(V& v) {
        v("title", title);
        v("text", text);
        v("icon", icon);
        v("color", color);
    }
};

class AdSettings : public Asset {
public:
    std::string AppId;
    std::string AppKey;
    bool IsDebug = false;
    std::vector<std::string> RewardVideoPlacements{"rv_main"};
    std::vector<std::string> InterstitialVideoPlacements{"inter_main"};
    std::string BannerPlacement = "banner_main";
    std::string NativePlacement = "native_main";
    bool NoAds = false;
    // The remote configuration document (https only; empty = none, the defaults hold).
    std::string configUrl;
    // Impression fields passed on to the publisher and analytics; the rest stays here.
    std::vector<std::string> impressionKeys{"placement", "network", "format", "revenue", "currency"};
    // The local SDK: its script of outcomes ("random" or a list such as "reward,closed"),
    // and the house adverts shown in a window.
    std::string script = "random";
    float videoSeconds = 2.0f;
    float houseSeconds = 5.0f;
    std::vector<HouseCardData> houseCards;

    template <class V>
    void fields(V& v) {
        v("AppId", AppId);
        v("AppKey", AppKey);
        v("IsDebug", IsDebug);
        v("RewardVideoPlacements", RewardVideoPlacements);
        v("InterstitialVideoPlacements", InterstitialVideoPlacements);
        v("BannerPlacement", BannerPlacement);
        v("NativePlacement", NativePlacement);
        v("NoAds", NoAds);
        v("configUrl", configUrl);
        v("impressionKeys", impressionKeys);
        v("script", script);
        v("videoSeconds", videoSeconds);
        v("houseSeconds", houseSeconds);
        v("houseCards", houseCards);
    }
    void onEnable() override;
};

}  // namespace pa
