#pragma once
// When the big steps of a game happened, in seconds of play over every run of the store:
// the first upgrade, the first worker, each island, the tutorial's end. Kept in the store so
// a restart carries them on.
#include <map>
#include <string>

#include "platform/engine.h"

namespace pa {

class Milestones {
public:
    static constexpr const char* kKey = "Milestones";
    // Reads what earlier runs reached; the play time goes on from theirs.
    void load(PrefsStore& prefs);
    void save(PrefsStore& prefs, double runSeconds) const;
    // Notes name at this moment of play unless it happened before.
    void mark(const std::string& name, double runSeconds);
    bool reached(const std::string& name) const { return at_.count(name) != 0; }
    double played(double runSeconds) const { return before_ + runSeconds; }
    // name -> seconds of play, in the order they happened
    OrderedJson json() const;

private:
    double before_ = 0;  // seconds played in earlier runs
    std::map<std::string, double> at_;
};

}  // namespace pa
