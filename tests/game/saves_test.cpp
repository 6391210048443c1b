// The game binary and its saves when things go wrong: a second instance, a store it cannot
// write, --dump-prefs, and content mistakes that must stop before anything is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/fields.h"
#include "support/store_faults.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pa::test::changes;
using pa::test::snapshot;
using pa::test::TempDir;

// Unlike a shell run, this keeps the two output streams apart, so a test can demand that one is
// empty while it searches the other. The code is -1 if the game was ended by a signal or never
// started.
struct Result {
    int code = -1;
    std::string out, err;
    // Parses the last line that is not empty, where the game puts its JSON. In "a\n{}\n" end is 3
    // and start becomes 2, so two characters, "{}", are parsed. Empty output gives a null value,
    // and looking up a member of null gives null again; the is_object checks keep two such nulls
    // from passing as equal.
    json summary() const {
        size_t end = out.find_last_not_of('\n');
        if (end == std::string::npos) return json();
        size_t start = out.rfind('\n', end);
        start = start == std::string::npos ? 0 : start + 1;
        return pa::parseJson(out.substr(start, end - start + 1), false);
    }
};

// Reads until every write end of the pipe is closed, which for a game means until it exits, and
// then closes fd. The caller must not use fd afterwards.
std::string drain(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd);
    return out;
}

// Runs the game with args; setup runs in the child before exec (limits, privileges). Output
// goes through pipes, which a file-size limit does not touch.
Result play(const std::vector<std::string>& args, const std::function<void()>& setup = nullptr) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // Runs after fork, so limits set here bind the game and not the test process. A failed
        // check in here would not reach the parent's test results.
        if (setup) setup();
        // execv wants pointers to non-const char but does not write through them, which allows the
        // casts. The strings belong to args, which outlives the call, and the list has to end with
        // a null pointer.
        std::vector<char*> argv{const_cast<char*>(PA_BINARY_PATH)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PA_BINARY_PATH, argv.data());
        _exit(127);
    }
    // The parent gives up its copies of the write ends. While it held one, drain would never see
    // the end of the output and play would hang.
    close(out[1]);
    close(err[1]);
    Result r;
    // Both pipes are emptied at the same time. Read one after the other, a game that filled the
    // error pipe would stop there while the parent waited for the end of stdout, and neither would
    // go on.
    std::thread errors([&] { r.err = drain(err[0]); });
    r.out = drain(out[0]);
    errors.join();
    int status = 0;
    // Waiting comes after the draining, for a game blocked on a full pipe does not exit. The call
    // also collects the child, so no zombie stays behind.
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The arguments of a plain headless run. The tests use autoplay to make progress worth saving, and
// a short run without it to look at a loaded save while hardly changing it.
std::vector<std::string> run(const fs::path& data, const char* seconds, bool autoplay = true) {
    std::vector<std::string> a{"--headless", "--seconds", seconds, "--data-dir", data.string()};
    if (autoplay) a.push_back("--autoplay");
    return a;
}

TEST(Saves, ASecondInstanceStopsWithAClearMessageAndTheFirstLosesNothing) {
    TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        dup2(out[1], 1);
        close(out[0]);
        // Only stdout goes to the pipe, as its content is parsed later. The messages on stderr are
        // thrown away.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(PA_BINARY_PATH, PA_BINARY_PATH, "--headless", "--seconds", "100000", "--autoplay", "--data-dir",
              dir.path.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    // the first instance has the directory once its store exists
    for (int i = 0; i < 100 && !fs::exists(dir.path / "prefs.db"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above waits two seconds at the most and ends when the file shows up. This pause
    // gives the first game time to get past creating it before the second one starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const Result second = play(run(dir.path, "30"));
    EXPECT_EQ(second.code, 4);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    // Exit code and message alone would not show that the second game stopped in time; an empty
    // stdout shows that it never got to print a summary.
    EXPECT_EQ(second.out, "") << "the second instance played";

    // The signal comes before the read loop, which ends only when the game has closed its stdout.
    // The other way round the test would wait for the whole 100000 seconds of play.
    kill(first, SIGTERM);  // quits the way a closed window does: saving
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    int status = 0;
    waitpid(first, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Everything the first game printed is parsed as one document, so any other text on its stdout
    // fails the test.
    const json summary = pa::parseJson(line, false);
    ASSERT_TRUE(summary.is_object()) << line;
    // The summary has no "saved" member when saving worked; the tests of unwritable directories
    // below expect it to be there and false.
    EXPECT_FALSE(summary.contains("saved"));

    const Result next = play(run(dir.path, "1", false));
    EXPECT_EQ(next.code, 0);
    EXPECT_EQ(next.summary()["inventory"], summary["inventory"]) << "the first instance's progress was lost";
}

// A run on a data directory it cannot write: exit 3 and "saved": false, the save still loaded,
// and the old save byte for byte once the directory is writable again.
void expectUnwritableRun(const fs::path& data, const std::function<void()>& breakIt, const std::function<void()>& mend,
                         const std::function<void()>& inChild = nullptr) {
    // Ninety seconds of autoplay build the save that the two later runs must load. This run has to
    // succeed, or there would be nothing to compare with.
    const Result first = play(run(data, "90"));
    ASSERT_EQ(first.code, 0) << first.err;
    // Taken after the first run and before the directory is broken, so it holds exactly the save
    // that must survive.
    const auto before = snapshot(data);
    breakIt();
    const Result second = play(run(data, "1", false), inChild);
    // Mending comes before any check on the second run. An ASSERT that fails returns at once, and
    // the directory would then stay broken for the snapshot and the clean-up.
    mend();
    EXPECT_EQ(second.code, 3) << second.err;
    const json summary = second.summary();
    ASSERT_TRUE(summary.is_object()) << second.out;
    // The default is true, so a summary that leaves "saved" out fails as well.
    EXPECT_EQ(summary.value("saved", true), false);
    EXPECT_EQ(summary["inventory"], first.summary()["inventory"]) << "the save was not loaded";
    EXPECT_NE(second.err.find("will not be kept"), std::string::npos) << second.err;
    EXPECT_EQ(changes(before, snapshot(data)), "");

    // The old save must be loadable, not just unchanged: a third run on the mended directory has
    // to end normally with the same inventory.
    const Result third = play(run(data, "1", false));
    EXPECT_EQ(third.code, 0);
    EXPECT_EQ(third.summary()["inventory"], first.summary()["inventory"]);
}

// Permissions for a user; root ignores them, so a tmpfs remounted read-only.
TEST(Saves, AReadOnlyDataDirectoryLoadsTheSaveAndSaysItCannotSave) {
    if (geteuid() != 0) {
        TempDir dir;
        // Read and execute for the owner let the game enter the directory and open what is there,
        // while without write permission it can create no file in it. Mending gives all rights
        // back, which TempDir needs to delete the contents.
        expectUnwritableRun(
            dir.path, [&] { fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec); },
            [&] { fs::permissions(dir.path, fs::perms::owner_all); });
        return;
    }
    std::string why;
    // 4 << 20 is 4 MiB. If the mount is refused, why tells the reason, and the test is skipped,
    // not failed.
    auto tmpfs = pa::test::SmallTmpfs::mount(4 << 20, &why);
    if (!tmpfs) GTEST_SKIP() << "root ignores permissions and " << why;
    // An ASSERT inside these lambdas leaves the lambda alone. The test is marked as failed, but
    // expectUnwritableRun carries on.
    expectUnwritableRun(
        tmpfs->path(), [&] { ASSERT_TRUE(tmpfs->setReadOnly(true)); }, [&] { ASSERT_TRUE(tmpfs->setReadOnly(false)); });
}

// A filled tmpfs, or where mounting is denied a file-size limit on the game's process.
TEST(Saves, AFullDiskLoadsTheSaveAndSaysItCannotSave) {
    std::string why;
    if (auto tmpfs = pa::test::SmallTmpfs::mount(4 << 20, &why)) {
        expectUnwritableRun(tmpfs->path(), [&] { tmpfs->fill(); }, [&] { tmpfs->unfill(); });
        return;
    }
    TempDir dir;
    // Nothing is broken or mended in the directory here. The limit is passed as inChild, which
    // reaches the second run only, so the first can save and the third can load without it.
    expectUnwritableRun(dir.path, [] {}, [] {}, pa::test::limitFileGrowth);
}

TEST(Saves, DumpPrefsReadsWithoutChangingAnything) {
    TempDir saved;
    ASSERT_EQ(play(run(saved.path, "30")).code, 0);
    // make receives a fresh, empty directory and returns the path to dump, which may not exist.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make;  // returns the data directory
        int code;
        bool emptyDump;
    };
    const Case cases[] = {
        {"a missing directory", [](const fs::path& d) { return d / "not" / "there"; }, 0, true},
        {"a saved game",
         [&](const fs::path& d) {
             // Without the recursive option fs::copy creates the target folder and copies the
             // files directly in the source, not its subfolders. The saved game itself stays
             // untouched for the comparison.
             fs::copy(saved.path, d / "data");
             return d / "data";
         },
         0, false},
        {"a damaged store",
         [](const fs::path& d) {
             fs::create_directory(d / "data");
             // A store file that exists and has content, but 9000 times the same letter. The
             // stream is a temporary, so the file is written and closed before the path is
             // returned.
             std::ofstream(d / "data" / "prefs.db") << std::string(9000, 'x');
             return d / "data";
         },
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path data = c.make(dir.path);
        // The snapshot covers the parent of the data directory, so in the first case even an empty
        // folder created for the missing path would be noticed.
        const auto before = snapshot(dir.path);
        const Result r = play({"--dump-prefs", "--data-dir", data.string()});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(changes(before, snapshot(dir.path)), "");
        // A failed dump must leave stdout empty, so that a caller who reads it cannot take half a
        // store for a whole one.
        if (c.code != 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
        } else {
            const json dump = r.summary();
            ASSERT_TRUE(dump.is_object());
            EXPECT_EQ(dump.empty(), c.emptyDump) << dump;
            if (!c.emptyDump) {
                EXPECT_TRUE(dump.contains("Inventory"));
            }
        }
    }
}

// ---- content mistakes stop the game before it writes ----

json readJson(const fs::path& p) {
    std::ifstream in(p);
    return pa::parseJson(in);
}
void writeJson(const fs::path& p, const json& j) { std::ofstream(p) << j.dump(1); }

// Returns a reference into file, so an assignment to the result edits the document that is written
// back. It is good only while the assets array keeps its size. An unknown id throws: if the
// content renames an asset, the case fails loudly and does not run without its mistake.
json& assetNamed(json& file, const std::string& id) {
    for (auto& a : file["assets"])
        if (a["id"] == id) return a;
    throw std::runtime_error("no asset " + id);
}

TEST(Saves, ContentMistakesStopTheGameNamingFileAndFieldAndLeaveTheSaveAlone) {
    TempDir data;
    ASSERT_EQ(play(run(data.path, "30")).code, 0);
    // One save serves all the cases, since none of them may alter it. It is compared after each,
    // so the first case to touch it is named by its trace.
    const auto before = snapshot(data.path);
    // edit puts one mistake into a private copy of the content, and expect is the part of the
    // error output that has to name it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> edit;  // of a copy of the content folder
        std::string expect;                          // in the error output
    };
    const Case cases[] = {
        {"an asset id used twice",
         [](const fs::path& c) {
             json f = readJson(c / "assets/ui.json");
             json core = readJson(c / "assets/core.json");
             // The asset is copied from core.json into ui.json, so the duplicate spans two files
             // and can only be found by a check across them.
             f["assets"].push_back(assetNamed(core, "Inventory"));
             writeJson(c / "assets/ui.json", f);
         },
         "duplicate asset id Inventory in file "},
        {"a scene object whose id is a number and that has no name",
         [](const fs::path& c) {
             json s = readJson(c / "scenes/Main.json");
             s["objects"].push_back({{"id", 5}});
             writeJson(c / "scenes/Main.json", s);
         },
         "Main.json: field 'id': must be text"},
        {"two assets saving under one key",
         [](const fs::path& c) {
             json f = readJson(c / "assets/farming.json");
             assetNamed(f, "Upgrades")["playerPrefsKey"] = "Inventory";
             writeJson(c / "assets/farming.json", f);
         },
         "field 'playerPrefsKey': save key \"Inventory\" is also used by asset Inventory"},
        {"a lot without a price",
         [](const fs::path& c) {
             json f = readJson(c / "assets/economy.json");
             assetNamed(f, "ShopItems")["_itemsList"][0]["_data"].erase("Price");
             writeJson(c / "assets/economy.json", f);
         },
         "economy.json: object 'ShopItems': field '_itemsList._data.Price': is required"},
        {"a negative price",
         [](const fs::path& c) {
             json f = readJson(c / "assets/economy.json");
             // This changes the second entry while the case before changed the first, yet both
             // messages name the field by the same path, as it carries no index.
             assetNamed(f, "ShopItems")["_itemsList"][1]["_data"]["Price"] = -12;
             writeJson(c / "assets/economy.json", f);
         },
         "field '_itemsList._data.Price': must not be negative (-12)"},
        {"a negative upgrade cost",
         [](const fs::path& c) {
             json f = readJson(c / "assets/farming.json");
             for (auto& a : f["assets"])
                 if (a["type"] == "ActivityUpgradesCosts") a["_itemsList"][0]["costs"][1] = -120;
             writeJson(c / "assets/farming.json", f);
         },
         "field '_itemsList.costs': must not be negative (-120)"},
        {"a template id used twice",
         [](const fs::path& c) {
             json f = readJson(c / "templates/farming.json");
             // Repeats whichever template stands first in the file. The expected message names
             // Farming/WheatField, so reordering the templates means changing it too.
             f["templates"].push_back(f["templates"][0]);
             writeJson(c / "templates/farming.json", f);
         },
         "duplicate template id Farming/WheatField in file "},
        {"an object id used twice in a scene",
         [](const fs::path& c) {
             json s = readJson(c / "scenes/Main.json");
             s["objects"].push_back({{"id", "player"}, {"name", "Second Panda"}});
             writeJson(c / "scenes/Main.json", s);
         },
         "duplicate object id player in file "},
        {"a template that uses itself",
         [](const fs::path& c) {
             json f = readJson(c / "templates/farming.json");
             f["templates"].push_back({{"id", "Loop"}, {"template", "Loop"}});
             writeJson(c / "templates/farming.json", f);
             json s = readJson(c / "scenes/Main.json");
             // The template names itself as its base, and this object puts it to use in the scene.
             // The game has to end with an error here and not follow the chain for ever.
             s["objects"].push_back({{"template", "Loop"}});
             writeJson(c / "scenes/Main.json", s);
         },
         "does a template use itself?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir content;
        // Every case gets a new copy of the whole content folder, so mistakes do not add up and
        // the real content is never edited.
        fs::copy(PA_CONTENT_DIR, content.path / "c", fs::copy_options::recursive);
        c.edit(content.path / "c");
        std::vector<std::string> args = run(data.path, "5");
        args.insert(args.end(), {"--content-dir", (content.path / "c").string()});
        const Result r = play(args);
        // Exit code 2 stands for bad content, apart from the 3 of a save that could not be written
        // and the 4 of a second instance.
        EXPECT_EQ(r.code, 2);
        // A failure prints at most the first 2000 characters of the errors, to keep the test
        // output readable.
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err.substr(0, 2000);
        EXPECT_EQ(changes(before, snapshot(data.path)), "");
    }
}

}  // namespace
