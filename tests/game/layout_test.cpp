#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/temp_dir.h"
#include "tutorial/task_list.h"

using namespace pa;

namespace {

bool inside(const glm::vec4& a, const glm::vec4& outer) {
    const float e = 0.5f;
    return a.x >= outer.x - e && a.y >= outer.y - e && a.x + a.z <= outer.x + outer.z + e &&
           a.y + a.w <= outer.y + outer.w + e;
}

bool apart(const glm::vec4& b, const glm::vec4& c) {
    const float e = 0.5f;
    return b.x + b.z <= c.x + e || c.x + c.z <= b.x + e || b.y + b.w <= c.y + e || c.y + c.w <= b.y + e;
}

std::string name(const GameObject* o) { return o->contentId.empty() ? o->name : o->contentId; }

// A background stretched over its parent is meant to lie under its siblings.
bool background(const UiRect& r) { return r.anchorMin == glm::vec2(0) && r.anchorMax == glm::vec2(1); }

// The shipped island's HUD and windows at the shapes a player's screen comes in.
struct LayoutTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    std::unique_ptr<UiSystem> ui;

    void SetUp() override {
        engine.services().prefs = prefs.get();
        registerGameTypes(engine.types());
        ASSERT_TRUE(engine.loadAssets());
        ASSERT_TRUE(engine.loadScene("Main"));
        ui = std::make_unique<UiSystem>(engine.services());
        engine.tick(1.0f / 60);
    }
    GameObject* obj(const char* id) { return engine.activeScene()->findByContentId(id); }
    glm::vec4 rectOf(const GameObject* o) { return o->get<UiRect>()->rect(); }
    void layout(glm::vec2 size) {
        auto& in = engine.services().input;
        in.screenSize = size;
        in.uiScale = std::min(size.x, size.y) / 1080.0f;
        std::vector<gfx::UiCmd> cmds;
        ui->draw({&engine.persistent(), engine.activeScene()}, cmds);
    }
    // Inside a window every element lies inside its parent and apart from its siblings.
    void checkTree(GameObject* o, const std::string& where) {
        auto* r = o->get<UiRect>();
        std::vector<GameObject*> kids;
        for (GameObject* k : o->children())
            if (k->activeSelf() && k->get<UiRect>()) kids.push_back(k);
        for (size_t i = 0; i < kids.size(); ++i) {
            glm::vec4 b = rectOf(kids[i]);
            EXPECT_TRUE(inside(b, r->rect())) << name(kids[i]) << " spills out of " << name(o) << where;
            if (background(*kids[i]->get<UiRect>())) continue;
            for (size_t j = i + 1; j < kids.size(); ++j) {
                if (background(*kids[j]->get<UiRect>())) continue;
                EXPECT_TRUE(apart(b, rectOf(kids[j]))) << name(kids[i]) << " overlaps " << name(kids[j]) << where;
            }
            checkTree(kids[i], where);
        }
    }
};

TEST_F(LayoutTest, HudAndWindowsStayOnScreenAndApartAtEveryShape) {
    const glm::vec2 sizes[] = {{1280, 720}, {800, 600}, {1920, 1080}, {720, 1280}};
    GameObject* bar = obj("topBar");
    ASSERT_NE(bar, nullptr);
    // every window opened at once, so each is laid out
    const char* windows[] = {"warehouseWindow", "upgradesPanel", "menuPanel", "upgradePopup", "shopOffer"};
    for (const char* w : windows) {
        ASSERT_NE(obj(w), nullptr) << w;
        obj(w)->setActive(true);
    }
    // the buttons that come and go, all showing, and the task list open at its largest
    const char* buttons[] = {"actButton",    "taskPanel",   "wardrobeButton", "treasureBox",  "boostButton",
                             "boostGolden",  "badgesButton", "timerMining",    "timerChopping", "timerHarvest"};
    for (const char* b : buttons) {
        ASSERT_NE(obj(b), nullptr) << b;
        obj(b)->setActive(true);
    }
    ASSERT_NE(TaskList::Instance(), nullptr);
    TaskList::Instance()->SetCollapsed(false);
    for (glm::vec2 sz : sizes) {
        layout(sz);
        const std::string where = " at " + std::to_string(int(sz.x)) + "x" + std::to_string(int(sz.y));
        const glm::vec4 screen{0, 0, sz.x, sz.y};
        // the farmer stands in the middle of the screen
        const float px = std::min(sz.x, sz.y) / 1080.0f;
        const glm::vec4 farmer{sz.x / 2 - 50 * px, sz.y / 2 - 90 * px, 100 * px, 140 * px};
        // what shows together while walking: the top bar's items and the buttons round the edges
        std::vector<GameObject*> hud;
        for (GameObject* k : bar->children())
            if (k->activeSelf()) hud.push_back(k);
        for (const char* b : buttons) hud.push_back(obj(b));
        for (size_t i = 0; i < hud.size(); ++i) {
            ASSERT_NE(hud[i], nullptr);
            EXPECT_TRUE(inside(rectOf(hud[i]), screen)) << name(hud[i]) << " leaves the screen" << where;
            EXPECT_TRUE(apart(rectOf(hud[i]), farmer)) << name(hud[i]) << " covers the farmer" << where;
            for (size_t j = i + 1; j < hud.size(); ++j)
                EXPECT_TRUE(apart(rectOf(hud[i]), rectOf(hud[j])))
                    << name(hud[i]) << " overlaps " << name(hud[j]) << where;
        }
        // a window opens below the counters, which stay readable over it
        for (const char* w : windows) {
            GameObject* win = obj(w);
            EXPECT_TRUE(inside(rectOf(win), screen)) << w << " leaves the screen" << where;
            for (GameObject* k : bar->children())
                EXPECT_TRUE(apart(rectOf(win), rectOf(k))) << w << " covers " << name(k) << where;
            checkTree(win, where);
            // text and buttons stay a readable size
            EXPECT_GE(win->get<UiRect>()->pixelScale(), 0.45f) << w << where;
        }
        // the upgrade offer leaves the board's title in sight
        EXPECT_TRUE(apart(rectOf(obj("upgradePopup")), rectOf(obj("upgradesTitle")))) << where;
        // in portrait the counters wrap instead of running off the side
        if (sz.x < sz.y) {
            EXPECT_GE(bar->get<FlowLayout>()->rows(), 2) << where;
        }
    }
}

// Labels and pad icons over the world as the camera of this screen shape shows them.
TEST_F(LayoutTest, OnATallScreenFarLabelsShrinkAndOnlyThePadIconsNearTheFarmerShow) {
    GameObject* player = obj("player");
    ASSERT_NE(player, nullptr);
    auto padIcon = [&](const char* place) { return obj(place)->findChild("Pad")->findChild("Icon"); };
    auto board = [&](const char* place) { return obj(place)->findChild("Name Board")->findChild("Board"); };
    struct Seen {
        float warehouseBoard, shopBoard, shopIcon, warehouseIcon;
    };
    auto view = [&](glm::vec2 size) {
        CameraBrain brain;
        for (int i = 0; i < 3; ++i) {  // anchors place themselves after a frame, then lay out
            engine.services().view.aim(brain.update(*engine.activeScene(), 1.0f / 60, size.x / size.y), size);
            layout(size);
            engine.tick(1.0f / 60);
        }
        layout(size);
        const float px = std::min(size.x, size.y) / 1080.0f;  // pixels per reference pixel
        return Seen{rectOf(board("warehouse")).z / px, rectOf(board("shop")).z / px, rectOf(padIcon("shop")).z / px,
                    rectOf(padIcon("warehouse")).z / px};
    };
    const Seen wide = view({1280, 720});
    const Seen tall = view({720, 1280});
    const float boardWidth = board("warehouse")->get<UiRect>()->size.x, iconWidth = padIcon("shop")->get<UiRect>()->size.x;
    const float shopWidth = board("shop")->get<UiRect>()->size.x;
    // a wide screen shows the places round the farmer as authored; the far ones shrink with the world
    EXPECT_NEAR(wide.shopBoard, shopWidth, 1.0f);
    EXPECT_NEAR(wide.shopIcon, iconWidth, 1.0f);
    EXPECT_LT(wide.warehouseBoard / boardWidth, 0.9f);
    // a tall one backs the camera off only part way: the board beside the farmer keeps its size,
    // the far one shrinks, yet stays readable
    EXPECT_NEAR(tall.shopBoard, shopWidth, 1.0f);
    EXPECT_LT(tall.warehouseBoard / boardWidth, 0.8f);
    EXPECT_GE(tall.warehouseBoard / boardWidth, 0.69f);
    // the shop's icon is near the farmer and shows; the warehouse's, across the island, gives way
    EXPECT_GT(tall.shopIcon, 0.6f * iconWidth);
    EXPECT_LT(tall.warehouseIcon, 2.0f);
    // walking over there brings it back
    player->setPosition(obj("warehouse")->position() + glm::vec3(0, 0, 4));
    EXPECT_GT(view({720, 1280}).warehouseIcon, 0.6f * iconWidth);
    // and standing on a pad, its icon steps aside rather than cover him
    player->setPosition(obj("shop")->findChild("Pad")->position());
    EXPECT_LT(view({1280, 720}).shopIcon, 2.0f);
    engine.services().view.reset();
}

}  // namespace

namespace {

// Where a pixel's ray meets the ground.
glm::vec3 ground(const LiveView& v, glm::vec2 px) {
    const ScreenRay r = v.screenToRay(px);
    const float t = r.direction.y < -1e-4f ? -r.origin.y / r.direction.y : 1e4f;
    return r.origin + r.direction * t;
}

// The buttons round the edges leave the first place a newcomer is sent to in sight.
TEST_F(LayoutTest, TheSeedStallAndItsBoardShowBesideTheButtonsAtEveryShape) {
    GameObject* stall = obj("seedStand");
    ASSERT_NE(stall, nullptr);
    const char* buttons[] = {"treasureBox", "taskPanel", "badgesButton", "wardrobeButton", "boostButton"};
    for (const char* b : buttons) {
        ASSERT_NE(obj(b), nullptr) << b;
        obj(b)->setActive(true);
    }
    for (glm::vec2 sz : {glm::vec2{1280, 720}, glm::vec2{800, 600}, glm::vec2{1920, 1080}, glm::vec2{720, 1280}}) {
        CameraBrain brain;
        for (int i = 0; i < 3; ++i) {
            engine.services().view.aim(brain.update(*engine.activeScene(), 1.0f / 60, sz.x / sz.y), sz);
            layout(sz);
            engine.tick(1.0f / 60);
        }
        layout(sz);
        const std::string where = " at " + std::to_string(int(sz.x)) + "x" + std::to_string(int(sz.y));
        const glm::vec2 at = engine.services().view.worldToScreen(stall->position() + glm::vec3(0, 1, 0));
        const glm::vec4 body{at.x - 2, at.y - 2, 4, 4};
        const glm::vec4 board = rectOf(stall->findChild("Name Board")->findChild("Board"));
        for (const char* b : buttons) {
            EXPECT_TRUE(apart(rectOf(obj(b)), board)) << b << " covers the seed stall's board" << where;
            EXPECT_TRUE(apart(rectOf(obj(b)), body)) << b << " covers the seed stall" << where;
        }
    }
    engine.services().view.reset();
}

// A tall screen sees about the ground a wide one does round the farmer: not a strip of it,
// nor the island with the sea around it.
TEST_F(LayoutTest, ATallScreenFramesAboutTheGroundAWideOneDoes) {
    struct Framed {
        float across, below;  // metres of ground across the middle row, and from the middle down to the bottom edge
    };
    auto framed = [&](glm::vec2 size) {
        CameraBrain brain;
        LiveView& v = engine.services().view;
        for (int i = 0; i < 3; ++i) v.aim(brain.update(*engine.activeScene(), 1.0f / 60, size.x / size.y), size);
        const glm::vec3 l = ground(v, {0, size.y / 2}), r = ground(v, {size.x, size.y / 2});
        const glm::vec3 b = ground(v, {size.x / 2, size.y}), c = ground(v, size / 2.0f);
        return Framed{glm::length(r - l), glm::length(c - b)};
    };
    const Framed wide = framed({1280, 720});
    for (glm::vec2 sz : {glm::vec2{800, 600}, glm::vec2{720, 1280}}) {
        const Framed f = framed(sz);
        const std::string where = " at " + std::to_string(int(sz.x)) + "x" + std::to_string(int(sz.y));
        // keeping the height instead showed a third of the width
        EXPECT_GE(f.across, 0.6f * wide.across) << where;
        // keeping the whole wide width showed three times the ground below him, most of it sea
        EXPECT_LE(f.below, 2.2f * wide.below) << where;
    }
    engine.services().view.reset();
}

}  // namespace

// The shipped game lays out a UI root again only when something in it changed. Ten minutes
// of autoplay (tutorial, windows, islands opening, markers over a moving camera) with every
// kept root also laid out afresh: a field written at run time without telling the layout
// would show as a difference here.
TEST(KeptLayouts, MatchFreshOnesThroughTenMinutesOfPlay) {
    pa::test::TempDir dir("pa-kept");
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = "Main";
    o.dataDir = dir.str();
    o.autosaveSeconds = 0;
    o.seed = 7;
    {
        Game game(o);
        ASSERT_TRUE(game.start());
        game.services().input.screenSize = {1280, 720};
        game.ui().checkKeptLayouts(true);
        for (int i = 0; i < 60 * 600; ++i) {
            game.frame(1.0f / 60);
            if (i % 3000 == 0) {  // now and then a window's frame, drawn after the tick
                gfx::Frame frame;
                game.buildFrame(frame, 1.0f / 60);
            }
        }
        EXPECT_EQ(game.ui().keptLayoutMismatches(), 0);
        // a good share of the roots are kept rather than laid out again (markers over the
        // world move with the camera, so theirs are laid out most frames)
        EXPECT_GT(game.ui().rootsKept(), game.ui().rootsLaidOut() / 4);
        // and a root laid out again copies the parts of it that did not change
        EXPECT_GT(game.ui().subtreesReused(), game.ui().rootsLaidOut() / 4);
        // between the player's looks (every sixth frame) only its taps lay the UI out
        EXPECT_LT(game.ui().layouts(), 60 * 600 / 6 * 5 / 4);
    }
}

namespace {

// Whether any of a command could show on a screen of this size: not shrunk below a pixel and
// not wholly beyond the edges (a text's width is taken generously from its letters).
bool couldShow(const gfx::UiCmd& c, glm::vec2 screen) {
    glm::vec2 lo = c.pos, hi = c.pos + c.size;
    if (c.kind == gfx::UiKind::Circle) {
        lo = c.pos - glm::vec2(c.size.x);
        hi = c.pos + glm::vec2(c.size.x);
    } else if (c.kind == gfx::UiKind::Text) {
        size_t lines = 1, longest = 0, run = 0;
        for (char ch : c.text) {
            if (ch == '\n') ++lines, run = 0;
            else longest = std::max(longest, ++run);
        }
        // no letter is wider than 0.7 of the font's size; the position is the line's anchor
        const float w = float(longest) * c.size.y * 0.7f, h = float(lines) * c.size.y;
        const float left = c.align == gfx::TextAlign::Left ? 0 : c.align == gfx::TextAlign::Center ? w / 2 : w;
        lo = c.pos - glm::vec2(left, h / 2);
        hi = lo + glm::vec2(w, h);
    }
    if (std::max(hi.x - lo.x, hi.y - lo.y) < 1.0f) return false;
    return hi.x + c.outline >= 0 && hi.y + c.outline >= 0 && lo.x - c.outline <= screen.x &&
           lo.y - c.outline <= screen.y;
}

std::vector<const gfx::UiCmd*> showing(const std::vector<gfx::UiCmd>& cmds, glm::vec2 screen) {
    std::vector<const gfx::UiCmd*> out;
    for (const auto& c : cmds)
        if (couldShow(c, screen)) out.push_back(&c);
    return out;
}

// What a run showed at each of the player's looks, as far as it could show on the screen.
struct Sight {
    std::vector<std::string> looks;
    size_t mostLeftOut = 0;  // commands of a look that could not show, at most
    int64_t passedOver = 0;
    std::string played;
};

Sight playSeven(bool passOver, glm::vec2 size, int seconds) {
    pa::test::TempDir dir("pa-sight");
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = "Main";
    o.autosaveSeconds = 0;
    o.quiet = true;
    o.seed = 7;
    o.dataDir = dir.str();
    Sight run;
    Game game(o);
    game.ui().passOverUnseen(passOver);
    game.services().input.screenSize = size;
    if (!game.start()) return run;
    game.services().input.screenSize = size;
    for (int i = 0; i < 60 * seconds; ++i) {
        game.frame(1.0f / 60);
        if (i % 12 != 0) continue;  // the player looks every twelfth frame
        const auto shown = showing(game.lastUi(), size);
        run.mostLeftOut = std::max(run.mostLeftOut, game.lastUi().size() - shown.size());
        std::string look;
        for (const gfx::UiCmd* c : shown) {
            char line[256];
            std::snprintf(line, sizeof line, "%d %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.2f %d ", int(c->kind),
                          c->pos.x, c->pos.y, c->size.x, c->size.y, c->color.r, c->color.g, c->color.b, c->color.a,
                          c->outline, int(c->align));
            look += line + c->text + "\n";
        }
        run.looks.push_back(std::move(look));
    }
    run.passedOver = game.ui().unseenPassedOver();
    const std::string s = game.summary(0);
    run.played = s.substr(s.find("\"inventory\""));
    game.quit();
    return run;
}

}  // namespace

// Markers over the world that lie off screen or have shrunk away are not laid out. The same
// game played again laying out every marker shows the same at every look the player takes,
// and plays the same (its taps land on the same buttons).
TEST(MarkersOutOfSight, PassingThemOverShowsAndPlaysTheSame) {
    for (const glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{720, 1280}}) {
        const std::string at = " at " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
        const int seconds = size.x > size.y ? 900 : 240;
        const Sight passing = playSeven(true, size, seconds), every = playSeven(false, size, seconds);
        ASSERT_EQ(passing.looks.size(), every.looks.size()) << at;
        int differing = 0;
        for (size_t k = 0; k < passing.looks.size() && differing < 3; ++k)
            if (passing.looks[k] != every.looks[k]) {
                ++differing;
                ADD_FAILURE() << "look " << k << at << " shows\n" << passing.looks[k] << "instead of\n"
                              << every.looks[k];
            }
        // there were markers out of sight to pass over
        EXPECT_GT(every.mostLeftOut, 10u) << at;
        EXPECT_GT(passing.passedOver, 0) << at;
        EXPECT_EQ(every.passedOver, 0) << at;
        EXPECT_EQ(passing.played, every.played) << at;
    }
}

// The chopper's hire bubble on Timber Isle, a marker with a button: walked away from, it
// leaves the screen and is passed over; walked back to, it shows as it did and takes a tap.
TEST(MarkersOutOfSight, AHireBubbleThatLeftTheScreenShowsAgainAndTakesTheTap) {
    auto prefs = makeMemoryPrefs();
    prefs->setString("Island_2", R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
    Engine engine{PA_CONTENT_DIR};
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    ASSERT_TRUE(engine.loadAssets() && engine.loadScene("Main"));
    for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60);  // the island has grown to its size
    Scene& scene = *engine.activeScene();
    GameObject* chopper = scene.find("Timber Chopper");
    ASSERT_NE(chopper, nullptr);
    GameObject* panel = chopper->findChild("Bubble Panel");
    Button* hire = panel ? panel->getInChildren<Button>(false) : nullptr;
    ASSERT_NE(hire, nullptr);
    int taps = 0;
    hire->addListener([&] { ++taps; });
    GameObject* player = scene.findAllWithTag("Player").front();

    UiSystem ui(engine.services());
    const glm::vec2 size{1280, 720};
    auto& in = engine.services().input;
    in.screenSize = size;
    in.uiScale = size.y / 1080.0f;
    CameraBrain brain;
    const std::vector<Scene*> scenes{&engine.persistent(), &scene};
    std::vector<gfx::UiCmd> cmds;
    // stands there while the camera settles, then draws what the window would
    auto standAt = [&](glm::vec3 p) {
        player->setPosition(p);
        for (int i = 0; i < 240; ++i) {
            engine.services().view.aim(brain.update(scene, 1.0f / 60, size.x / size.y), size);
            cmds.clear();
            ui.frame(scenes, cmds);
            engine.tick(1.0f / 60);
            player->setPosition(p);
        }
        engine.services().view.aim(brain.update(scene, 1.0f / 60, size.x / size.y), size);
        cmds.clear();
        ui.frame(scenes, cmds);
    };
    const glm::vec4 screen{0, 0, size.x, size.y};
    auto bubbleCmds = [&] {
        std::vector<gfx::UiCmd> in;
        const glm::vec4 r = panel->get<UiRect>()->rect();
        for (const auto& c : cmds)
            if (c.pos.x >= r.x - 1 && c.pos.y >= r.y - 1 && c.pos.x <= r.x + r.z + 1 && c.pos.y <= r.y + r.w + 1)
                in.push_back(c);
        return in;
    };
    auto centreOf = [](const UiRect* r) {
        const glm::vec4 b = r->rect();
        return glm::vec2(b.x + b.z / 2, b.y + b.w / 2);
    };

    const glm::vec3 beside = chopper->position() + glm::vec3(0, 0, -3);
    standAt(beside);
    const UiRect* hireRect = hire->object().get<UiRect>();
    ASSERT_TRUE(inside(hireRect->rect(), screen)) << "the bubble shows beside the chopper";
    const glm::vec2 was = centreOf(hireRect);
    EXPECT_EQ(ui.hitTest(was), hire);
    const std::vector<gfx::UiCmd> shown = bubbleCmds();
    ASSERT_FALSE(shown.empty());

    // across the water, out of sight: nothing of it is drawn or tapped
    const int64_t passed = ui.unseenPassedOver();
    standAt({0, 0, -3});
    EXPECT_GT(ui.unseenPassedOver(), passed);
    const glm::vec4 away = panel->get<UiRect>()->rect();
    EXPECT_TRUE(apart(away, screen)) << away.x << ", " << away.y;
    EXPECT_TRUE(bubbleCmds().empty());
    EXPECT_NE(ui.hitTest(was), hire);

    // back beside it: the same bubble at the same place, and a tap reaches its button
    standAt(beside);
    ASSERT_TRUE(inside(hireRect->rect(), screen));
    EXPECT_NEAR(centreOf(hireRect).x, was.x, 0.5f);
    EXPECT_NEAR(centreOf(hireRect).y, was.y, 0.5f);
    const std::vector<gfx::UiCmd> again = bubbleCmds();
    ASSERT_EQ(again.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(again[i].text, shown[i].text);
        EXPECT_NEAR(glm::length(again[i].pos - shown[i].pos), 0.0f, 0.5f) << shown[i].text;
        EXPECT_NEAR(glm::length(again[i].size - shown[i].size), 0.0f, 0.5f) << shown[i].text;
    }
    ASSERT_EQ(ui.hitTest(centreOf(hireRect)), hire);
    Pointer p;
    p.position = centreOf(hireRect);
    p.down = p.pressed = true;
    in.pointers = {p};
    ui.handleInput(scenes);
    in.beginFrame();
    p.down = p.pressed = false;
    p.released = true;
    in.pointers = {p};
    ui.handleInput(scenes);
    EXPECT_EQ(taps, 1);
    engine.services().view.reset();
}
