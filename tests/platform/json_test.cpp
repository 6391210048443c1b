// parseJson reads text straight into the tree; the result must be the tree nlohmann's own
// parser builds, to the kind of every number, and text it refuses must stay refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/fields.h"

namespace pa {
namespace {

// operator== treats 5u and 5 as equal; the loader reads kinds, so compare them too
::testing::AssertionResult sameTree(const Json& a, const Json& b, const std::string& at = "$") {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << at << ": kind " << a.type_name() << " vs " << b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " keys";
        for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt) {
            if (it.key() != jt.key()) return ::testing::AssertionFailure() << at << ": key " << it.key() << " vs " << jt.key();
            if (auto r = sameTree(*it, *jt, at + "." + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " items";
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = sameTree(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float() && std::signbit(a.get<double>()) != std::signbit(b.get<double>()))
        return ::testing::AssertionFailure() << at << ": the sign of zero";
    if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

void expectAsNlohmann(const std::string& text, bool comments) {
    const Json ours = parseJson(text, false, comments);
    const Json theirs = Json::parse(text, nullptr, false, comments);
    EXPECT_EQ(ours.is_discarded(), theirs.is_discarded()) << text;
    if (!ours.is_discarded() && !theirs.is_discarded()) {
        EXPECT_TRUE(sameTree(ours, theirs)) << text;
    }
}

TEST(JsonReading, BuildsTheTreeNlohmannBuildsAndRefusesWhatItRefuses) {
    const char* const texts[] = {
        // numbers: the kind follows the text (unsigned, signed, real), ranges go to a real
        "[0, -0, 7, -7, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
        "[0.1, -0.0, 1e5, 1E+5, 2.5e-3, 0.30000000000000004, 123456789.123456789, 1e400, -1e400]",
        "[01, 1., .5, -, +1, 1e, 0x10, 1.5e3x]",
        // text: escapes, surrogate pairs, multi-byte characters, bytes that are not UTF-8
        R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u4e2d\ud83d\ude00", "\u0000x", "caf\u00E9"])",
        "[\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"]",
        R"(["\ud83d"])", R"(["\ude00"])", R"(["\x"])", R"(["\u12G4"])",
        "[\"\xc3\"]", "[\"\xe0\x80\xaf\"]", "[\"\xed\xa0\x80\"]", "[\"\xf5\x80\x80\x80\"]", "[\"a\x01\"]",
        // structure: repeated keys (the last holds), empties, nesting, what may follow
        R"({"a": 1, "b": {"c": [1, 2, {"d": null}]}, "a": 2})",
        R"({"": [], "e": {}, "t": true, "f": false, "n": null})",
        "  {\"a\" :\t[ 1 ,\r\n 2 ] }  ",
        "", "   ", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "[1 2]", "{} {}", "truex", "nul", "{a:1}",
        "\xef\xbb\xbf{\"bom\": 1}",
        // comments, where content allows them
        "// a note\n{\"a\": /* here */ 1 // and here\n}", "{\"a\": 1} /* open", "{\"a\": 1} /", "/x {}",
    };
    for (const char* t : texts)
        for (bool comments : {false, true}) expectAsNlohmann(t, comments);
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    expectAsNlohmann(deep, false);
    // arrays within arrays, wide and nested, in one text
    std::string nested = "[";
    for (int i = 0; i < 40; ++i) {
        nested += i ? ",[" : "[";
        for (int k = 0; k < 30; ++k) nested += (k ? ",[" : "[") + std::to_string(i) + ",[" + std::to_string(k) + ",{\"k\":[1,2]}]]";
        nested += "]";
    }
    expectAsNlohmann(nested + "]", false);
}

TEST(JsonReading, EveryShippedFileReadsAsNlohmannReadsIt) {
    int files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(PA_CONTENT_DIR)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const Json ours = parseJson(ss.str(), false, true);
        const Json theirs = Json::parse(ss.str(), nullptr, false, true);
        ASSERT_FALSE(theirs.is_discarded()) << e.path();
        EXPECT_TRUE(sameTree(ours, theirs)) << e.path();
        ++files;
    }
    EXPECT_GT(files, 10) << "the content folder was found";
}

}  // namespace
}  // namespace pa
