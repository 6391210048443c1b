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
    static void write(LogLevel level, std::string_view text);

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
