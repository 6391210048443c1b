/*
 * Writes game events to disk, one JSON object per line. Each event call builds its own object and
 * hands it to append, which drops it before init, rotates the file when the line would take it
 * past its limit, then opens, writes and flushes. No file stays open between events, so a line
 * already written outlives a later crash of the game.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/analytics_sdk.h"
#include "platform/log.h"

namespace pa {

namespace {

using OJson = nlohmann::ordered_json;

// A repeated key keeps its first place but takes the last value. Infinity and NaN have no JSON
// form and become null.
OJson toJson(const AnalyticsFields& fields) {
    OJson o = OJson::object();
    for (const auto& [k, v] : fields) {
        if (auto* i = std::get_if<int32_t>(&v)) o[k] = *i;
        else if (auto* f = std::get_if<float>(&v)) o[k] = std::isfinite(*f) ? OJson(*f) : OJson(nullptr);
        else o[k] = std::get<std::string>(v);
    }
    return o;
}

class JsonLinesAnalytics final : public AnalyticsSdk {
public:
    explicit JsonLinesAnalytics(JsonLinesSinkConfig c) : config_(std::move(c)) {
        if (config_.maxBytes < 256) config_.maxBytes = 256;
    }
    void init() override { initialised_ = true; }
    bool initialised() const override { return initialised_; }
    void designEvent(const std::string& name, const AnalyticsFields& fields, bool mergeFields) override {
        OJson j;
        j["kind"] = "design";
        j["event"] = name;
        j["fields"] = toJson(fields);
        if (mergeFields) j["merge"] = true;
        append(j);
    }
    void progressionEvent(ProgressionStatus status, const std::string& progression) override {
        // Indexed by the enum's value, so the order must follow ProgressionStatus.
        static const char* names[] = {"start", "complete", "fail"};
        OJson j;
        j["kind"] = "progression";
        j["status"] = names[int(status)];
        j["progression"] = progression;
        append(j);
    }
    void revenue(const std::string& format, const std::map<std::string, std::string>& info) override {
        OJson j;
        j["kind"] = "revenue";
        j["format"] = format;
        OJson fields = OJson::object();
        for (const auto& [k, v] : info) fields[k] = v;
        j["fields"] = fields;
        append(j);
    }
    int recorded() const override { return recorded_; }

private:
    void append(const OJson& j) {
        if (!initialised_) return;
        // invalid UTF-8 from outside is replaced, never a throw out of a frame
        const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path p(config_.path);
        if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
        // Fails for a file that does not exist yet, which skips the rotation.
        const auto size = fs::file_size(p, ec);
        // With a limit of 256, a file of 200 bytes and a line of 100, the old file moves aside and
        // the line starts a new one.
        if (!ec && size + line.size() > config_.maxBytes) {
            fs::rename(p, fs::path(config_.path + ".1"), ec);
            if (ec) fs::remove(p, ec);
        }
        std::ofstream out(p, std::ios::app | std::ios::binary);
        out << line;
        out.flush();
        if (!out) {
            // Only the warning is limited to once: later events still try to write and count again
            // if the file recovers.
            if (!failed_) Log::warn("Analytics: the event file " + Log::quote(config_.path) + " cannot be written; events are dropped");
            failed_ = true;
            return;
        }
        ++recorded_;
    }
    JsonLinesSinkConfig config_;
    bool initialised_ = false;
    bool failed_ = false;
    int recorded_ = 0;
};

}  // namespace

std::unique_ptr<AnalyticsSdk> makeJsonLinesAnalytics(JsonLinesSinkConfig config) {
    return std::make_unique<JsonLinesAnalytics>(std::move(config));
}

}  // namespace pa
