// The navigation mesh kept between runs, on the shipped island: a kept mesh gives the paths a
// fresh build gives, and a damaged or outdated file is noticed and built again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/game.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/scene.h"
#include "support/temp_dir.h"

namespace pa {
namespace {

struct IslandMesh {
    bool fromCache = false;
    std::vector<unsigned char> data;
    std::vector<std::vector<glm::vec3>> paths;
};

// One frame of the shipped game on the given store, and paths across the first island.
IslandMesh startIsland(const std::string& dataDir, const std::string& preparedDir = {}) {
    GameOptions o;
    o.headless = true;
    o.dataDir = dataDir;
    o.contentDir = PA_CONTENT_DIR;
    o.preparedDir = preparedDir;
    o.scene = "Main";
    o.autosaveSeconds = 0;
    o.quiet = true;
    Game game(o);
    IslandMesh out;
    if (!game.start()) return out;
    game.frame(1.0f / 30);
    auto* surface = NavMeshSurface::Find(*game.engine().activeScene());
    if (!surface || !surface->Mesh().Ready()) return out;
    out.fromCache = surface->FromCache();
    out.data = surface->Mesh().Data();
    for (float x = -18; x <= 18; x += 6)
        for (float z = -18; z <= 18; z += 6) out.paths.push_back(surface->FindPath({0, 0, -3}, {x, 0, z}));
    return out;
}

std::vector<char> readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void writeAll(const std::filesystem::path& p, const std::vector<char>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(NavigationCache, AKeptMeshGivesTheFreshPathsAndABadFileIsBuiltAgain) {
#ifndef PA_HAVE_RECAST
    GTEST_SKIP() << "built without Recast";
#endif
    test::TempDir dir("pa-navcache");
    const auto kept = dir.path / "cache" / "Main.navmesh";
    const IslandMesh fresh = startIsland(dir.str());
    ASSERT_FALSE(fresh.data.empty());
    EXPECT_FALSE(fresh.fromCache);
    ASSERT_TRUE(std::filesystem::is_regular_file(kept)) << "a fresh build is kept beside the saves";
    bool detour = false;  // some paths go round something, or the comparison shows little
    for (auto& p : fresh.paths) detour = detour || p.size() > 2;
    EXPECT_TRUE(detour);

    const IslandMesh again = startIsland(dir.str());
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.data, fresh.data);
    EXPECT_EQ(again.paths, fresh.paths);

    // a file from elsewhere (a prepared folder) serves as well as the store's own
    test::TempDir prepared("pa-navprep");
    std::filesystem::copy_file(kept, prepared.path / "Main.navmesh");
    std::filesystem::remove(kept);
    const IslandMesh fromPrepared = startIsland(dir.str(), prepared.str());
    EXPECT_TRUE(fromPrepared.fromCache);
    EXPECT_EQ(fromPrepared.paths, fresh.paths);
    EXPECT_FALSE(std::filesystem::exists(kept)) << "nothing is written when a kept mesh serves";

    const std::vector<char> good = readAll(prepared.path / "Main.navmesh");
    struct Case {
        const char* what;
        std::vector<char> bytes;
        const char* line;
    };
    std::vector<Case> cases;
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    cases.push_back({"a flipped byte", flipped, "is damaged"});
    cases.push_back({"cut short", std::vector<char>(good.begin(), good.begin() + long(good.size() / 3)), "is damaged"});
    cases.push_back({"not a mesh file", std::vector<char>(40, 'x'), "is damaged"});
    auto otherGround = good;
    otherGround[8] ^= 0x01;  // the input hash, just after the file's mark
    cases.push_back({"built from other ground", otherGround, "is of other ground"});
    for (auto& c : cases) {
        writeAll(kept, c.bytes);
        LogCapture log;
        const IslandMesh rebuilt = startIsland(dir.str());
        EXPECT_FALSE(rebuilt.fromCache) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        EXPECT_EQ(rebuilt.paths, fresh.paths) << c.what;
        EXPECT_EQ(readAll(kept), good) << c.what << ": the fresh build replaces the bad file";
    }
}

}  // namespace
}  // namespace pa
