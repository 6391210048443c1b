/*
 * Exercises the key-value preference stores through their public interface, then the rule that
 * picks the data directory. The parameterised suite runs the same checks on the memory store and
 * the SQLite store. The later SQLite tests reopen one file in a temporary directory to see what
 * reached the disk after commits, process death, damage, unwritable places and a competing writer.
 * LogCapture objects count the errors logged during a scope, so where a capture is declared
 * decides which messages a check sees. Stores and batches rely on scope too: a batch must end
 * before its store, and a store must close before its directory is removed.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "platform/log.h"
#include "platform/prefs.h"

namespace pa {
namespace {

namespace fs = std::filesystem;

// Owns one new directory for its lifetime. A copy would delete the same path twice, so hold it as
// a member or local and pass path() around.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in the buffer it is given, so the template has
        // to be a writable local string. After the call tmpl itself holds the real directory name.
        std::string tmpl = (fs::temp_directory_path() / "pa-prefs-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : "";
    }
    ~TempDir() {
        std::error_code ec;
        // Restores the owner's rights on the top directory, not on its children, so its entries
        // can be unlinked. Both calls use the error_code overloads because a destructor must not
        // throw.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Finds the files a store set aside, recognised by ".corrupt-" in the file name. It looks at one
// directory level, so dir must be the folder that holds the database itself.
std::vector<fs::path> corruptCopies(const std::string& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
}

// ---- behaviour every store shares ----

struct StoreKind {
    const char* name;
    bool onDisk;
    friend std::ostream& operator<<(std::ostream& os, const StoreKind& k) { return os << k.name; }
};

// The fixture is rebuilt for each test and each StoreKind, so no data carries over. dir is
// declared before store on purpose: members are destroyed in reverse, so the database is closed
// before its directory is deleted.
class PrefsContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { store = make(); }
    std::unique_ptr<PrefsStore> make() {
        // The "save" folder does not exist yet, so the SQLite runs also depend on openSqlitePrefs
        // creating the parent directory.
        return GetParam().onDisk ? openSqlitePrefs(dir.path() + "/save/prefs.db") : makeMemoryPrefs();
    }
    TempDir dir;
    std::unique_ptr<PrefsStore> store;
};

TEST_P(PrefsContract, ValuesRoundTripAndRespectTheirType) {
    // The length is given because the plain const char* constructor would stop at the NUL and
    // produce "a".
    const std::string withNul("a\0b", 3);
    const std::string big(1024, 'x');
    store->setInt("imin", std::numeric_limits<int32_t>::min());
    store->setInt("imax", std::numeric_limits<int32_t>::max());
    store->setFloat("f", -1234.5678f);
    // The smallest positive float shows that no step rounds through decimal text or flushes tiny
    // values to zero.
    store->setFloat("tiny", std::numeric_limits<float>::denorm_min());
    store->setString("utf8", "熊猫 🐼 café");
    store->setString("nul", withNul);
    store->setString("empty", "");
    store->setString("big", big);
    store->setInt(withNul, 7);  // keys are byte strings too

    EXPECT_EQ(store->getInt("imin"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->getInt("imax"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->getFloat("f"), -1234.5678f);
    EXPECT_EQ(store->getFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store->getString("utf8"), "熊猫 🐼 café");
    EXPECT_EQ(store->getString("nul"), withNul);
    // The non-empty fallback tells a stored empty string from a missing key; with the default
    // fallback both could look alike.
    EXPECT_EQ(store->getString("empty", "fallback"), "");
    EXPECT_TRUE(store->hasKey("empty"));
    EXPECT_EQ(store->getString("big"), big);
    EXPECT_EQ(store->getInt(withNul), 7);
    EXPECT_FALSE(store->hasKey("a")) << "a key with NUL must not be cut at it";

    // Missing keys and keys of another type give the fallback.
    EXPECT_EQ(store->getInt("missing", 42), 42);
    // These three keys exist but hold another kind. The getter must neither convert nor return the
    // raw value: "f" holds -1234.5678, yet getInt answers 42.
    EXPECT_EQ(store->getInt("f", 42), 42);
    EXPECT_EQ(store->getFloat("imax", 2.5f), 2.5f);
    EXPECT_EQ(store->getString("imin", "fb"), "fb");
}

TEST_P(PrefsContract, WritingAnotherTypeReplacesTheValue) {
    store->setInt("k", 5);
    store->setString("k", "five");
    // The fallback -1 differs from the old value 5, so a leftover integer beside the new string
    // would show.
    EXPECT_EQ(store->getInt("k", -1), -1);
    EXPECT_EQ(store->getString("k"), "five");
    store->setFloat("k", 5.5f);
    EXPECT_EQ(store->getString("k", "none"), "none");
    EXPECT_EQ(store->getFloat("k"), 5.5f);

    auto all = store->all();
    ASSERT_EQ(all.size(), 1u);
    // all() reports floats as double. Widening a float to double is exact, so the comparison needs
    // no tolerance.
    EXPECT_EQ(all.at("k"), PrefValue(double{5.5f}));
}

TEST_P(PrefsContract, DeleteAndAll) {
    store->setInt("i", -3);
    store->setFloat("f", 0.25f);
    store->setString("s", "hi");
    store->deleteKey("f");
    // Deleting an absent key has to pass quietly and leave the other entries as they were.
    store->deleteKey("never-there");
    EXPECT_FALSE(store->hasKey("f"));
    EXPECT_EQ(store->getFloat("f", 9.f), 9.f);
    // PrefValue holds integers as int64_t although setInt works with 32 bits, so the expected map
    // must name that alternative exactly.
    const std::map<std::string, PrefValue> expected{{"i", int64_t{-3}}, {"s", std::string("hi")}};
    EXPECT_EQ(store->all(), expected);
}

TEST_P(PrefsContract, NestedBatchesShowWritesAndBalance) {
    {
        PrefsBatch outer(*store);
        store->setInt("a", 1);
        {
            PrefsBatch inner(*store);
            store->setInt("b", 2);
        }
        // The inner batch has ended here while the outer one is still open. Its end must only
        // lower the nesting, and reads must still see the pending write.
        EXPECT_EQ(store->getInt("b"), 2) << "writes are visible inside the batch";
        store->deleteKey("a");
    }
    // The capture starts after both batches have closed, so the warning can come only from the
    // extra commitBatch below.
    LogCapture log;
    store->commitBatch();  // unbalanced: warned, harmless
    EXPECT_TRUE(log.contains("without beginBatch"));
    store->setInt("c", 3);
    // "a" was deleted inside the batch, which leaves "b" and "c". Writing "c" after the unbalanced
    // commit also shows that the nesting count did not go below zero and swallow later writes.
    EXPECT_EQ(store->all().size(), 2u);
    EXPECT_EQ(store->failedWrites(), 0);
}

// Readers that ask every frame keep their answer while the revision stands, so every write
// must move it, and a store made later must not start at a number an earlier one had.
TEST_P(PrefsContract, EveryWriteMovesTheRevisionAndNoTwoStoresShareOne) {
    // Holds each revision seen so far, starting with the one from before any write.
    // insert().second is false for a repeat, so returning to an older number fails as well as
    // standing still.
    std::set<uint64_t> seen{store->revision()};
    const std::function<void()> writes[] = {
        [&] { store->setInt("i", 1); },
        [&] { store->setInt("i", 2); },
        [&] { store->setFloat("f", 0.5f); },
        [&] { store->setString("s", "x"); },
        [&] { store->deleteKey("s"); },
    };
    for (size_t i = 0; i < std::size(writes); ++i) {
        writes[i]();
        EXPECT_TRUE(seen.insert(store->revision()).second) << "write " << i;
    }
    const uint64_t still = store->revision();
    (void)store->getInt("i");
    (void)store->all();
    EXPECT_EQ(store->revision(), still) << "reads leave it";
    // Zero is ruled out as a revision, which leaves it free for a reader to mean "nothing read
    // yet".
    EXPECT_NE(still, 0u);

    auto other = makeMemoryPrefs();
    EXPECT_FALSE(seen.count(other->revision()));
    // The gate takes ownership of the store, so other is empty from here on and the revision must
    // be read through the gate.
    PrefsGate gate(std::move(other));
    const uint64_t before = gate.revision();
    gate.setInt("i", 2);
    EXPECT_NE(gate.revision(), before) << "the gate passes it through";
}

// The lambda turns the kind's name into the test suffix, giving names that end in /Memory and
// /Sqlite. GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Stores, PrefsContract, ::testing::Values(StoreKind{"Memory", false}, StoreKind{"Sqlite", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the SQLite store ----

class SqlitePrefsTest : public ::testing::Test {
protected:
    std::string path() const { return dir.path() + "/prefs.db"; }
    TempDir dir;
};

TEST_F(SqlitePrefsTest, ReopeningKeepsEverything) {
    {
        auto s = openSqlitePrefs(path());
        ASSERT_TRUE(s->persistent());
        s->setInt("coins", 1250);
        s->setFloat("volume", 0.8f);
        s->setString("farm", R"({"plots":[1,2,3]})");
        s->setString("empty", "");
        s->setInt("gone", 1);
        s->deleteKey("gone");
        // Declared after s, so it is destroyed first and commits while the store is still open.
        // Swapping the two declarations would leave the batch with a dead store.
        PrefsBatch b(*s);
        s->setInt("coins", 1300);
        s->setString("farm", "v2");
    }
    LogCapture log;
    auto s = openSqlitePrefs(path());
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    EXPECT_EQ(s->getInt("coins"), 1300);
    EXPECT_EQ(s->getFloat("volume"), 0.8f);
    EXPECT_EQ(s->getString("farm"), "v2");
    EXPECT_TRUE(s->hasKey("empty"));
    EXPECT_FALSE(s->hasKey("gone"));
    // coins, volume, farm and empty remain; "gone" was written and then deleted before closing.
    EXPECT_EQ(s->all().size(), 4u);
}

// The parent closes its store before fork because a SQLite connection must not be carried into a
// child process. The child opens its own, and the parent reopens only after waitpid has confirmed
// the child's end.
TEST_F(SqlitePrefsTest, BatchCutShortByProcessDeathLeavesOldValues) {
    {
        auto s = openSqlitePrefs(path());
        s->setInt("coins", 100);
        s->setString("farm", "old");
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto s = openSqlitePrefs(path());
        s->beginBatch();
        s->setInt("coins", 999);
        // Enough to spill uncommitted pages into the WAL.
        for (int i = 0; i < 800; ++i) s->setString("plot" + std::to_string(i), std::string(4096, 'p'));
        s->setString("farm", "new");
        // _exit skips destructors and exit handlers. A normal return would let the store close in
        // order, remove the shared temporary directory and run the remaining tests a second time
        // in the child.
        _exit(0);  // dies without commitBatch
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Fails if a signal killed the child, since it might then have stopped before writing
    // anything.
    ASSERT_TRUE(WIFEXITED(status));

    LogCapture log;
    auto s = openSqlitePrefs(path());
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    EXPECT_EQ(s->getInt("coins"), 100);
    EXPECT_EQ(s->getString("farm"), "old");
    // Only coins and farm may be left: none of the 800 "plot" keys, about 3.2 MB of uncommitted
    // data, may appear.
    EXPECT_EQ(s->all().size(), 2u);
}

void writeFile(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Builds a database by plain SQL, bypassing the store. It closes the connection before returning,
// so the store under test meets a finished file that nobody else holds.
void makeDb(const std::string& p, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST_F(SqlitePrefsTest, UnusableStoreIsMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // Three depths of damage: bytes that are no database, a valid database whose prefs table has
    // other columns, and a file with the right columns but a ruined page.
    const Case cases[] = {
        {"garbage", [](const std::string& p) { writeFile(p, std::string(8192, '\x5a')); }},
        {"wrong table", [](const std::string& p) { makeDb(p, "CREATE TABLE prefs(key TEXT, value TEXT);"); }},
        {"damaged pages",
         [](const std::string& p) {
             // 200 rows of 500 random bytes come to about 100 KB, enough to spread the table over
             // many pages, so the page overwritten below is in use.
             makeDb(p,
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER, "
                    "fval REAL, sval BLOB);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
                    "INSERT INTO prefs SELECT 'k'||i, 2, NULL, NULL, randomblob(500) FROM n;");
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // With 4096-byte pages this starts at offset 4104 and ends at 6103, inside the second
             // page. The first page, with the file header and schema, stays intact, so opening and
             // reading the schema alone would not reveal the damage.
             f.seekp(4096 + 8);  // scribble over the second page's b-tree header
             f << std::string(2000, '\xff');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory per case keeps the count of set-aside copies at exactly one.
        TempDir d;
        const std::string p = d.path() + "/prefs.db";
        c.make(p);
        {
            LogCapture log;
            auto s = openSqlitePrefs(p);
            EXPECT_TRUE(log.contains("moved it to")) << "no log line";
            EXPECT_GE(log.count(LogLevel::Error), 1);
            EXPECT_TRUE(s->persistent());
            EXPECT_TRUE(s->all().empty());
            EXPECT_EQ(corruptCopies(d.path()).size(), 1u);
            // The replacement must be a working database on disk, not just an empty answer, so
            // this value is read back below by a second store.
            s->setInt("fresh", 1);
        }
        LogCapture log;
        auto s = openSqlitePrefs(p);
        EXPECT_EQ(log.count(LogLevel::Error), 0);
        EXPECT_EQ(s->getInt("fresh"), 1);
    }
}

TEST_F(SqlitePrefsTest, AGarbageFileIsKeptByteForByte) {
    const std::string junk = "not a database, but somebody's save\n";
    writeFile(path(), junk);
    LogCapture log;
    auto s = openSqlitePrefs(path());
    auto copies = corruptCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    std::ifstream in(copies[0], std::ios::binary);
    // Stream buffer iterators copy raw bytes and skip no whitespace, so the final newline is
    // compared too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
}

TEST_F(SqlitePrefsTest, UnwritablePlaceFallsBackToMemory) {
    writeFile(dir.path() + "/file", "x");
    // A regular file stands where a directory is needed, so this path cannot be created even by
    // root.
    std::vector<std::string> places = {dir.path() + "/file/sub/prefs.db"};
    if (geteuid() != 0) {  // root ignores permissions
        fs::create_directory(dir.path() + "/ro");
        fs::permissions(dir.path() + "/ro", fs::perms::owner_read | fs::perms::owner_exec);
        places.push_back(dir.path() + "/ro/prefs.db");
    }
    for (const auto& p : places) {
        SCOPED_TRACE(p);
        LogCapture log;
        auto s = openSqlitePrefs(p);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->persistent());
        EXPECT_TRUE(log.contains("memory only"));
        // The fallback store must still take writes, so the game can run on with values that last
        // for the session.
        s->setInt("coins", 5);
        EXPECT_EQ(s->getInt("coins"), 5);
    }
}

// Another writer holding the file is the failure we can cause on demand; disk-full takes the same path.
TEST_F(SqlitePrefsTest, FailedWritesAreLoggedAndNotShownAsSaved) {
    auto s = openSqlitePrefs(path());
    s->setInt("coins", 10);
    s->setString("farm", "old");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. The store can still read its committed values,
    // but its writes fail until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        s->setInt("coins", 11);
        EXPECT_EQ(s->getInt("coins"), 10);
        {
            PrefsBatch b(*s);
            s->setInt("coins", 12);
            s->setString("farm", "new");
        }
        EXPECT_EQ(s->getInt("coins"), 10);
        EXPECT_EQ(s->getString("farm"), "old");
        // One for the single setInt and one for the batch. The batch is counted once although it
        // held two writes, and the error lines follow the same count.
        EXPECT_EQ(s->failedWrites(), 2);
        EXPECT_EQ(log.count(LogLevel::Error), 2);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    {
        // The lock is gone now, so an ordinary batch must succeed. A transaction left half open by
        // the failures above would break this.
        PrefsBatch b(*s);
        s->setInt("coins", 13);
    }
    // Closes the store before opening the next, so the values below come from the file and not
    // from anything cached.
    s.reset();
    s = openSqlitePrefs(path());
    EXPECT_EQ(s->getInt("coins"), 13);
    EXPECT_EQ(s->getString("farm"), "old");
}

// Autosaves write every record, most of them unchanged: a value the store already holds needs
// no disk, so it cannot fail; any other value still has to land or be counted as lost.
TEST_F(SqlitePrefsTest, WritingTheValueAlreadyHeldNeedsNoDisk) {
    auto s = openSqlitePrefs(path());
    s->setInt("coins", 10);
    s->setFloat("zero", 0.0f);
    s->setString("farm", "old");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        s->setInt("coins", 10);
        s->setFloat("zero", 0.0f);
        s->setString("farm", "old");
        EXPECT_EQ(s->failedWrites(), 0);
        struct Change {
            const char* what;
            std::function<void()> write;
        };
        // Each entry is close to the held value but not the same. Negative zero compares equal to
        // 0.0f, "10" only reads like the number 10, and "fresh" would read as 0 by default though
        // it is not stored.
        const Change changes[] = {
            {"another number", [&] { s->setInt("coins", 11); }},
            {"a negative zero", [&] { s->setFloat("zero", -0.0f); }},
            {"another kind", [&] { s->setString("coins", "10"); }},
            {"another text", [&] { s->setString("farm", "new"); }},
            {"a new key", [&] { s->setInt("fresh", 0); }},
        };
        int failed = 0;
        for (const Change& c : changes) {
            c.write();
            // Counts up from 1 to 5, so a change wrongly taken for a repeat is named by its own
            // message.
            EXPECT_EQ(s->failedWrites(), ++failed) << c.what;
        }
        EXPECT_EQ(log.count(LogLevel::Error), failed);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(s->getInt("coins"), 10);
    // An ordinary comparison treats -0.0f and 0.0f as equal, so the sign bit is what shows that
    // the failed write left the old zero.
    EXPECT_FALSE(std::signbit(s->getFloat("zero", 1.0f)));
}

// ---- where saves live ----

class EnvGuard {
public:
    // Copies the old value into a string, since the pointer from getenv may stop being valid once
    // setenv runs. The name is kept as a pointer and must outlive the guard; string literals do.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        // An empty variable and an unset one are different states, and the optional keeps them
        // apart so each is restored as it was.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    void set(const char* v) {
        if (v) setenv(name_, v, 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDir, FollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A relative or empty XDG_DATA_HOME is passed over in favour of HOME, and an empty HOME counts
    // as missing, which leaves a folder under the working directory.
    const Case cases[] = {
        {"/x/data", "/home/p", "/x/data/panda-acres"},
        {"relative/data", "/home/p", "/home/p/.local/share/panda-acres"},
        {"", "/home/p", "/home/p/.local/share/panda-acres"},
        {nullptr, "/home/p", "/home/p/.local/share/panda-acres"},
        {nullptr, nullptr, "./panda-acres-data"},
        {nullptr, "", "./panda-acres-data"},
    };
    // The guards restore both variables when the test ends, so later tests in this process see the
    // original environment.
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    for (const Case& c : cases) {
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(defaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace pa
