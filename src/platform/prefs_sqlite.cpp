// Preferences on disk: one SQLite table, read through an in-memory copy loaded at open.
//
// Durability: WAL with synchronous=NORMAL. A killed process never corrupts the file and
// never leaves half a batch; a power cut may lose the last commit, but still never corrupts.
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/log.h"
#include "platform/prefs.h"

namespace pa {
namespace {

namespace fs = std::filesystem;

enum Kind : int { KindInt = 0, KindFloat = 1, KindText = 2 };

constexpr int kBusyTimeoutMs = 200;  // a save must not stall a frame for long

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval BLOB)";

std::string dbError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Runs fixed SQL (never built from keys or values); returns the first column of the first row.
bool execSql(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    bool first = true;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (first && firstValue) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            *firstValue = t ? reinterpret_cast<const char*>(t) : "";
        }
        first = false;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// The table must be exactly what this code writes; anything else is a store we do not understand.
bool tableShape(sqlite3* db, bool& exists, std::string& why) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &st, nullptr) !=
        SQLITE_OK) {
        why = dbError(db);
        return false;
    }
    static const char* const names[] = {"key", "kind", "ival", "fval", "sval"};
    static const char* const types[] = {"TEXT", "INTEGER", "INTEGER", "REAL", "BLOB"};
    int n = 0;
    bool ok = true;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto col = [&](int i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        if (n >= 5 || col(0) != names[n] || col(1) != types[n] || (sqlite3_column_int(st, 2) == 1) != (n == 0))
            ok = false;
        ++n;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        why = dbError(db);
        return false;
    }
    exists = n > 0;
    if (exists && (!ok || n != 5)) {
        why = "table 'prefs' has an unexpected shape";
        return false;
    }
    return true;
}

class SqlitePrefs final : public PrefsStore {
public:
    // Null (with why set) when the file cannot be used as a store.
    static std::unique_ptr<SqlitePrefs> open(const std::string& path, std::string& why) {
        std::unique_ptr<SqlitePrefs> s(new SqlitePrefs(path));
        if (!s->init(why)) return nullptr;
        return s;
    }

    ~SqlitePrefs() override {
        if (txnOpen_) {
            Log::warn("prefs: store closed inside a batch; its writes are dropped");
            execSql(db_, "ROLLBACK");
        }
        for (sqlite3_stmt* st : {upsert_, erase_, begin_, commit_})
            if (st) sqlite3_finalize(st);
        if (db_) sqlite3_close_v2(db_);
    }

    void setInt(const std::string& key, int32_t value) override {
        write(key, [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 2, KindInt);
            sqlite3_bind_int64(st, 3, value);
        }, [&] { cache_->setInt(key, value); });
    }
    void setFloat(const std::string& key, float value) override {
        write(key, [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 2, KindFloat);
            sqlite3_bind_double(st, 4, value);
        }, [&] { cache_->setFloat(key, value); });
    }
    void setString(const std::string& key, const std::string& value) override {
        write(key, [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 2, KindText);
            // A zero-length blob, not NULL, for the empty text.
            if (value.empty())
                sqlite3_bind_zeroblob(st, 5, 0);
            else
                sqlite3_bind_blob64(st, 5, value.data(), value.size(), SQLITE_TRANSIENT);
        }, [&] { cache_->setString(key, value); });
    }
    void deleteKey(const std::string& key) override {
        if (!cache_->hasKey(key)) return;
        write(key, nullptr, [&] { cache_->deleteKey(key); });
    }

    int32_t getInt(const std::string& key, int32_t fallback) const override { return cache_->getInt(key, fallback); }
    float getFloat(const std::string& key, float fallback) const override { return cache_->getFloat(key, fallback); }
    std::string getString(const std::string& key, const std::string& fallback) const override {
        return cache_->getString(key, fallback);
    }
    bool hasKey(const std::string& key) const override { return cache_->hasKey(key); }
    std::map<std::string, PrefValue> all() const override { return cache_->all(); }
    bool persistent() const override { return true; }
    int failedWrites() const override { return failedWrites_; }

    void beginBatch() override {
        if (depth_++ > 0) return;
        batchFailed_ = false;
        // IMMEDIATE takes the write lock now, so a batch fails up front rather than half-way.
        if (!stepOnce(begin_)) {
            fail("could not start a save batch");
            batchFailed_ = true;
            return;
        }
        txnOpen_ = true;
    }

    void commitBatch() override {
        if (depth_ == 0) {
            Log::warn("prefs: commitBatch without beginBatch");
            return;
        }
        if (--depth_ > 0 || !txnOpen_) return;
        txnOpen_ = false;
        if (!stepOnce(commit_)) {
            fail("save batch did not commit; keeping the previous values");
            if (!sqlite3_get_autocommit(db_)) execSql(db_, "ROLLBACK");
            reloadCache();
        }
    }

private:
    explicit SqlitePrefs(std::string path) : path_(std::move(path)), cache_(makeMemoryPrefs()) {}

    bool init(std::string& why) {
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            why = dbError(db_);
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);

        std::string check;
        if (!execSql(db_, "PRAGMA quick_check", &check)) {
            why = dbError(db_);
            return false;
        }
        if (check != "ok") {
            why = "integrity check failed: " + check;
            return false;
        }
        std::string mode;
        if (!execSql(db_, "PRAGMA journal_mode=WAL", &mode)) {
            why = dbError(db_);
            return false;
        }
        // Without WAL (e.g. no shared memory on this filesystem) the rollback journal needs FULL to stay safe.
        const bool wal = mode == "wal";
        if (!wal) Log::warn("prefs: WAL unavailable for " + path_ + " (journal mode '" + mode + "'); using FULL sync");
        if (!execSql(db_, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL")) {
            why = dbError(db_);
            return false;
        }

        bool exists = false;
        if (!tableShape(db_, exists, why)) return false;
        if (!exists && !execSql(db_, kCreateTable)) {
            why = dbError(db_);
            return false;
        }

        const auto prep = [&](const char* sql, sqlite3_stmt** st) {
            return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
        };
        if (!prep("INSERT OR REPLACE INTO prefs(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", &upsert_) ||
            !prep("DELETE FROM prefs WHERE key = ?1", &erase_) || !prep("BEGIN IMMEDIATE", &begin_) ||
            !prep("COMMIT", &commit_)) {
            why = dbError(db_);
            return false;
        }
        if (!loadInto(*cache_, why)) return false;
        return true;
    }

    bool loadInto(PrefsStore& into, std::string& why) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, kind, ival, fval, sval FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
            why = dbError(db_);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const char* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
            std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            switch (sqlite3_column_int(st, 1)) {
                case KindInt: {
                    const int64_t v = sqlite3_column_int64(st, 2);
                    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                        Log::warn("prefs: ignoring out-of-range integer under '" + key + "'");
                        break;
                    }
                    into.setInt(key, static_cast<int32_t>(v));
                    break;
                }
                case KindFloat:
                    // SQLite keeps NaN as NULL.
                    into.setFloat(key, sqlite3_column_type(st, 3) == SQLITE_NULL
                                           ? std::numeric_limits<float>::quiet_NaN()
                                           : static_cast<float>(sqlite3_column_double(st, 3)));
                    break;
                case KindText: {
                    const char* b = static_cast<const char*>(sqlite3_column_blob(st, 4));
                    into.setString(key, std::string(b ? b : "", static_cast<size_t>(sqlite3_column_bytes(st, 4))));
                    break;
                }
                default: Log::warn("prefs: ignoring entry of unknown kind under '" + key + "'");
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            why = dbError(db_);
            return false;
        }
        return true;
    }

    // After a failed commit the file is the truth; the cache may hold values that never landed.
    void reloadCache() {
        auto fresh = makeMemoryPrefs();
        std::string why;
        if (loadInto(*fresh, why))
            cache_ = std::move(fresh);
        else
            Log::error("prefs: could not reload " + path_ + " after a failed write: " + why);
    }

    bool stepOnce(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    void fail(const std::string& what) {
        ++failedWrites_;
        Log::error("prefs: " + what + " (" + path_ + "): " + dbError(db_));
    }

    // bind == nullptr means delete.
    template <class Bind, class Apply>
    void write(const std::string& key, Bind bind, Apply apply) {
        if (depth_ > 0 && !txnOpen_) return;  // the batch already failed and was logged; drop the rest of it
        sqlite3_stmt* st = erase_;
        if constexpr (!std::is_same_v<Bind, std::nullptr_t>) st = upsert_;
        sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if constexpr (!std::is_same_v<Bind, std::nullptr_t>) bind(st);
        if (stepOnce(st)) {
            apply();
            return;
        }
        if (depth_ == 0) {
            fail("could not write '" + key + "'");  // autocommit: the statement undid itself
            return;
        }
        fail("could not write '" + key + "' in a save batch; dropping the whole batch");
        if (!sqlite3_get_autocommit(db_)) execSql(db_, "ROLLBACK");
        txnOpen_ = false;
        batchFailed_ = true;
        reloadCache();
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    std::unique_ptr<PrefsStore> cache_;
    int depth_ = 0;
    bool txnOpen_ = false;
    bool batchFailed_ = false;
    int failedWrites_ = 0;
};

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Keeps the unusable store (and its journal) next to the new one for whoever wants to look at it.
bool moveAside(const std::string& path, std::string& dest) {
    const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    dest = base;
    for (int i = 1; pathExists(dest); ++i) dest = base + "-" + std::to_string(i);
    std::error_code ec;
    fs::rename(path, dest, ec);
    if (ec) {
        Log::error("prefs: could not move " + path + " aside: " + ec.message());
        return false;
    }
    for (const char* suffix : {"-wal", "-journal"})
        if (pathExists(path + suffix)) fs::rename(path + suffix, dest + suffix, ec);
    fs::remove(path + "-shm", ec);
    return true;
}

std::unique_ptr<PrefsStore> memoryFallback(const std::string& path, const std::string& why) {
    Log::error("prefs: cannot keep preferences at " + path + " (" + why +
               "); this session's progress stays in memory only");
    return makeMemoryPrefs();
}

}  // namespace

std::unique_ptr<PrefsStore> openSqlitePrefs(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return memoryFallback(path, "cannot create " + parent.string() + ": " + ec.message());
    }
    std::string why;
    if (auto s = SqlitePrefs::open(path, why)) return s;

    // Nothing there to blame: the place itself is unusable.
    if (!pathExists(path)) return memoryFallback(path, why);

    std::string dest;
    if (!moveAside(path, dest)) return memoryFallback(path, why);
    Log::error("prefs: store " + path + " is unusable (" + why + "); moved it to " + dest + " and started fresh");
    if (auto s = SqlitePrefs::open(path, why)) return s;
    return memoryFallback(path, why);
}

}  // namespace pa
