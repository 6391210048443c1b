/*
 * Keeps preferences in a map in memory, and sets aside saved values that cannot be read as text.
 * The SQLite store answers its getters from such a map and changes it only after a row is written,
 * so the typed getters here decide what a key of another kind returns. Each write takes a new
 * revision number, which lets a reader keep an answer until the number changes. The text helpers
 * work through the PrefsStore interface, so they serve any store.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/log.h"
#include "platform/prefs.h"

namespace pa {
namespace {

// One counter serves all stores in the process, so two stores never show the same number. It is
// raised before it is returned: the first number is 1, and 0 stays free for stores that do not
// tell.
uint64_t nextRevision() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

class MemoryPrefs final : public PrefsStore {
public:
    void setInt(const std::string& key, int32_t value) override {
        values_[key] = int64_t{value};
        revision_ = nextRevision();
    }
    void setFloat(const std::string& key, float value) override {
        values_[key] = double{value};
        revision_ = nextRevision();
    }
    void setString(const std::string& key, const std::string& value) override {
        values_[key] = value;
        revision_ = nextRevision();
    }
    uint64_t revision() const override { return revision_; }

    int32_t getInt(const std::string& key, int32_t fallback) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        auto* v = std::get_if<int64_t>(&it->second);
        // Out of range gives the fallback, as a plain cast would turn 2147483648 into -2147483648.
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
    void deleteKey(const std::string& key) override {
        values_.erase(key);
        // Taken even when the key was absent: a needless change only costs a reader one more look.
        revision_ = nextRevision();
    }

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
    std::optional<PrefValue> value(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, PrefValue> values_;
    int depth_ = 0;
    // A new store starts on its own number, so when the SQLite store swaps in a reloaded cache its
    // revision changes too.
    uint64_t revision_ = nextRevision();
};

}  // namespace

std::unique_ptr<PrefsStore> makeMemoryPrefs() { return std::make_unique<MemoryPrefs>(); }

namespace {
std::string asText(const PrefValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // 17 significant digits bring back the same double when parsed: a saved 0.1f is kept as
        // 0.10000000149011612.
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    return std::get<std::string>(v);
}
}  // namespace

std::string keepUnreadable(PrefsStore& prefs, const std::string& key, const std::string& why) {
    const auto raw = prefs.value(key);
    const std::string text = raw ? asText(*raw) : std::string();
    std::string copy = key + ".unreadable";
    for (int n = 2;; ++n) {
        const auto there = prefs.value(copy);
        // Stops at a free key or at an equal copy, so reading the same bad value again adds no
        // further copy. With key "a" and a differing "a.unreadable", the next tried is
        // "a.unreadable-2". A number stored there counts as different, as the kind is compared
        // too.
        if (!there || *there == PrefValue(text)) break;
        copy = key + ".unreadable-" + std::to_string(n);
    }
    prefs.setString(copy, text);
    Log::error("prefs: the saved value under " + Log::quote(key) + " is unreadable (" + why + "); kept it under " +
               Log::quote(copy));
    return copy;
}

std::optional<std::string> readSavedText(PrefsStore& prefs, const std::string& key) {
    const auto v = prefs.value(key);
    if (!v) return std::nullopt;
    const auto* text = std::get_if<std::string>(&*v);
    if (!text) {
        keepUnreadable(prefs, key, std::holds_alternative<int64_t>(*v) ? "a number where a text belongs"
                                                                         : "a decimal where a text belongs");
        return std::nullopt;
    }
    // Counts bytes, not characters; a text of exactly 1048576 bytes still loads.
    if (text->size() > kMaxSavedTextBytes) {
        keepUnreadable(prefs, key,
                       std::to_string(text->size()) + " bytes, more than the " + std::to_string(kMaxSavedTextBytes) +
                           " a saved text may have");
        return std::nullopt;
    }
    return *text;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls through to HOME, which only has to be non-empty.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/panda-acres";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/panda-acres";
    return "./panda-acres-data";
}

}  // namespace pa
