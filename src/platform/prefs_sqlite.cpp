// Preferences on disk: one SQLite table, read through an in-memory copy loaded at open.
//
// Durability: WAL with synchronous=NORMAL. A killed process never corrupts the file and
// never leaves half a batch; a power cut may lose the last commit, but still never corrupts.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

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

// What kind of trouble an open ran into decides what may be done with the file.
enum class Fault {
    Busy,     // another program holds a lock: wait, never blame the file
    Corrupt,  // SQLite says damaged or not a database, or our table has the wrong shape
    Foreign,  // a database, but not ours
    Missing,  // no file there
    Other,    // full disk, read-only place, I/O: the file may well be fine
};

Fault classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return Fault::Corrupt;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return Fault::Busy;
        default: return Fault::Other;
    }
}

struct OpenError {
    Fault fault = Fault::Other;
    std::string why;
    void set(sqlite3* db) {
        fault = db ? classify(sqlite3_extended_errcode(db)) : Fault::Other;
        why = dbError(db);
    }
    void set(Fault f, std::string w) {
        fault = f;
        why = std::move(w);
    }
};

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
// A file without our table but with tables of its own belongs to somebody else.
bool tableShape(sqlite3* db, bool& exists, OpenError& err) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &st, nullptr) !=
        SQLITE_OK) {
        err.set(db);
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
        err.set(db);
        return false;
    }
    exists = n > 0;
    if (exists && (!ok || n != 5)) {
        err.set(Fault::Corrupt, "table 'prefs' has an unexpected shape");
        return false;
    }
    if (!exists) {
        std::string others;
        if (!execSql(db, "SELECT count(*) FROM sqlite_schema", &others)) {
            err.set(db);
            return false;
        }
        if (others != "0") {
            err.set(Fault::Foreign, "it holds other tables and no 'prefs' table, so it is not a Panda Acres store");
            return false;
        }
    }
    return true;
}

// A row the game cannot read, to be kept under another key before anything replaces it.
struct Unreadable {
    std::string key, raw, why;
};

// Reads every row into `into`; rows it cannot read go to `bad` instead.
bool loadRows(sqlite3* db, PrefsStore& into, std::vector<Unreadable>& bad, OpenError& err) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, ival, fval, sval FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        err.set(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        const auto text = [&](int col) {
            const char* b = static_cast<const char*>(sqlite3_column_blob(st, col));
            return std::string(b ? b : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
        };
        const int ival = sqlite3_column_type(st, 2), fval = sqlite3_column_type(st, 3),
                  sval = sqlite3_column_type(st, 4);
        switch (sqlite3_column_int(st, 1)) {
            case KindInt: {
                if (ival != SQLITE_INTEGER) {
                    bad.push_back({key, ival == SQLITE_NULL ? "" : text(2), "an integer entry without an integer"});
                    break;
                }
                const int64_t v = sqlite3_column_int64(st, 2);
                if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                    bad.push_back({key, std::to_string(v), "an integer out of range"});
                    break;
                }
                into.setInt(key, static_cast<int32_t>(v));
                break;
            }
            case KindFloat:
                if (fval != SQLITE_NULL && fval != SQLITE_FLOAT && fval != SQLITE_INTEGER) {
                    bad.push_back({key, text(3), "a decimal entry without a number"});
                    break;
                }
                // SQLite keeps NaN as NULL.
                into.setFloat(key, fval == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                       : static_cast<float>(sqlite3_column_double(st, 3)));
                break;
            case KindText:
                if (sval != SQLITE_NULL && sval != SQLITE_BLOB && sval != SQLITE_TEXT) {
                    bad.push_back({key, text(4), "a text entry without a text"});
                    break;
                }
                into.setString(key, text(4));
                break;
            default: {
                std::string raw;
                for (int col : {4, 2, 3})
                    if (sqlite3_column_type(st, col) != SQLITE_NULL) {
                        raw = text(col);
                        break;
                    }
                bad.push_back({key, raw, "an entry of unknown kind " + std::to_string(sqlite3_column_int(st, 1))});
            }
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        err.set(db);
        return false;
    }
    return true;
}

// Where an unreadable row's copy goes: never over an earlier copy that differs.
std::string copyKeyFor(const PrefsStore& store, const Unreadable& u) {
    std::string copy = u.key + ".unreadable";
    for (int n = 2;; ++n) {
        const auto there = store.value(copy);
        if (!there || *there == PrefValue(u.raw)) return copy;
        copy = u.key + ".unreadable-" + std::to_string(n);
    }
}

void logUnreadable(const std::string& path, const Unreadable& u, const std::string& copy) {
    Log::error("prefs: " + path + ": the entry under " + Log::quote(u.key) + " is unreadable (" + u.why +
               "); kept it under " + Log::quote(copy));
}

// Checks shared by both ways of opening: a store SQLite vouches for, with our table or none.
bool checkStore(sqlite3* db, bool& exists, OpenError& err) {
    std::string check;
    if (!execSql(db, "PRAGMA quick_check", &check)) {
        err.set(db);
        return false;
    }
    if (check != "ok") {
        err.set(Fault::Corrupt, "integrity check failed: " + check);
        return false;
    }
    return tableShape(db, exists, err);
}

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool nonEmptyFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0;
}

std::string fileUri(const std::string& path) {
    std::string uri = "file:";
    static const char* const hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Reads the store without creating or changing anything. With no journal beside it nobody is
// writing, so the file is opened immutable (no lock, no -shm or -wal made); with one, a normal
// read-only open sees what was committed to it.
bool readOnlyLoad(const std::string& path, PrefsStore& into, OpenError& err) {
    if (!pathExists(path)) {
        err.set(Fault::Missing, "there is no store");
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        err.set(Fault::Other, "it is not a file");
        return false;
    }
    const bool hot = nonEmptyFile(path + "-wal") || nonEmptyFile(path + "-journal");
    const std::string uri = fileUri(path) + (hot ? "?mode=ro" : "?mode=ro&immutable=1");
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        err.set(db);
    } else {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        bool exists = false;
        std::vector<Unreadable> bad;
        ok = checkStore(db, exists, err) && (!exists || loadRows(db, into, bad, err));
        if (ok)
            for (auto& u : bad) {
                const std::string copy = copyKeyFor(into, u);
                into.setString(copy, u.raw);
                logUnreadable(path, u, copy);
            }
    }
    sqlite3_close_v2(db);
    return ok;
}

class SqlitePrefs final : public PrefsStore {
public:
    // Null (with err set) when the file cannot be used as a store. Takes the directory lock fd.
    static std::unique_ptr<SqlitePrefs> open(const std::string& path, int lockFd, OpenError& err) {
        std::unique_ptr<SqlitePrefs> s(new SqlitePrefs(path));
        if (!s->init(err)) return nullptr;
        s->lockFd_ = lockFd;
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
        if (lockFd_ >= 0) ::close(lockFd_);
    }

    void setInt(const std::string& key, int32_t value) override {
        if (holds(key, PrefValue(int64_t{value}))) return;
        write(key, [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 2, KindInt);
            sqlite3_bind_int64(st, 3, value);
        }, [&] { cache_->setInt(key, value); });
    }
    void setFloat(const std::string& key, float value) override {
        if (holds(key, PrefValue(double{value}))) return;
        write(key, [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 2, KindFloat);
            sqlite3_bind_double(st, 4, value);
        }, [&] { cache_->setFloat(key, value); });
    }
    void setString(const std::string& key, const std::string& value) override {
        if (holds(key, PrefValue(value))) return;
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
    std::optional<PrefValue> value(const std::string& key) const override { return cache_->value(key); }
    bool persistent() const override { return true; }
    int failedWrites() const override { return failedWrites_; }
    uint64_t revision() const override { return cache_->revision(); }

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

    bool init(OpenError& err) {
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            err.set(db_);
            if (!db_) err.set(classify(rc), sqlite3_errstr(rc));
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // SQLite quietly opens a write-protected file read-only; saves would then fail one by one.
        if (sqlite3_db_readonly(db_, "main") == 1) {
            err.set(Fault::Other, "the file cannot be written");
            return false;
        }

        // Before anything writes: a foreign file must stay exactly as it is.
        bool exists = false;
        if (!checkStore(db_, exists, err)) return false;

        std::string mode;
        if (!execSql(db_, "PRAGMA journal_mode=WAL", &mode)) {
            err.set(db_);
            return false;
        }
        // Without WAL (e.g. no shared memory on this filesystem) the rollback journal needs FULL to stay safe.
        const bool wal = mode == "wal";
        if (!wal) Log::warn("prefs: WAL unavailable for " + path_ + " (journal mode '" + mode + "'); using FULL sync");
        if (!execSql(db_, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL")) {
            err.set(db_);
            return false;
        }
        if (!exists && !execSql(db_, kCreateTable)) {
            err.set(db_);
            return false;
        }

        const auto prep = [&](const char* sql, sqlite3_stmt** st) {
            return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
        };
        if (!prep("INSERT OR REPLACE INTO prefs(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", &upsert_) ||
            !prep("DELETE FROM prefs WHERE key = ?1", &erase_) || !prep("BEGIN IMMEDIATE", &begin_) ||
            !prep("COMMIT", &commit_)) {
            err.set(db_);
            return false;
        }
        std::vector<Unreadable> bad;
        if (!loadRows(db_, *cache_, bad, err)) return false;
        // The bad row stays as it is until the game writes that key; its copy is what survives.
        for (auto& u : bad) {
            const std::string copy = copyKeyFor(*cache_, u);
            setString(copy, u.raw);
            logUnreadable(path_, u, copy);
        }
        return true;
    }

    // After a failed commit the file is the truth; the cache may hold values that never landed.
    void reloadCache() {
        auto fresh = makeMemoryPrefs();
        OpenError err;
        std::vector<Unreadable> bad;
        if (loadRows(db_, *fresh, bad, err)) {
            cache_ = std::move(fresh);  // bad rows were kept aside at open
        } else {
            Log::error("prefs: could not reload " + path_ + " after a failed write: " + err.why);
        }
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

    // The cache holds what the file holds (and what this batch wrote): a write of the very same
    // value has nothing to bring to the disk. Autosaves write every record, most unchanged.
    bool holds(const std::string& key, const PrefValue& v) const {
        const auto now = cache_->value(key);
        if (!now || now->index() != v.index()) return false;
        // a float bit for bit: -0 and 0 compare equal but are not the same save
        if (const double* d = std::get_if<double>(&v)) return std::memcmp(d, &std::get<double>(*now), sizeof *d) == 0;
        return *now == v;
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
            fail("could not write " + Log::quote(key));  // autocommit: the statement undid itself
            return;
        }
        fail("could not write " + Log::quote(key) + " in a save batch; dropping the whole batch");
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
    int lockFd_ = -1;
};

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

// One instance per data directory: the lock lives as long as the store. -1 without a lock
// (inUse tells whether another instance has it).
int lockDirectory(const fs::path& dir, bool& inUse) {
    inUse = false;
    const std::string d = dir.empty() ? "." : dir.string();
    const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) inUse = true;
    else Log::warn("prefs: cannot lock " + d + " (" + std::strerror(e) + "); not guarding against a second instance");
    return -1;
}

// Files the failed open made where there was nothing: a fresh store that could not be set up
// must not be left behind as an empty file.
void removeCreated(const std::string& path, const std::vector<std::string>& before) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string p = path + suffix;
        bool was = false;
        for (auto& b : before) was = was || b == p;
        if (!was && pathExists(p)) fs::remove(p, ec);
    }
}

std::unique_ptr<PrefsStore> finish(PrefsOpenReport* report, PrefsState state, bool found, std::string problem,
                                   std::unique_ptr<PrefsStore> store) {
    if (report) *report = {state, found, std::move(problem)};
    return store;
}

}  // namespace

std::unique_ptr<PrefsStore> openSqlitePrefs(const std::string& path, PrefsAccess access, PrefsOpenReport* report) {
    const bool found = pathExists(path);
    OpenError err;
    if (access == PrefsAccess::ReadOnly) {
        auto copy = makeMemoryPrefs();
        if (readOnlyLoad(path, *copy, err) || err.fault == Fault::Missing)
            return finish(report, PrefsState::ReadOnly, found, found ? "" : err.why, std::move(copy));
        Log::error("prefs: cannot read " + path + ": " + err.why);
        return finish(report, PrefsState::Memory, found, err.why, makeMemoryPrefs());
    }

    // Nothing here may rename or replace the file unless SQLite has called it damaged.
    const auto readOnlyFallback = [&](const std::string& why) {
        auto copy = makeMemoryPrefs();
        OpenError readErr;
        if (readOnlyLoad(path, *copy, readErr)) {
            Log::error("prefs: cannot write " + path + " (" + why +
                       "); loaded the saved progress read-only: this session's progress will not be kept");
            return finish(report, PrefsState::ReadOnly, found, why, std::move(copy));
        }
        Log::error("prefs: cannot use " + path + " (" + why + (found ? "; reading it: " + readErr.why : "") +
                   "); the store is left as it is and this session's progress stays in memory only");
        return finish(report, PrefsState::Memory, found, why, makeMemoryPrefs());
    };

    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !found) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return readOnlyFallback("cannot create " + parent.string() + ": " + ec.message());
    }
    bool inUse = false;
    const int lockFd = lockDirectory(parent, inUse);
    if (inUse) {
        const std::string why = "another instance of the game is using " + (parent.empty() ? "." : parent.string());
        Log::error("prefs: " + why + "; this one leaves the store alone");
        return finish(report, PrefsState::InUse, found, why, makeMemoryPrefs());
    }
    const auto unlock = [&] {
        if (lockFd >= 0) ::close(lockFd);
    };
    {
        std::error_code ec;
        if (found && !fs::is_regular_file(path, ec)) {
            unlock();
            return readOnlyFallback("it is not a file");
        }
    }
    std::vector<std::string> before;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (pathExists(path + suffix)) before.push_back(path + suffix);

    // A lock held by another program is usually short: wait a little before giving up.
    for (int attempt = 0;; ++attempt) {
        if (auto s = SqlitePrefs::open(path, lockFd, err))
            return finish(report, PrefsState::Writable, found, "", std::move(s));
        if (err.fault != Fault::Busy || attempt >= 4) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50 << attempt));
    }
    removeCreated(path, before);  // e.g. an empty -wal a full disk left behind

    if (err.fault == Fault::Foreign) {
        unlock();
        Log::error("prefs: " + path + " is not ours (" + err.why +
                   "); left it untouched: this session's progress stays in memory only");
        return finish(report, PrefsState::Memory, found, err.why, makeMemoryPrefs());
    }
    if (err.fault != Fault::Corrupt || !found) {
        unlock();
        return readOnlyFallback(err.why);
    }

    std::string dest;
    if (!moveAside(path, dest)) {
        unlock();
        return readOnlyFallback(err.why);
    }
    Log::error("prefs: store " + path + " is unusable (" + err.why + "); moved it to " + dest + " and started fresh");
    const std::string why = err.why;
    if (auto s = SqlitePrefs::open(path, lockFd, err))
        return finish(report, PrefsState::Writable, found, why, std::move(s));
    removeCreated(path, {});
    unlock();
    Log::error("prefs: cannot make a fresh store at " + path + " (" + err.why +
               "); this session's progress stays in memory only");
    return finish(report, PrefsState::Memory, found, err.why, makeMemoryPrefs());
}

}  // namespace pa
