/*
 * Records each SDK call in a list instead of reaching a real service. Init only stores its
 * callback; a later poll answers it from the configured result.
 */
#include "platform/log.h"
#include "platform/publisher_sdk.h"

namespace pa {

void VeltoSdkEditor::Init(const std::string& appId, const std::string& appKey, bool debug, InitDone done) {
    (void)appId;
    (void)appKey;  // a key is never written anywhere
    (void)debug;
    Log::info("VeltoEditorGameObject Init Call");
    calls.push_back({"init", {}});
    pending_ = std::move(done);
}

void VeltoSdkEditor::TrackEvent(const std::string& eventJson) {
    Log::info("VeltoEditorGameObject TrackEvent call value = (" + std::to_string(eventJson.size()) + " bytes)");
    calls.push_back({"track", eventJson});
}

std::string VeltoSdkEditor::GetChannel() {
    if (channel.empty()) Log::info("Editor not support getChannel");
    calls.push_back({"getChannel", {}});
    return channel;
}

void VeltoSdkEditor::RealName() { calls.push_back({"realName", {}}); }

void VeltoSdkEditor::poll() {
    if (!pending_) return;
    // The callback leaves the member before it runs, so a callback that calls Init again queues a
    // new answer for the next poll. A moved-from std::function has no guaranteed state, hence the
    // explicit null.
    InitDone done = std::move(pending_);
    pending_ = nullptr;
    done(initSucceeds, initSucceeds ? std::string() : initError);
}

int VeltoSdkEditor::count(const std::string& function) const {
    int n = 0;
    for (const auto& c : calls) n += c.function == function;
    return n;
}

}  // namespace pa
