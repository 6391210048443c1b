#pragma once
// The platform log: one line per diagnostic, captured in tests.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pa {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warn(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    // Every line is made safe to print: control characters and bytes that are not UTF-8
    // are escaped (nothing can forge a line or drive the terminal), and a line is cut at
    // kMaxLineBytes.
    static void write(LogLevel level, std::string_view text);
    // A value from outside (a stored text, a key) for a log line: in quotes, escaped, and
    // cut at about maxChars characters with a note of how much was left out.
    static std::string quote(std::string_view value, size_t maxChars = 100);
    static constexpr size_t kMaxLineBytes = 2000;

    // Lines below this level are not printed to stderr (they are still captured).
    static void setPrintLevel(LogLevel level);
    static void setQuiet(bool quiet);
};

// Collects every line written while it lives; printing goes on unless muted.
class LogCapture {
public:
    explicit LogCapture(bool mute = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    int count(LogLevel level) const;
    void clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<LogLine> lines_;
    bool mute_;
    LogCapture* previous_;
};

}  // namespace pa
