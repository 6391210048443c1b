#include <cstdlib>
#include <limits>

#include "platform/log.h"
#include "platform/prefs.h"

namespace pa {
namespace {

class MemoryPrefs final : public PrefsStore {
public:
    void setInt(const std::string& key, int32_t value) override { values_[key] = int64_t{value}; }
    void setFloat(const std::string& key, float value) override { values_[key] = double{value}; }
    void setString(const std::string& key, const std::string& value) override { values_[key] = value; }

    int32_t getInt(const std::string& key, int32_t fallback) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        auto* v = std::get_if<int64_t>(&it->second);
        if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
            return fallback;
        return static_cast<int32_t>(*v);
    }
    float getFloat(const std::string& key, float fallback) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        auto* v = std::get_if<double>(&it->second);
        return v ? static_cast<float>(*v) : fallback;
    }
    std::string getString(const std::string& key, const std::string& fallback) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        auto* v = std::get_if<std::string>(&it->second);
        return v ? *v : fallback;
    }
    bool hasKey(const std::string& key) const override { return values_.count(key) != 0; }
    void deleteKey(const std::string& key) override { values_.erase(key); }

    // Nothing can fail half-way in memory, so a batch only has to balance.
    void beginBatch() override { ++depth_; }
    void commitBatch() override {
        if (depth_ == 0) {
            Log::warn("prefs: commitBatch without beginBatch");
            return;
        }
        --depth_;
    }
    std::map<std::string, PrefValue> all() const override { return values_; }

private:
    std::map<std::string, PrefValue> values_;
    int depth_ = 0;
};

}  // namespace

std::unique_ptr<PrefsStore> makeMemoryPrefs() { return std::make_unique<MemoryPrefs>(); }

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/panda-acres";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/panda-acres";
    return "./panda-acres-data";
}

}  // namespace pa
