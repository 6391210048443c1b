#pragma once
// The publisher's SDK on the device, reached through a platform bridge: initialisation,
// real-name verification, event tracking (JSON text) and the distribution channel.
#include <functional>
#include <string>
#include <vector>

namespace pa {

class VeltoSdkInterface {
public:
    // The publisher's own answer to Init: success, or the error text it gave.
    using InitDone = std::function<void(bool success, const std::string& error)>;
    virtual ~VeltoSdkInterface() = default;
    // done runs once, from a later poll, with what the publisher reported.
    virtual void Init(const std::string& appId, const std::string& appKey, bool debug, InitDone done) = 0;
    virtual void TrackEvent(const std::string& eventJson) = 0;
    virtual std::string GetChannel() = 0;
    virtual void RealName() = 0;
    // Delivers what is due; the facade runs it once a frame.
    virtual void poll() {}
};

// The desktop and headless stand-in: records every call, answers Init on the next poll with
// the configured result, and reports the configured channel (empty by default). It never logs
// an event's contents, only its size: events may carry advert fields.
class VeltoSdkEditor final : public VeltoSdkInterface {
public:
    struct Call {
        std::string function;  // "init", "track", "getChannel", "realName"
        std::string value;     // the event JSON for "track"; empty otherwise
    };
    std::vector<Call> calls;
    std::string channel;
    bool initSucceeds = true;
    std::string initError = "publisher SDK refused to start";

    void Init(const std::string& appId, const std::string& appKey, bool debug, InitDone done) override;
    void TrackEvent(const std::string& eventJson) override;
    std::string GetChannel() override;
    void RealName() override;
    void poll() override;
    int count(const std::string& function) const;

private:
    InitDone pending_;
};

}  // namespace pa
