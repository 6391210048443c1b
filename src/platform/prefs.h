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
    // The value under key whatever its kind; nothing when absent.
    virtual std::optional<PrefValue> value(const std::string& key) const {
        auto every = all();
        auto it = every.find(key);
        if (it == every.end()) return std::nullopt;
        return it->second;
    }

    // A number that changes with every write that may change a value, never shared by two
    // stores; 0 when the store does not tell. Lets a reader asking every frame keep its answer.
    virtual uint64_t revision() const { return 0; }
    // False for the in-memory store (including the fallback when the disk is unusable).
    virtual bool persistent() const { return false; }
    // Writes or batches that did not reach the disk since open. Each was logged, and the
    // getters go back to what the file holds, never showing a value that was lost.
    virtual int failedWrites() const { return 0; }
};

// Passes everything through to a store until closed; from then on writes are dropped. For a
// game that failed to start: what was built of it still saves as it is torn down.
class PrefsGate final : public PrefsStore {
public:
    explicit PrefsGate(std::unique_ptr<PrefsStore> inner) : inner_(std::move(inner)) {}
    void close() { closed_ = true; }
    void setInt(const std::string& key, int32_t value) override {
        if (!closed_) inner_->setInt(key, value);
    }
    void setFloat(const std::string& key, float value) override {
        if (!closed_) inner_->setFloat(key, value);
    }
    void setString(const std::string& key, const std::string& value) override {
        if (!closed_) inner_->setString(key, value);
    }
    void deleteKey(const std::string& key) override {
        if (!closed_) inner_->deleteKey(key);
    }
    int32_t getInt(const std::string& key, int32_t fallback) const override { return inner_->getInt(key, fallback); }
    float getFloat(const std::string& key, float fallback) const override { return inner_->getFloat(key, fallback); }
    std::string getString(const std::string& key, const std::string& fallback) const override {
        return inner_->getString(key, fallback);
    }
    bool hasKey(const std::string& key) const override { return inner_->hasKey(key); }
    void beginBatch() override { inner_->beginBatch(); }
    void commitBatch() override { inner_->commitBatch(); }
    std::map<std::string, PrefValue> all() const override { return inner_->all(); }
    std::optional<PrefValue> value(const std::string& key) const override { return inner_->value(key); }
    bool persistent() const override { return inner_->persistent(); }
    int failedWrites() const override { return inner_->failedWrites(); }
    uint64_t revision() const override { return inner_->revision(); }

private:
    std::unique_ptr<PrefsStore> inner_;
    bool closed_ = false;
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

// Saved texts past these sizes are not loaded (kept aside instead): a store must not be able
// to make a load or a summary take minutes.
constexpr size_t kMaxSavedTextBytes = size_t(1) << 20;
constexpr size_t kMaxSavedRecords = 10000;

// Copies the value under key to key + ".unreadable" (as text) before anything can overwrite
// it, and logs why. An earlier copy that differs is never overwritten: the next free
// ".unreadable-N" is used. Returns the key of the copy.
std::string keepUnreadable(PrefsStore& prefs, const std::string& key, const std::string& why);
// The text saved under key; nothing when absent. A value of another kind, or a text longer
// than kMaxSavedTextBytes, is kept aside (keepUnreadable) and reads as absent.
std::optional<std::string> readSavedText(PrefsStore& prefs, const std::string& key);

// In-memory store for tests and for runs that must not touch the disk.
std::unique_ptr<PrefsStore> makeMemoryPrefs();

enum class PrefsAccess { ReadWrite, ReadOnly };

// How an open went. The store returned is usable in every case.
enum class PrefsState {
    Writable,  // on disk: saves land
    ReadOnly,  // the file's values in memory; nothing written this session reaches the disk
    Memory,    // nothing could be read; memory only
    InUse,     // another instance holds the data directory; an empty memory store
};

struct PrefsOpenReport {
    PrefsState state = PrefsState::Memory;
    bool found = false;   // a store file was there
    std::string problem;  // why the state is not Writable (or ReadOnly when asked for)
};

// SQLite store at path; never throws, never loses a save.
//  - ReadWrite holds a lock on the directory for the store's life: a second instance gets
//    InUse and touches nothing.
//  - Only a file SQLite calls corrupt or not a database, or whose table has the wrong shape,
//    is moved aside (path + ".corrupt-<time>") and replaced by a fresh store.
//  - A file holding other tables only is not ours: left untouched, memory only.
//  - Locked, full disk, read-only place: retried, then loaded read-only when readable,
//    else memory only. Always with a log line; the file is never renamed.
//  - ReadOnly reads without creating or changing anything (no directory, file or lock).
std::unique_ptr<PrefsStore> openSqlitePrefs(const std::string& path, PrefsAccess access = PrefsAccess::ReadWrite,
                                            PrefsOpenReport* report = nullptr);
// $XDG_DATA_HOME/panda-acres (when absolute), else ~/.local/share/panda-acres,
// else ./panda-acres-data.
std::string defaultDataDir();

}  // namespace pa
