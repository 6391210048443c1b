/*
 * Loads the real player and coin content into a full engine and checks that templates, assets and
 * components fit together. The fixture copies just the needed content files to a temporary folder,
 * starts an engine on it and registers the component types; each test then loads the assets
 * itself, which has to come after that registration. From there the tests steer the player through
 * the shared direction asset, step frames and look at the resulting objects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "activities/activities_types.h"
#include "activities/movement.h"
#include "activities/player.h"
#include "activities/player_speed.h"
#include "core/core_types.h"
#include "core/event_channels.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "stacks/item_stack.h"
#include "stacks/stacks_types.h"
#include "ui/particles.h"
#include "ui/ui_types.h"

using namespace pa;

namespace {

// The player's content on its own: core assets plus this folder's templates and assets.
struct PlayerContent : ::testing::Test {
    // The process id in the name keeps test processes running at the same time apart. Tests within
    // one process reuse the same path, so each one removes it when done.
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("pa-player-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "assets");
        std::filesystem::create_directories(dir / "templates");
        const std::filesystem::path src(PA_CONTENT_DIR);
        for (const char* f : {"assets/core.json", "assets/player.json", "templates/player.json"})
            std::filesystem::copy_file(src / f, dir / f, std::filesystem::copy_options::overwrite_existing);
        engine = std::make_unique<Engine>(dir.string());
        TypeRegistry& t = engine->types();
        registerRenderTypes(t);
        registerCoreTypes(t);
        registerActivityTypes(t);
        registerUiKitTypes(t);
        registerStackTypes(t);
        registerUiTypes(t);
    }
    void TearDown() override {
        // The engine goes before the folder it was started on. The error code overload keeps a
        // failed removal from throwing out of the teardown.
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->tick(1.0f / 60);
    }
};

}  // namespace

TEST_F(PlayerContent, PandaLoadsWalksAndCarriesItsPile) {
    // Created before the assets load, so that errors logged during loading are caught by the check
    // at the end as well.
    LogCapture cap;
    ASSERT_TRUE(engine->loadAssets());
    GameObject* p = engine->instantiate("Player");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tag, "Player");
    for (const char* part : {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR", "Hat", "Hand"})
        EXPECT_NE(p->findChild(part), nullptr) << part;
    auto* c = p->get<ThirdPersonController>();
    auto* speed = p->get<PlayerSpeedController>();
    ASSERT_TRUE(c && speed);
    EXPECT_FLOAT_EQ(c->MoveSpeed, speed->_normalSpeed);  // the authored values agree
    EXPECT_GE(speed->_slowSpeed, 0.0f);
    EXPECT_LE(speed->_slowSpeed, speed->_normalSpeed);
    auto* collider = p->get<Collider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->dynamic);

    auto* dir = engine->assets().get<Vector3Variable>("Player/Direction");
    ASSERT_NE(dir, nullptr);
    frames(2);
    dir->Value = {0, 0, 1};
    frames(60);
    EXPECT_GT(p->position().z, 2.0f);
    EXPECT_NEAR(p->position().y, 0.0f, 1e-3f);

    auto* inv = engine->assets().get<InventoryDataContext>("Inventory");
    ASSERT_NE(inv, nullptr);
    inv->AddResource("Log", 3);
    GameObject* logs = p->findChild("LogPile");
    ASSERT_NE(logs, nullptr);
    // No frame runs between adding the logs and this check: the pile has to follow the inventory
    // immediately.
    EXPECT_EQ(logs->get<ItemStack>()->ItemsCount, 3);
    EXPECT_TRUE(logs->children()[2]->activeSelf());
    EXPECT_FALSE(cap.contains("[error]")) ;
}

TEST_F(PlayerContent, CoinTemplateWorksWithThePool) {
    ASSERT_TRUE(engine->loadAssets());
    const Template* t = engine->assets().findTemplate("Feedback/CoinParticle");
    ASSERT_NE(t, nullptr);
    ObjectPool pool(engine->services(), engine->persistent(), t);
    GameObject* coin = pool.Instantiate();
    ASSERT_NE(coin, nullptr);
    EXPECT_NE(coin->get<Particle>(), nullptr);
    EXPECT_TRUE(pool.Destroy(coin));
    // The pool must hand back the very object it was just given instead of building a new one.
    EXPECT_EQ(pool.Instantiate(), coin);
}

TEST_F(PlayerContent, AnUnseenPandaStillSwingsTheHandThatHoldsItsTools) {
    engine->services().unseen = true;  // as in every headless run
    ASSERT_TRUE(engine->loadAssets());
    GameObject* p = engine->instantiate("Player");
    ASSERT_NE(p, nullptr);
    GameObject* body = p->findChild("Body");
    GameObject* hand = p->findChild("Hand");
    ASSERT_TRUE(body && hand);
    const glm::vec3 bodyRest = body->localPosition();
    auto* dir = engine->assets().get<Vector3Variable>("Player/Direction");
    ASSERT_NE(dir, nullptr);
    frames(2);
    dir->Value = {0, 0, 1};
    // Start values beyond any real position, so the first frame sets both ends of the range.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        // Measures the hand relative to the player along its facing direction. The distance walked
        // drops out, and only the swing of the arm remains.
        const float z = glm::dot(hand->position() - p->position(), p->forward());
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    EXPECT_GT(hi - lo, 0.05f);  // the arm swings with the walk: tools work where the hand is
    EXPECT_EQ(body->localPosition(), bodyRest);  // the body, picture only, is left alone
}
