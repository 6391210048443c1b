// Save export and import with the game binary: a store goes out as one JSON file and comes
// back whole, the store it replaces kept beside it; a file that is not a save of ours, or
// holds a text the game cannot load, replaces nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/fields.h"
#include "support/store_faults.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pa::test::TempDir;

// The code stays -1 when the command could not be started or was ended by a signal, so it cannot
// be mistaken for an exit code of the game.
struct Outcome {
    int code = -1;
    std::string out;  // stdout and stderr
};

// args is pasted into a shell command, so it is split at spaces and follows shell quoting. The
// paths the tests put in must hold neither spaces nor quotes.
Outcome game(const std::string& args) {
    std::string cmd = std::string(PA_BINARY_PATH) + " " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    // pclose waits for the command to end. It comes after the loop has read everything, because a
    // game stuck on a full pipe would never finish.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Asks the game itself for its store, so the tests need not know the file format. Just the first
// line of the output is parsed; as game() mixes stderr in, a message ahead of the dump would take
// its place. With no line break at all, find gives npos and the whole text is parsed.
json store(const fs::path& dir) {
    const std::string out = game("--quiet --dump-prefs --data-dir " + dir.string()).out;
    return pa::parseJson(out.substr(0, out.find('\n')), false);
}

std::string read(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& f, const std::string& text) { std::ofstream(f) << text; }

// The files directly in dir whose names begin with "before-import-". rfind with position 0 can
// match at the start alone, which makes it a prefix test.
std::vector<fs::path> backups(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("before-import-", 0) == 0) out.push_back(e.path());
    return out;
}

TEST(SaveTransfer, AnExportImportedElsewhereGivesTheSameStoreAndKeepsTheOldOneAsABackup) {
    TempDir from("pa-export"), to("pa-import");
    ASSERT_EQ(game("--quiet --headless --autoplay --seconds 300 --data-dir " + from.path.string()).code, 0);
    ASSERT_EQ(game("--quiet --headless --autoplay --seconds 60 --data-dir " + to.path.string()).code, 0);
    // Both stores are read before the import: one is what must arrive, the other what the backup
    // must hold. The two runs differ in length, 300 against 60 seconds, to give the stores
    // different progress.
    const json exported = store(from.path);
    const json replaced = store(to.path);
    ASSERT_TRUE(exported.contains("Inventory"));
    const fs::path file = from.path / "save.json";
    ASSERT_EQ(game("--export-save " + file.string() + " --data-dir " + from.path.string()).code, 0);
    json doc = pa::parseJson(read(file), false);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["keys"].size(), exported.size()) << "every stored key";
    // a player of the window also carries what the privacy, agreement and age screens kept,
    // which a headless start never reads
    json windowed = exported;
    // The keys go into the file and into the expected store alike, so an import that drops or
    // refuses one of them fails the comparison below.
    for (const char* k : {"AgreePrivacy", "PrivacyTipsShown", "agreements", "RealNameChecked", "RealNameBand"})
        doc["keys"][k] = windowed[k] = 1;
    write(file, doc.dump());

    Outcome r = game("--import-save " + file.string() + " --data-dir " + to.path.string());
    ASSERT_EQ(r.code, 0) << r.out;
    // Equality covers the whole store, so a key left over from the replaced one fails here just as
    // a lost key does.
    EXPECT_EQ(store(to.path), windowed);
    auto kept = backups(to.path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(pa::parseJson(read(kept[0]), false)["keys"], replaced) << "the replaced store, importable again";

    // the imported store plays on as the exported one does
    auto lastLine = [](const std::string& out) {
        // Trailing line breaks are skipped first, then the break before the last line is looked
        // for. In "a\n{}\n" end is 3 and start is 1, so the text from 2 on, "{}" and its line
        // break, is parsed. Without an earlier break the whole output is taken.
        const size_t end = out.find_last_not_of('\n');
        const size_t start = out.rfind('\n', end);
        return pa::parseJson(out.substr(start == std::string::npos ? 0 : start + 1), false);
    };
    // Both runs last the same single second without autoplay, so a difference in the results comes
    // from the stores they began with.
    json there = lastLine(game("--quiet --headless --seconds 1 --data-dir " + from.path.string()).out);
    json here = lastLine(game("--quiet --headless --seconds 1 --data-dir " + to.path.string()).out);
    ASSERT_TRUE(here.is_object());
    EXPECT_EQ(here["inventory"], there["inventory"]);
    EXPECT_EQ(here["upgrades"], there["upgrades"]);
    EXPECT_EQ(here["workers"], there["workers"]);
}

TEST(SaveTransfer, AHostileOrForeignFileReplacesNothing) {
    TempDir dir("pa-hostile");
    ASSERT_EQ(game("--quiet --headless --autoplay --seconds 120 --data-dir " + dir.path.string()).code, 0);
    const json before = store(dir.path);
    ASSERT_TRUE(before.contains("Warehouse_Wheat"));
    const std::string inv = before["Inventory"].get<std::string>();
    // Wraps the keys in a well-formed save of format 1, so that the entry under test is the one
    // thing wrong with the file.
    auto save = [&](const json& keys) { return json{{"panda-acres-save", 1}, {"keys", keys}}.dump(); };
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // Several cases put the valid Inventory text beside one bad entry. The import has to refuse
    // the whole file then, not take the good keys and leave out the bad one.
    const Case cases[] = {
        {"not JSON", "{\"panda-acres-save\": 1, \"keys\": {", "not JSON"},
        {"a list", "[1, 2, 3]", "not a Panda Acres save"},
        {"another program's file", json{{"settings", {{"volume", 3}}}}.dump(), "not a Panda Acres save"},
        {"a later format", json{{"panda-acres-save", 7}, {"keys", json::object()}}.dump(), "format"},
        {"a key none of ours", save({{"Inventory", inv}, {"Sneaky", "x"}}), "none of this game's"},
        {"a text no loader reads", save({{"Inventory", inv}, {"Warehouse_Wheat", "{\"HasWorker\": [1"}}),
         "Warehouse_Wheat"},
        {"a number too big for the store", save({{"Inventory", inv}, {"AgreePrivacy", 1e300}}), "out of range"},
        {"a value of no kind the store holds", save({{"Inventory", json{{"Coin", 5}}}}), "neither a number nor a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.path / "hostile.json";
        write(file, c.text);
        Outcome r = game("--import-save " + file.string() + " --data-dir " + dir.path.string());
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("is not imported"), std::string::npos) << r.out;
        // Each refusal must also give its own reason, or a file turned away for the wrong cause
        // would pass.
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("imported from"), std::string::npos) << r.out;
    }
    Outcome missing = game("--import-save " + (dir.path / "nowhere.json").string() + " --data-dir " + dir.path.string());
    EXPECT_EQ(missing.code, 1);
    // One look after the loop is enough: a change made by any of the cases, or by the import of
    // the missing file, would still be there.
    EXPECT_EQ(store(dir.path), before) << "nothing replaced";
    EXPECT_TRUE(backups(dir.path).empty()) << "no backup made for an import that never happened";
}

// The game holds its data directory while it runs: an import then waits for it to close.
TEST(SaveTransfer, AnImportWhileTheGamePlaysReplacesNothing) {
    TempDir dir("pa-busy");
    ASSERT_EQ(game("--quiet --headless --seconds 5 --data-dir " + dir.path.string()).code, 0);
    const fs::path file = dir.path / "save.json";
    ASSERT_EQ(game("--export-save " + file.string() + " --data-dir " + dir.path.string()).code, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        execl(PA_BINARY_PATH, PA_BINARY_PATH, "--quiet", "--headless", "--seconds", "100000", "--autosave", "0",
              "--data-dir", dir.path.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves at once, without running the exit handlers
        // and buffers copied from the test process.
        _exit(127);
    }
    // the running game takes the directory's lock as it opens the store
    Outcome r;
    // Up to 50 tries with 100 ms before each, so at least five seconds for the game to take its
    // lock. A try that comes too early succeeds and leaves a backup of its own, which is why the
    // backups are counted anew before each import and compared with that count, not with zero.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t kept = backups(dir.path).size();
        r = game("--import-save " + file.string() + " --data-dir " + dir.path.string());
        if (r.code != 0) {
            EXPECT_EQ(backups(dir.path).size(), kept) << "no backup for an import that never happened";
            break;
        }
    }
    // The child is stopped and waited for before the checks and before TempDir goes out of scope,
    // so no game is left running on the directory. If every import got through, r.code is still 0
    // and the check below fails.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("the game is running"), std::string::npos) << r.out;
}

}  // namespace
