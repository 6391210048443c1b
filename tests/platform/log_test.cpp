#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"

namespace pa {
namespace {

// Stored text reaches log lines; it must not forge lines or drive the terminal.
TEST(Log, OutsideTextCannotForgeLinesOrSendEscapes) {
    struct Case {
        std::string raw, line;
    };
    const Case cases[] = {
        {"plain words", "plain words"},
        {"two\n[error] forged", "two\\n[error] forged"},
        {"back\rover", "back\\rover"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},  // a C1 control introducer
        {"\xff\xfe", "\\xff\\xfe"},           // not UTF-8
        {"caf\xc3\xa9 \xf0\x9f\x90\xbc", "caf\xc3\xa9 \xf0\x9f\x90\xbc"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Log::warn(c.raw);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, c.line);
    }
}

TEST(Log, QuotedValuesAreEscapedAndCut) {
    EXPECT_EQ(Log::quote("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
    const std::string huge(10 * 1000 * 1000, 'v');
    const std::string q = Log::quote(huge);
    EXPECT_LT(q.size(), 140u);
    EXPECT_NE(q.find("more bytes"), std::string::npos);

    LogCapture log;
    Log::error("value: " + huge);
    EXPECT_LE(log.lines()[0].text.size(), Log::kMaxLineBytes + 40);
}

}  // namespace
}  // namespace pa

// A windowed start logs from the window, the game's start and the audio open at once.
TEST(Log, LinesFromSeveralThreadsAreAllCaptured) {
    pa::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) pa::Log::info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(capture.lines().size(), 8000u);
    EXPECT_TRUE(capture.contains("thread 3 line 1999"));
}
