#pragma once
// The analytics SDK as the game reaches it: design events with ordered custom fields,
// progression events and advert revenue reports. The game ships a local sink; a store build
// would put a real service behind the same calls.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pa {

// A custom field's value as sent: a count, a float or a text.
using AnalyticsValue = std::variant<int32_t, float, std::string>;
using AnalyticsFields = std::vector<std::pair<std::string, AnalyticsValue>>;

enum class ProgressionStatus : uint8_t { Start, Complete, Fail };

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    // Nothing is recorded before init.
    virtual void init() = 0;
    virtual bool initialised() const = 0;
    virtual void designEvent(const std::string& name, const AnalyticsFields& fields, bool mergeFields) = 0;
    virtual void progressionEvent(ProgressionStatus status, const std::string& progression) = 0;
    // One advert impression's revenue report (format name, then the impression's fields).
    virtual void revenue(const std::string& format, const std::map<std::string, std::string>& info) = 0;
    // Events that reached the sink in this run.
    virtual int recorded() const = 0;
};

// Appends each event as one JSON line to a file. Past maxBytes the file is rotated to
// path + ".1" (the older one is dropped), so the data directory never fills up. A file that
// cannot be written is logged once and the events are counted as lost, not recorded.
struct JsonLinesSinkConfig {
    std::string path;
    uint64_t maxBytes = 1u << 20;
};
std::unique_ptr<AnalyticsSdk> makeJsonLinesAnalytics(JsonLinesSinkConfig config);

}  // namespace pa
