#pragma once
// The host activity of the platform (the phone's app shell): methods called by name, answered
// later with a text reply. The desktop and headless builds use a stand-in.
#include <functional>
#include <string>
#include <vector>

namespace pa {

class HostPlatform {
public:
    using Reply = std::function<void(const std::string&)>;
    virtual ~HostPlatform() = default;
    // Calls a host method; its answer (if it has one) arrives through reply on a later poll.
    virtual void call(const std::string& method, Reply reply) = 0;
    // Delivers the answers that are due; callers run it once a frame.
    virtual void poll() = 0;
};

// Answers every call with a fixed text a number of polls later ("1" after one poll: the
// permission granted, as a desktop has no such permission to refuse).
class StandInHost : public HostPlatform {
public:
    std::string answer = "1";
    int delayPolls = 1;
    std::vector<std::string> calls;  // every method called, in order

    void call(const std::string& method, Reply reply) override;
    void poll() override;
    size_t pending() const { return queue_.size(); }

private:
    struct Due {
        int polls;
        std::string text;
        Reply reply;
    };
    std::vector<Due> queue_;
};

}  // namespace pa
