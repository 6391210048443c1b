/*
 * Turns each diagnostic into one escaped, length-limited line and hands it to the current capture,
 * to stderr, or to both. The text is escaped before the lock is taken; storing and printing then
 * happen under one mutex, so lines from several threads do not mix. Captures form a stack through
 * a global pointer: a constructor saves the previous capture and its destructor puts that one
 * back, so nested captures must end in reverse order of creation. While captures are nested, only
 * the innermost receives lines.
 */
#include "platform/log.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace pa {
namespace {
LogLevel g_printLevel = LogLevel::Info;
bool g_quiet = false;
LogCapture* g_capture = nullptr;
std::mutex g_mutex;  // the window, the game's start and the audio open log from their own threads
const char* prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

// Length of the valid UTF-8 sequence at s[i] (a C1 control counts as invalid), else 0.
size_t utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xe, so three bytes. A
    // continuation byte such as 0x80 matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xc0) != 0x80) return 0;
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3f);
    // The smallest code point that needs n bytes, so overlong forms are refused: C0 AF decodes to
    // 0x2F, which is below 0x80.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp <= 0x9f)) return 0;
    return n;
}

// Appends s with control characters and stray bytes escaped, stopping once out would pass
// limit bytes; returns how many input bytes were consumed.
size_t appendEscaped(std::string& out, std::string_view s, size_t limit, bool escapeQuotes) {
    static const char* const hex = "0123456789abcdef";
    size_t i = 0;
    while (i < s.size()) {
        // Tested before each step, so an escape or a UTF-8 sequence is never split. The output can
        // pass the limit by up to three bytes, when a four-byte piece starts one byte short of it.
        if (out.size() >= limit) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (escapeQuotes && (c == '"' || c == '\\')) {
            out += '\\';
            out += char(c);
            ++i;
            continue;
        }
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (size_t n = utf8Length(s, i)) {
            out.append(s.substr(i, n));
            i += n;
            continue;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        ++i;
    }
    return i;
}
}  // namespace

std::string Log::quote(std::string_view value, size_t maxChars) {
    std::string out = "\"";
    // The opening quote already in out counts towards the limit, hence the extra one. The limit
    // applies to escaped output, while used counts input bytes.
    const size_t used = appendEscaped(out, value, maxChars + 1, true);
    out += '"';
    if (used < value.size()) out += "... (" + std::to_string(value.size() - used) + " more bytes)";
    return out;
}

void Log::write(LogLevel level, std::string_view raw) {
    std::string text;
    const size_t used = appendEscaped(text, raw, kMaxLineBytes, false);
    if (used < raw.size()) text += " ... (" + std::to_string(raw.size() - used) + " more bytes)";
    bool mute = false;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_capture) {
        // Stored before the print filters below, so quiet mode and the print level do not affect
        // what a capture sees.
        g_capture->lines_.push_back({level, text});
        mute = g_capture->mute_;
    }
    if (!mute && !g_quiet && level >= g_printLevel)
        std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
}

void Log::setPrintLevel(LogLevel level) { g_printLevel = level; }
void Log::setQuiet(bool quiet) { g_quiet = quiet; }

LogCapture::LogCapture(bool mute) : mute_(mute) {
    std::lock_guard<std::mutex> lock(g_mutex);
    previous_ = g_capture;
    g_capture = this;
}
LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_capture = previous_;
}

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
