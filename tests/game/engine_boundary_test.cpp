// The engine layer knows no game content: no icon, sound or resource name that content
// defines appears as a string in src/platform. Adding a resource must never mean editing it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/content.h"
#include "platform/render.h"

namespace fs = std::filesystem;
using namespace pa;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

Json read(const fs::path& p) {
    std::string err;
    auto doc = readJsonFile(p.string(), &err);
    EXPECT_TRUE(doc) << p << " " << err;
    return doc ? *doc : Json::object();
}

// Icon names, sound recipe and effect names, and resource names, as content spells them.
std::set<std::string> contentNames() {
    const fs::path content(PA_CONTENT_DIR);
    std::set<std::string> names;
    const Json icons = read(content / "ui" / "icons.json").value("icons", Json::object());
    const Json sounds = read(content / "audio" / "sounds.json").value("sounds", Json::object());
    for (auto& [name, icon] : icons.items()) names.insert(name);
    for (auto& [name, recipe] : sounds.items()) names.insert(name);
    for (auto& e : fs::directory_iterator(content / "assets")) {
        const Json assets = read(e.path()).value("assets", Json::array());
        for (const Json& a : assets) {
            const std::string type = a.value("type", "");
            if (type == "SFXDatatset")
                for (const Json& i : a.value("_items", Json::array())) names.insert(i.value("_sfxName", ""));
            if (type == "ResourcesInventory")
                for (const Json& i : a.value("_itemsList", Json::array())) names.insert(i.value("Type", ""));
            if (type == "ResourcesIcons")
                for (const Json& i : a.value("_itemsList", Json::array())) names.insert(i.value("_type", ""));
        }
    }
    names.erase("");
    return names;
}

}  // namespace

TEST(EngineBoundary, NoContentNameAppearsInTheEngineLayer) {
    const std::set<std::string> names = contentNames();
    // the lists are really read: a few names every island has
    for (const char* must : {"Coin", "Wheat", "Sickle", "harvest", "Harvest", "Rock/Stone"})
        ASSERT_TRUE(names.count(must)) << must;
    // the engine's own mesh kinds are engine words, even where content reuses one
    std::set<std::string> engineWords;
    for (const char* m : EnumNames<gfx::Mesh>::names) engineWords.insert(lower(m));

    const fs::path platform = fs::path(PA_CONTENT_DIR).parent_path() / "src" / "platform";
    ASSERT_TRUE(fs::is_directory(platform)) << platform;
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(platform)) {
        const auto ext = e.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (const std::string& n : names) {
            if (engineWords.count(lower(n))) continue;
            EXPECT_EQ(text.find('"' + n + '"'), std::string::npos)
                << e.path() << " names \"" << n << "\": that belongs in content";
        }
    }
    EXPECT_GT(files, 10);
}
