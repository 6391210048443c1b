#include "platform/log.h"

#include <cstdio>

namespace pa {
namespace {
LogLevel g_printLevel = LogLevel::Info;
bool g_quiet = false;
LogCapture* g_capture = nullptr;
const char* prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    bool mute = false;
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(text)});
        mute = g_capture->mute_;
    }
    if (!mute && !g_quiet && level >= g_printLevel)
        std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
}

void Log::setPrintLevel(LogLevel level) { g_printLevel = level; }
void Log::setQuiet(bool quiet) { g_quiet = quiet; }

LogCapture::LogCapture(bool mute) : mute_(mute), previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

bool LogCapture::contains(std::string_view fragment) const {
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::count(LogLevel level) const {
    int n = 0;
    for (auto& l : lines_) n += l.level == level;
    return n;
}

}  // namespace pa
