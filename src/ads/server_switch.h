#pragma once
// The remote advert configuration, fetched once at start, and the interstitial pacer.
#include <memory>
#include <string>

#include "ads/ad_config.h"
#include "platform/object.h"
#include "platform/web.h"

namespace pa {

// Reads a configuration document for the channel into `out` (a copy of the current
// settings). The whole document is checked first: any field of the wrong type, an entry
// without a name or a parameter, a number that does not parse, and nothing is taken
// (false, with the reason). Accepted values are clamped to sane ranges.
bool ParseAdConfig(const std::string& body, const std::string& channel, ADData& out, std::string* why);

// Sane ranges of the remote values.
constexpr float kMinInterGap = 10, kMaxInterGap = 3600;
constexpr float kMinInterDelay = 0.5f, kMaxInterDelay = 30;

class ServerSwitch : public Component {
public:
    static ServerSwitch* Instance();
    std::string url;        // a setting: empty = no remote configuration
    WebLimits limits;
    nlohmann::json ServerConfig;
    // The fetch has ended (applied, refused or failed).
    bool finished() const { return finished_; }
    bool applied() const { return applied_; }

protected:
    void onCreate() override;
    void onDestroy() override;
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Fetch();
    std::shared_ptr<WebRequest> request_;
    bool finished_ = false;
    bool applied_ = false;
};

// Asks for an interstitial at the configured interval (read at use, so a configuration
// that arrives later applies).
class UpdateInterShow : public Component {
public:
    float time = 0;
    float _elapsedTime = 0;
    bool enabled = true;
    bool hasInter = true;
    int requests = 0;

protected:
    void onStart() override;
    void update() override;
    void onPause(bool paused) override { enabled = !paused; }
};

}  // namespace pa
