/*
 * Feeds command lines to parseOptions and checks the value or refusal that comes back. The tests
 * go through one helper that turns a list of words into argc and argv, so a case needs to name
 * just the options it is about. A refusal shows as an empty optional, and the number table also
 * wants an error text with it. No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/options.h"

namespace pa {
namespace {

// args is taken by value, so the program name can go in front as argv[0] and the text can be
// handed out as writable char*. The pointers are taken after the insert, since moving the strings
// could leave earlier ones stale. A caller that passes no error string gets a local one in its
// place.
std::optional<GameOptions> parse(std::vector<std::string> args, std::string* error = nullptr) {
    args.insert(args.begin(), "panda-acres");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::string ignored;
    return parseOptions(int(argv.size()), argv.data(), error ? error : &ignored);
}

TEST(Options, NumbersMustBeWholeAndInRange) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--seconds", "90"}, true},
        {{"--seconds", "0.5"}, true},
        {{"--seconds", ""}, false},  // once ran the default 60 s
        {{"--seconds", "0"}, false},
        {{"--seconds", "-5"}, false},
        {{"--seconds", "1e3"}, false},
        {{"--seconds", "inf"}, false},
        {{"--seconds", "10s"}, false},
        {{"--seconds"}, false},
        {{"--step", "30"}, true},
        {{"--step", "5"}, false},
        {{"--step", "1000"}, false},
        {{"--step", "29.97"}, false},
        {{"--seed", "0"}, true},
        {{"--seed", "18446744073709551615"}, true},
        {{"--seed", "18446744073709551616"}, false},  // overflow once wrapped
        {{"--seed", "-1"}, false},                    // once became 2^64-1
        {{"--seed", "+7"}, false},
        {{"--seed", " 7"}, false},
        {{"--size", "1280x720"}, true},
        {{"--size", "1280x720abc"}, false},
        {{"--size", "1280x"}, false},
        {{"--size", "x720"}, false},
        {{"--size", "1280x720x3"}, false},
        {{"--size", "32x32"}, false},
        {{"--size", "-1280x720"}, false},
        {{"--frames", "120"}, true},
        {{"--frames", "1.5"}, false},
        {{"--frames", "0"}, false},
        {{"--frames", "99999999999"}, false},
        {{"--autosave", "0"}, true},
        {{"--autosave", "12.5"}, true},
        {{"--autosave", ""}, false},
        {{"--autosave", "-1"}, false},
        {{"--now", "1700000000.5"}, true},
        {{"--now", "-1"}, false},  // a clock before 1970 is no clock
        {{"--now", "soon"}, false},
        {{"--export-save"}, false},
        {{"--import-save", ""}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets keep an empty or space-led word visible in a failure: "--seed" with " 7" prints
        // as [--seed][ 7].
        for (auto& a : c.args) shown += "[" + a + "]";
        std::string error;
        EXPECT_EQ(parse(c.args, &error).has_value(), c.ok) << shown;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << shown;
        }
    }
}

TEST(Options, ValuesLandWhereTheyBelong) {
    // The seed is 2^64-1, which a detour through double would round up to 2^64. The 2.5 is exact
    // in binary, so plain equality holds for it.
    auto o = parse({"--seconds", "2.5", "--seed", "18446744073709551615", "--size", "800x600", "--frames", "3", "--step", "20"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->stepHz, 20);
    EXPECT_EQ(o->seconds, 2.5);
    EXPECT_EQ(o->seed, 18446744073709551615ull);
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->height, 600);
    EXPECT_EQ(o->frames, 3);
}

TEST(Options, ConsentTakesBothSpellingsAndNothingElse) {
    struct Case {
        const char* value;
        const char* stored;  // empty: refused as an option
    };
    const Case cases[] = {{"accept", "yes"}, {"yes", "yes"}, {"refuse", "no"}, {"no", "no"}, {"Accept", ""}, {"1", ""}};
    for (const Case& c : cases) {
        auto o = parse({"--consent", c.value});
        // The first character decides: "" starts with the terminating zero, so that case expects a
        // refusal, while "yes" and "no" expect a value.
        ASSERT_EQ(o.has_value(), *c.stored != 0) << c.value;
        if (o) {
            EXPECT_EQ(o->consent, c.stored) << c.value;
        }
    }
    EXPECT_FALSE(parse({"--real-name", "maybe"}));
    auto o = parse({"--real-name", "on", "--channel", "list2"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->realName, "on");
    EXPECT_EQ(o->channel, "list2");
    EXPECT_FALSE(parse({"--look-at"}));
    EXPECT_FALSE(parse({"--look-at", ""}));
    o = parse({"--look-at", "Frost Isle"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->lookAt, "Frost Isle");
}

}  // namespace
}  // namespace pa
