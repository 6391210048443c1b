#pragma once
// The on-device preferences store: integers, floats and texts under text keys.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace pa {

using PrefValue = std::variant<int64_t, double, std::string>;

// A getter on a missing key, or on a key holding another type, returns the fallback.
class PrefsStore {
public:
    virtual ~PrefsStore() = default;
    virtual void setInt(const std::string& key, int32_t value) = 0;
    virtual void setFloat(const std::string& key, float value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual int32_t getInt(const std::string& key, int32_t fallback = 0) const = 0;
    virtual float getFloat(const std::string& key, float fallback = 0) const = 0;
    virtual std::string getString(const std::string& key, const std::string& fallback = "") const = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual void deleteKey(const std::string& key) = 0;
    // Every write between begin and commit lands together or not at all.
    virtual void beginBatch() = 0;
    virtual void commitBatch() = 0;
    virtual std::map<std::string, PrefValue> all() const = 0;

    // False for the in-memory store (including the fallback when the disk is unusable).
    virtual bool persistent() const { return false; }
    // Writes or batches that did not reach the disk since open. Each was logged, and the
    // getters go back to what the file holds, never showing a value that was lost.
    virtual int failedWrites() const { return 0; }
};

// Groups the writes of one save call; nests.
class PrefsBatch {
public:
    explicit PrefsBatch(PrefsStore& s) : store_(s) { store_.beginBatch(); }
    ~PrefsBatch() { store_.commitBatch(); }
    PrefsBatch(const PrefsBatch&) = delete;
    PrefsBatch& operator=(const PrefsBatch&) = delete;

private:
    PrefsStore& store_;
};

// In-memory store for tests and for runs that must not touch the disk.
std::unique_ptr<PrefsStore> makeMemoryPrefs();
// SQLite store at path. A store that cannot be opened or is corrupt is moved aside
// (path + ".corrupt-<time>") with a log line and a fresh one is made; never throws.
std::unique_ptr<PrefsStore> openSqlitePrefs(const std::string& path);
// $XDG_DATA_HOME/panda-acres (when absolute), else ~/.local/share/panda-acres,
// else ./panda-acres-data.
std::string defaultDataDir();

}  // namespace pa
