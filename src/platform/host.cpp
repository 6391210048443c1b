/*
 * Queues a fixed answer for requestPhoneState and hands it over once enough polls have passed;
 * other methods are recorded and logged, but get no reply.
 */
#include "platform/host.h"

#include "platform/log.h"

namespace pa {

void StandInHost::call(const std::string& method, Reply reply) {
    calls.push_back(method);
    if (method != "requestPhoneState") {
        Log::warn("host: the stand-in host has no method '" + method + "'");
        return;
    }
    queue_.push_back({delayPolls, answer, std::move(reply)});
}

void StandInHost::poll() {
    // replies may call the host again: deliver from a copy
    std::vector<Due> due;
    for (auto it = queue_.begin(); it != queue_.end();) {
        // Counting down before the test makes a delay of 1 or less due on the next poll.
        if (--it->polls <= 0) {
            due.push_back(std::move(*it));
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : due)
        if (d.reply) d.reply(d.text);
}

}  // namespace pa
