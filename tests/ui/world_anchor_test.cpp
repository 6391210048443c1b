// A marker over the world skips its projection while nothing it reads has moved; whatever
// moves (the camera, its target, the screen, its own rectangle) puts it back over its point.
#include <functional>

#include <gtest/gtest.h>

#include "platform/scene.h"
#include "platform/ui.h"
#include "ui/world_anchor.h"

using namespace pa;

namespace {

struct WorldAnchorTest : ::testing::Test {
    Services services;
    Scene scene{services};
    UiSystem ui{services};
    GameObject* place = nullptr;
    GameObject* marker = nullptr;
    WorldAnchor* anchor = nullptr;
    gfx::Camera camera;

    void SetUp() override {
        services.input.screenSize = {1280, 720};
        services.input.uiScale = 1.0f;
        place = scene.createObject("place");
        GameObject* canvas = scene.createObject("canvas");
        canvas->addComponent<UiCanvas>();
        canvas->addComponent<UiRect>()->stretch();
        marker = scene.createObject("marker", canvas);
        marker->addComponent<UiRect>()->size = {80, 80};
        marker->addComponent<Panel>();
        anchor = marker->addComponent<WorldAnchor>();
        anchor->_target = place;
        anchor->_fullSizeAt = 60;  // shrinks with distance: its scale follows the camera too
        camera.position = {0, 12, -12};
        camera.rotation = glm::quatLookAt(glm::normalize(glm::vec3(0, -12, 12)), glm::vec3(0, 1, 0));
        aim();
        step();
        step();
    }
    void aim() { services.view.aim(camera, services.input.screenSize); }
    void step() {
        services.clock.advance(1.0f / 60);
        scene.tick();
        std::vector<gfx::UiCmd> cmds;
        ui.draw({&scene}, cmds);
    }
    // Where the marker's centre lands after a layout, against where its point shows.
    float missBy() const {
        const glm::vec4 r = marker->get<UiRect>()->rect();
        const glm::vec2 centre{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
        return glm::length(centre - services.view.worldToScreen(place->position() + anchor->_offset));
    }
};

TEST_F(WorldAnchorTest, FollowsWhateverMovesAndStaysPutOtherwise) {
    ASSERT_LT(missBy(), 0.01f);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"the camera pans", [&] { camera.position.x += 3; aim(); }},
        {"the camera pulls back", [&] { camera.position += glm::vec3(0, 8, -8); aim(); }},
        {"the target walks", [&] { place->setLocalPosition(place->localPosition() + glm::vec3(2, 0, 1)); }},
        {"the screen turns tall", [&] { services.input.screenSize = {720, 1280}; aim(); }},
        {"its offset rises", [&] { anchor->_offset.y += 1; }},
        {"something else moved its rectangle", [&] { marker->get<UiRect>()->setPosition({5, 5}); }},
        {"its scale was reset", [&] { marker->setLocalScale(glm::vec3(1)); }},
    };
    for (const auto& c : cases) {
        c.change();
        step();
        step();  // the layout after the placing
        EXPECT_LT(missBy(), 0.01f) << c.what;
        const float scale = marker->localScale().x;
        const glm::vec2 at = marker->get<UiRect>()->position;
        step();
        EXPECT_EQ(marker->localScale().x, scale) << c.what << ": settled";
        EXPECT_EQ(marker->get<UiRect>()->position, at) << c.what << ": settled";
    }
}

TEST_F(WorldAnchorTest, PlacedByTheLayoutThatShowsItNotByTicks) {
    const glm::vec2 before = marker->get<UiRect>()->position;
    camera.position.x += 3;
    aim();
    for (int i = 0; i < 3; ++i) {
        services.clock.advance(1.0f / 60);
        scene.tick();
    }
    EXPECT_EQ(marker->get<UiRect>()->position, before) << "ticks alone place nothing";
    // an idle input refresh (no pointer, no typing) is for widget rectangles, not markers
    ui.handleInput({&scene});
    EXPECT_EQ(marker->get<UiRect>()->position, before);
    // a press is hit-tested against markers where they show now
    Pointer p;
    p.id = 1;
    p.position = {10, 10};
    p.down = p.pressed = true;
    services.input.pointers.push_back(p);
    ui.handleInput({&scene});
    EXPECT_LT(missBy(), 0.01f);
    services.input.pointers.clear();
}

}  // namespace

namespace {

// Its point lies just beyond the right edge: the marker is passed over. The window widens
// and the point comes into view: the first layout for the new screen shows the marker over
// it, not where it last was while out of sight.
TEST_F(WorldAnchorTest, OutOfSightItShowsOverItsPointOnceTheScreenWidens) {
    auto pixelX = [&] { return services.view.worldToScreen(place->position() + anchor->_offset).x; };
    float x = 0;
    while (pixelX() < 1280 + 150 && x > -40) {
        x -= 0.25f;
        place->setLocalPosition({x, 0, 0});
    }
    ASSERT_GT(pixelX(), 1280 + 150);
    ASSERT_LT(pixelX(), 1280 + 300) << "in sight once the screen is 1920 wide";
    const int64_t passed = ui.unseenPassedOver();
    step();
    step();
    step();
    EXPECT_GT(ui.unseenPassedOver(), passed);
    services.input.screenSize = {1920, 720};
    aim();
    step();
    EXPECT_LT(missBy(), 0.01f);
}

}  // namespace
