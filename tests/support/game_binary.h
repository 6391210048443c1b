#pragma once
// The shipped game binary run as a player's shell would run it, and its summary line.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/fields.h"

namespace pa::test {

// stdout of `panda-acres --quiet ARGS` (stderr dropped)
inline std::string runGame(const std::string& args) {
    std::string cmd = std::string(PA_BINARY_PATH) + " --quiet " + args + " 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// the last line of a run's output, read as JSON (null when there is none or it is not JSON)
inline nlohmann::json lastJsonLine(const std::string& out) {
    size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return nlohmann::json();
    size_t start = out.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return pa::parseJson(out.substr(start, end - start + 1), false);
}

}  // namespace pa::test
