// Kills a process in the middle of saving, over and over, and checks the store each time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/prefs.h"

namespace pa {
namespace {

namespace fs = std::filesystem;

// Each batch writes this many slots next to the gen counter, so a batch applied only in part shows
// up as slots that disagree with gen.
constexpr int kKeys = 20;

// Long enough to span pages, with the generation at both ends and all through the middle,
// so a torn or mixed value cannot pass for a complete one.
std::string valueFor(int key, int gen) {
    std::string g = std::to_string(gen);
    std::string s = "{\"key\":" + std::to_string(key) + ",\"gen\":" + g + ",\"fill\":\"";
    for (int i = 0; i < 60; ++i) s += g + ";";
    return s + "\",\"end\":" + g + "}";
}

// -1 when the text is not a complete value for that key.
int generationOf(int key, const std::string& text) {
    const std::string head = "{\"key\":" + std::to_string(key) + ",\"gen\":";
    if (text.rfind(head, 0) != 0) return -1;
    // atoi stops at the comma after the number; the whole text is then rebuilt from it, so a
    // different number further on gives -1.
    const int gen = std::atoi(text.c_str() + head.size());
    return text == valueFor(key, gen) ? gen : -1;
}

[[noreturn]] void saveForever(const std::string& path, int readyFd) {
    Log::setQuiet(true);
    auto store = openSqlitePrefs(path);
    // Goes on from the generation on disk, so the numbers keep rising over the rounds and the
    // parent can compare them with lastGen.
    int gen = store->getInt("gen");
    const char ready = 1;
    // Sent only once the store is open, so the parent's random delay runs against the saving loop
    // and not against the opening.
    if (write(readyFd, &ready, 1) != 1) _exit(2);
    for (;;) {
        ++gen;
        PrefsBatch batch(*store);
        store->setInt("gen", gen);
        for (int k = 0; k < kKeys; ++k) store->setString("slot" + std::to_string(k), valueFor(k, gen));
    }
}

TEST(PrefsCrash, KilledMidSaveNeverCorruptsOrTearsABatch) {
    std::string tmpl = (fs::temp_directory_path() / "pa-prefs-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    const std::string path = dir + "/prefs.db";

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int lastGen = 0;
    int advanced = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            saveForever(path, fds[1]);
        }
        // The parent has to drop its own write end: if the child died early, read would otherwise
        // wait forever instead of seeing end of file.
        close(fds[1]);
        char ready = 0;
        const bool started = read(fds[0], &ready, 1) == 1;
        close(fds[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started) << "child could not open the store";
        // Death by signal shows the child was still saving; leaving by itself, as with _exit(2),
        // fails here.
        ASSERT_TRUE(WIFSIGNALED(status));

        LogCapture log;
        auto store = openSqlitePrefs(path);
        ASSERT_TRUE(store->persistent());
        ASSERT_EQ(log.count(LogLevel::Error), 0) << "store was not usable after the kill";
        const int gen = store->getInt("gen");
        // Equal is fine, since the kill may come before the round's first commit; lower would mean
        // a generation seen earlier has gone.
        ASSERT_GE(gen, lastGen) << "a committed save was lost";
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "slot" + std::to_string(k);
            // No batch has landed yet, so not one slot may exist either.
            if (gen == 0) {
                ASSERT_FALSE(store->hasKey(key));
                continue;
            }
            ASSERT_EQ(generationOf(k, store->getString(key)), gen) << key << " does not match its batch";
        }
        advanced += gen > lastGen;
        lastGen = gen;
    }
    EXPECT_GT(advanced, 10) << "too few kills landed after a commit to prove anything";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace pa
