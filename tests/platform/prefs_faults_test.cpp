// A healthy save is never thrown away: locked, full, read-only, foreign or shared stores
// keep their bytes, and only a file SQLite calls damaged is moved aside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "support/store_faults.h"

namespace pa {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::snapshot;
using test::TempDir;

// A store holding a little of everything, closed.
void writeSave(const std::string& path) {
    // Locals go in reverse order: the batch ends while the store is still open, then the store
    // closes, so callers can take the file's bytes as soon as this returns.
    auto s = openSqlitePrefs(path);
    ASSERT_TRUE(s->persistent());
    PrefsBatch b(*s);
    s->setInt("coins", 1250);
    s->setFloat("volume", 0.5f);
    s->setString("farm", std::string(3000, 'w'));
}

// The values must match writeSave. coins and farm also differ from everything playAndSave writes,
// so a pass after a session shows that none of its saves came through.
void expectTheSave(PrefsStore& s) {
    EXPECT_EQ(s.getInt("coins"), 1250);
    EXPECT_EQ(s.getFloat("volume"), 0.5f);
    EXPECT_EQ(s.getString("farm"), std::string(3000, 'w'));
}

// A session's worth of saves, all of which must fail or stay in memory.
void playAndSave(PrefsStore& s) {
    // Three batches and then one write outside a batch, so both ways of saving meet the fault. If
    // the writes stayed in memory, coins would end at 2002 and farm as 20000 times 'c'.
    for (int i = 0; i < 3; ++i) {
        PrefsBatch b(s);
        s.setInt("coins", 2000 + i);
        s.setString("farm", std::string(20000, char('a' + i)));
    }
    s.setInt("setting", 1);
}

bool corruptCopyIn(const fs::path& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

// Gives the reason as text and "" when nothing changed, so a failing EXPECT_EQ prints what went
// wrong. Take before once the save is closed and before the fault begins.
std::string dbBytesUnchanged(const fs::path& dir, const std::string& before) {
    if (corruptCopyIn(dir)) return "the store was moved aside";
    if (fileBytes(dir / "prefs.db") != before) return "prefs.db changed";
    return "";
}

// ---- locked by another process ----

// Holds the store in a child process until told to let go.
class LockHolder {
public:
    // Two pipes join the processes: ready brings back one byte saying whether the SQL worked, and
    // go keeps the child waiting. The constructor returns only after that byte or end of file, so
    // once held() is true the lock is in place. If a pipe cannot be made, held() stays false.
    LockHolder(const std::string& path, const char* sql) {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            const char ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 1 : 0;
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            // Nothing is ever written to go. The read ends when the parent closes its end, so the
            // child also lets go if the parent dies.
            char c;
            (void)!read(go[0], &c, 1);
            // The row named x was only there to make the transaction a writing one; undoing it
            // lets the test compare the file byte for byte.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        go_ = go[1];
        char ok = 0;
        // A byte of 0 means the SQL failed, and no byte means the child died first; neither counts
        // as holding the lock.
        held_ = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
    }
    ~LockHolder() { release(); }
    // Closing go_ must come before waitpid, or the child would never wake and the wait would hang.
    // Once this returns the child has ended and its locks are gone. Resetting pid_ makes a second
    // call do nothing, so the destructor may follow an explicit release.
    void release() {
        if (pid_ <= 0) return;
        close(go_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
};

TEST(PrefsFaults, AStoreLockedByAnotherProcessKeepsItsSaveByteForByte) {
    struct Case {
        const char* name;
        const char* sql;
        PrefsState state;
    };
    // Shut out of the lock, the store still reads what was committed: the other program's
    // transaction has not touched the file (nor a journal) yet.
    const Case cases[] = {
        {"readers and writers shut out",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT OR REPLACE INTO prefs VALUES('x', 0, 1, NULL, NULL);",
         PrefsState::ReadOnly},
        {"writers shut out", "BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs VALUES('x', 0, 1, NULL, NULL);",
         PrefsState::Writable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.str() + "/prefs.db";
        writeSave(path);
        const std::string before = fileBytes(path);
        LockHolder other(path, c.sql);
        ASSERT_TRUE(other.held());
        {
            LogCapture log;
            PrefsOpenReport report;
            auto s = openSqlitePrefs(path, PrefsAccess::ReadWrite, &report);
            EXPECT_FALSE(log.contains("moved it to"));
            EXPECT_EQ(report.state, c.state);
            expectTheSave(*s);
            playAndSave(*s);
            // With only writers shut out the store opens as writable and meets the lock when it
            // saves, so the failures are counted and the old values stay visible. Shut out
            // altogether, it knows at opening that nothing will be kept.
            if (c.state == PrefsState::Writable) {
                EXPECT_GT(s->failedWrites(), 0);
                expectTheSave(*s);  // what is shown is what the file holds
            } else {
                EXPECT_FALSE(s->persistent());
                EXPECT_TRUE(log.contains("will not be kept"));
            }
            EXPECT_GE(log.count(LogLevel::Error), 1);
        }
        // The store under test was closed by the end of the block above, while the lock was still
        // held, so its closing is part of what must leave the file unchanged.
        other.release();
        EXPECT_EQ(dbBytesUnchanged(dir.path, before), "");
        auto s = openSqlitePrefs(path);
        EXPECT_TRUE(s->persistent());
        expectTheSave(*s);
    }
}

// ---- a full file system ----

// Opens the save on a disk with no room and plays a session; "" when the old save survives.
std::string sessionOnAFullDisk(const std::string& path) {
    // May run in a child process, where a failed EXPECT would not reach the parent's results, so
    // every outcome is returned as text.
    LogCapture log;
    PrefsOpenReport report;
    auto s = openSqlitePrefs(path, PrefsAccess::ReadWrite, &report);
    if (report.state != PrefsState::Writable && report.state != PrefsState::ReadOnly)
        return "the save was not loaded: " + report.problem;
    if (s->getInt("coins") != 1250 || s->getString("farm") != std::string(3000, 'w')) return "wrong values loaded";
    playAndSave(*s);
    // A writable store must admit the loss twice: by counting failed writes, and by showing 1250
    // again instead of the session's 2002. A read-only one plays on in memory, so both checks pass
    // it by.
    if (report.state == PrefsState::Writable && s->failedWrites() == 0) return "writes on a full disk reported success";
    if (report.state == PrefsState::Writable && s->getInt("coins") != 1250) return "a lost write is shown as saved";
    if (log.count(LogLevel::Error) == 0) return "no log line";
    if (log.contains("moved it to")) return "moved aside";
    s.reset();
    // a fresh store that cannot be made leaves nothing behind
    const std::string fresh = fs::path(path).parent_path().string() + "/fresh/prefs.db";
    fs::create_directories(fs::path(fresh).parent_path());
    auto f = openSqlitePrefs(fresh);
    // Closed before the check, so only what outlasts the store counts as left behind.
    f.reset();
    if (fs::exists(fresh)) return "an empty store was left on the full disk";
    return "";
}

TEST(PrefsFaults, AFullDiskKeepsTheOldSaveByteForByte) {
    std::string why;
    auto tmpfs = test::SmallTmpfs::mount(512 * 1024, &why);
    if (tmpfs) {
        const std::string path = (tmpfs->path() / "prefs.db").string();
        writeSave(path);
        const std::string before = fileBytes(path);
        tmpfs->fill();
        EXPECT_EQ(sessionOnAFullDisk(path), "");
        tmpfs->unfill();
        // Compared before the store is opened again, so that a difference can only come from the
        // session on the full disk.
        EXPECT_EQ(dbBytesUnchanged(tmpfs->path(), before), "");
        auto s = openSqlitePrefs(path);
        EXPECT_TRUE(s->persistent());
        expectTheSave(*s);
        return;
    }
    // No mount allowed: a child whose files cannot grow is the same fault.
    TempDir dir;
    const std::string path = dir.str() + "/prefs.db";
    writeSave(path);
    const std::string before = fileBytes(path);
    // The limit is set in the child alone, so this process can open the store normally afterwards.
    // why tells, on failure, what kept the mount from being used.
    EXPECT_EQ(test::inChild([&] { return sessionOnAFullDisk(path); }, test::limitFileGrowth), "") << why;
    EXPECT_EQ(dbBytesUnchanged(dir.path, before), "");
    auto s = openSqlitePrefs(path);
    expectTheSave(*s);
}

// ---- a place that cannot be written ----

TEST(PrefsFaults, AReadOnlyPlaceLoadsTheSaveAndWritesNothing) {
    std::unique_ptr<test::SmallTmpfs> tmpfs;
    std::unique_ptr<TempDir> plain;
    fs::path dir;
    std::function<void(bool)> readOnly;
    // Permission bits do not hold root back, so they serve only for other users; as root the test
    // needs a file system of its own that can be switched to read-only.
    if (geteuid() != 0) {
        plain = std::make_unique<TempDir>();
        dir = plain->path;
        readOnly = [dir](bool ro) {
            // Without write permission on the directory no file can be created in it, which rules
            // out a journal beside the store. prefs.db keeps its own mode and can still be read.
            fs::permissions(dir, ro ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        };
    } else {
        std::string why;
        tmpfs = test::SmallTmpfs::mount(1 << 20, &why);
        if (!tmpfs) GTEST_SKIP() << "root ignores permissions and " << why;
        dir = tmpfs->path();
        // A failed ASSERT_TRUE does a bare return, which needs a void function, and it leaves only
        // this lambda and not the test.
        readOnly = [&tmpfs](bool ro) { ASSERT_TRUE(tmpfs->setReadOnly(ro)); };
    }
    const std::string path = (dir / "prefs.db").string();
    writeSave(path);
    const auto before = snapshot(dir);
    readOnly(true);
    {
        LogCapture log;
        PrefsOpenReport report;
        auto s = openSqlitePrefs(path, PrefsAccess::ReadWrite, &report);
        EXPECT_EQ(report.state, PrefsState::ReadOnly);
        EXPECT_FALSE(s->persistent());
        EXPECT_TRUE(log.contains("will not be kept"));
        expectTheSave(*s);
        playAndSave(*s);
        EXPECT_EQ(s->getInt("setting"), 1) << "the session plays on in memory";
    }
    readOnly(false);
    // The snapshots take in the directory and not just prefs.db, so a file left beside the store
    // would show as well.
    EXPECT_EQ(test::changes(before, snapshot(dir)), "");
}

// ---- not ours, or not a file ----

TEST(PrefsFaults, AFileThatIsNotOursIsLeftUntouched) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"another program's database",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             // A sound SQLite database that merely has other tables: it is not damaged, so it must
             // be neither moved aside nor given a table of ours.
             sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine');", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
        {"a directory", [](const std::string& p) { fs::create_directories(p + "/x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.str() + "/prefs.db";
        c.make(path);
        const auto before = snapshot(dir.path);
        {
            LogCapture log;
            PrefsOpenReport report;
            auto s = openSqlitePrefs(path, PrefsAccess::ReadWrite, &report);
            EXPECT_EQ(report.state, PrefsState::Memory);
            EXPECT_FALSE(s->persistent());
            EXPECT_GE(log.count(LogLevel::Error), 1);
            // This write must stay in memory; the snapshot taken after the block, with the store
            // closed, would show it otherwise.
            s->setInt("coins", 5);
        }
        EXPECT_EQ(test::changes(before, snapshot(dir.path)), "");
    }
}

// ---- two instances ----

TEST(PrefsFaults, ASecondInstanceOnTheDirectoryIsRefusedAndTheFirstLosesNothing) {
    TempDir dir;
    const std::string path = dir.str() + "/prefs.db";
    writeSave(path);
    auto first = openSqlitePrefs(path);
    ASSERT_TRUE(first->persistent());

    // another process, and another open in this one, are both turned away
    EXPECT_EQ(test::inChild([&] {
                  // The child answers through its returned text, "" for success.
                  Log::setQuiet(true);
                  PrefsOpenReport report;
                  auto s = openSqlitePrefs(path, PrefsAccess::ReadWrite, &report);
                  if (report.state != PrefsState::InUse) return std::string("a second process took the store");
                  // Both refused stores write 1, a value that must not turn up at the end, where
                  // the 1300 from first is expected.
                  s->setInt("coins", 1);
                  return std::string();
              }),
              "");
    {
        LogCapture log;
        PrefsOpenReport report;
        auto second = openSqlitePrefs(path, PrefsAccess::ReadWrite, &report);
        EXPECT_EQ(report.state, PrefsState::InUse);
        EXPECT_TRUE(log.contains("another instance"));
        second->setInt("coins", 1);
    }
    {
        // The inner block ends the batch before first.reset(), because a batch refers to its store
        // and must not outlive it.
        PrefsBatch b(*first);
        first->setInt("coins", 1300);
    }
    first.reset();
    auto again = openSqlitePrefs(path);  // the lock went with the first store
    EXPECT_TRUE(again->persistent());
    EXPECT_EQ(again->getInt("coins"), 1300);
}

// ---- reading only ----

TEST(PrefsFaults, ReadOnlyOpeningChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        PrefsState state;
        // True when the save must be readable in full; otherwise the store must come up empty.
        bool values;
    };
    const Case cases[] = {
        {"no directory", [](const std::string&) {}, PrefsState::ReadOnly, false},
        {"a closed store", [](const std::string& p) { writeSave(p); }, PrefsState::ReadOnly, true},
        {"a store with a journal left by a kill",
         [](const std::string& p) {
             writeSave(p);
             const pid_t pid = fork();
             if (pid == 0) {
                 auto s = openSqlitePrefs(p);
                 s->setInt("coins", 1250);  // committed to the journal, never checkpointed
                 // _exit runs no destructors, so the store is not closed and its journal stays
                 // behind as after a kill. The child wrote 1250 again, so expectTheSave fits this
                 // case too.
                 _exit(0);
             }
             waitpid(pid, nullptr, 0);
         },
         PrefsState::ReadOnly, true},
        {"garbage", [](const std::string& p) { std::ofstream(p) << std::string(5000, 'z'); }, PrefsState::Memory,
         false},
        {"another program's database",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes(t TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         PrefsState::Memory, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.str() + "/save/prefs.db";
        // In that case even the save folder is absent, and opening must not create it. The others
        // get the folder first and then their file.
        if (std::string(c.name) != "no directory") {
            fs::create_directories(dir.path / "save");
            c.make(path);
        }
        const auto before = snapshot(dir.path);
        LogCapture log;
        PrefsOpenReport report;
        auto s = openSqlitePrefs(path, PrefsAccess::ReadOnly, &report);
        EXPECT_EQ(report.state, c.state);
        if (c.values) expectTheSave(*s);
        else EXPECT_TRUE(s->all().empty());
        // Closed before comparing, because the last close of a SQLite database can fold its
        // journal into the main file and delete it, which would be a change.
        s.reset();
        EXPECT_EQ(test::changes(before, snapshot(dir.path)), "");
    }
}

// ---- rows the game cannot read ----

TEST(PrefsFaults, RowsTheGameCannotReadAreKeptAside) {
    TempDir dir;
    const std::string path = dir.str() + "/prefs.db";
    writeSave(path);
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Written with plain SQLite, since the store's own setters cannot make such rows. big
        // holds 99999999999, far above the 2147483647 that fits a 32-bit int, and word has text
        // where a number belongs, which SQLite keeps as text.
        sqlite3_exec(db,
                     "INSERT INTO prefs VALUES('big', 0, 99999999999, NULL, NULL);"
                     "INSERT INTO prefs VALUES('odd', 7, NULL, NULL, 'kept text');"
                     "INSERT INTO prefs VALUES('word', 0, 'twelve', NULL, NULL);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    struct Case {
        const char* key;
        const char* copy;
    };
    const Case cases[] = {{"big", "99999999999"}, {"odd", "kept text"}, {"word", "twelve"}};
    {
        LogCapture log;
        auto s = openSqlitePrefs(path);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_FALSE(s->hasKey(c.key));
            // The bad row counts as absent under its own key, while its content lives on as text
            // under the key plus ".unreadable": big gives "99999999999" in big.unreadable.
            EXPECT_EQ(s->getString(std::string(c.key) + ".unreadable"), c.copy);
            EXPECT_TRUE(log.contains(Log::quote(c.key)));
            s->setInt(c.key, 1);  // the game writes over the bad row
        }
        expectTheSave(*s);
    }
    // The first store closed with its block, or this open would be refused as in use. The new
    // values must now load as ordinary numbers, and the copies must have outlived the overwriting
    // of their rows.
    auto s = openSqlitePrefs(path);
    for (const Case& c : cases) {
        EXPECT_EQ(s->getInt(c.key), 1);
        EXPECT_EQ(s->getString(std::string(c.key) + ".unreadable"), c.copy);
    }
}

TEST(PrefsFaults, SavedTextsOfTheWrongKindOrSizeAreKeptAndReadAsAbsent) {
    struct Case {
        const char* name;
        std::function<void(PrefsStore&)> store;
        // nullopt stands for absent, which is also what a value of the wrong kind or size must
        // read as.
        std::optional<std::string> read;
        std::string copy;  // empty: no copy
    };
    // One byte over the limit, the smallest size that must be refused.
    const std::string huge(kMaxSavedTextBytes + 1, 'h');
    const Case cases[] = {
        {"a text", [](PrefsStore& p) { p.setString("k", "{}"); }, "{}", ""},
        {"absent", [](PrefsStore&) {}, std::nullopt, ""},
        {"a number", [](PrefsStore& p) { p.setInt("k", -4); }, std::nullopt, "-4"},
        {"a decimal", [](PrefsStore& p) { p.setFloat("k", 2.5f); }, std::nullopt, "2.5"},
        {"too long", [&](PrefsStore& p) { p.setString("k", huge); }, std::nullopt, huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A store in memory will do, since the rule under test belongs to readSavedText and not to
        // the file.
        auto p = makeMemoryPrefs();
        c.store(*p);
        LogCapture log;
        // This read has to come before the next check, because the copy is made by reading. The
        // number -4 gives nullopt here and then "-4" under k.unreadable.
        EXPECT_EQ(readSavedText(*p, "k"), c.read);
        EXPECT_EQ(p->getString("k.unreadable"), c.copy);
        // A good text or a missing key logs no error; each value set aside logs exactly one.
        EXPECT_EQ(log.count(LogLevel::Error), c.copy.empty() ? 0 : 1);
    }
}

}  // namespace
}  // namespace pa
