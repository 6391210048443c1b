// Every icon content names has shapes in content/ui/icons.json: a missing one would show
// as a lettered tile in the window.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "platform/content.h"
#include "platform/icons.h"
#include "platform/log.h"

namespace fs = std::filesystem;

namespace pa {
namespace {

// Walks the whole document depth first and appends the names it finds to out, which is not
// cleared, so one list can gather several files. Repeated names stay repeated, and values that are
// not strings are skipped.
void iconNames(const Json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if ((k == "icon" || k == "_icon") && v.is_string()) out.push_back(v.get<std::string>());
            else if (k == "_icons" && v.is_array())
                for (const Json& n : v)
                    if (n.is_string()) out.push_back(n.get<std::string>());
            // Runs for the icon members too, so objects nested inside an "_icons" array are still
            // searched.
            iconNames(v, out);
        }
    } else if (j.is_array()) {
        for (const Json& v : j) iconNames(v, out);
    }
}

TEST(ShippedIcons, LoadCleanlyAndCoverEveryIconContentNames) {
    LogCapture log;
    IconSet set;
    ASSERT_TRUE(set.loadFile(std::string(PA_CONTENT_DIR) + "/ui/icons.json"));
    // An error logged during a load that returns true still fails the test.
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    std::vector<std::string> used;
    for (auto& e : fs::recursive_directory_iterator(PA_CONTENT_DIR)) {
        if (e.path().extension() != ".json" || e.path().filename() == "icons.json") continue;
        std::string err;
        auto doc = readJsonFile(e.path().string(), &err);
        ASSERT_TRUE(doc) << e.path() << " " << err;
        iconNames(*doc, used);
    }
    // Without a lower bound, a walk that found no names would let the loop below pass without
    // checking anything.
    EXPECT_GT(used.size(), 20u);
    for (const std::string& n : used) {
        if (!n.empty() && n[0] != '#' && n[0] != '@') {  // not a reference to an object or asset
            EXPECT_TRUE(set.find(n)) << "no shapes for the icon \"" << n << "\"";
        }
    }
}

}  // namespace
}  // namespace pa
