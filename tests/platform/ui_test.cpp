#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/ui.h"

using namespace pa;

namespace {

struct UiTest : ::testing::Test {
    Services services;
    Scene scene{services};
    UiSystem ui{services};
    std::vector<gfx::UiCmd> cmds;
    GameObject* canvas = nullptr;

    void SetUp() override {
        services.input.screenSize = {1920, 1080};
        services.input.uiScale = 1.0f;
        canvas = scene.createObject("canvas");
        canvas->addComponent<UiCanvas>();
    }
    GameObject* box(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        GameObject* o = scene.createObject(name, parent);
        auto* r = o->addComponent<UiRect>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0, 0};
        r->position = pos;
        r->size = size;
        return o;
    }
    Button* button(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size, int* clicks) {
        auto* b = box(name, parent, pos, size)->addComponent<Button>();
        b->addListener([clicks] { ++*clicks; });
        return b;
    }
    // One frame with the pointer in the given state.
    void pointer(glm::vec2 at, bool pressed, bool down, bool released, int64_t id = 0) {
        services.input.beginFrame();
        bool found = false;
        for (auto& p : services.input.pointers)
            if (p.id == id) {
                p = {id, at, down, pressed, released};
                found = true;
            }
        if (!found) services.input.pointers.push_back({id, at, down, pressed, released});
        step();
    }
    void tap(glm::vec2 at, int64_t id = 0) {
        pointer(at, true, true, false, id);
        pointer(at, false, false, true, id);
    }
    void step(float dt = 1.0f / 60) {
        ui.handleInput({&scene});
        services.clock.advance(dt);
        scene.tick();
        cmds.clear();
        ui.draw({&scene}, cmds);
    }
};

}  // namespace

TEST(UiRectPlace, AnchorsPivotsAndScale) {
    const glm::vec4 parent{100, 50, 1000, 500};
    struct Case {
        const char* what;
        glm::vec2 aMin, aMax, pivot, pos, size;
        float scale;
        glm::vec4 want;
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, 1, {500, 250, 200, 100}},
        {"centred, scaled", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 0}, {200, 100}, 2, {420, 200, 400, 200}},
        {"top-right corner", {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {300, 100}, 1, {780, 70, 300, 100}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 1, {100, 50, 1000, 500}},
        {"stretched with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, 1, {120, 70, 960, 460}},
        {"bottom strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, 0.5f, {100, 510, 1000, 40}},
    };
    for (auto& c : cases) {
        glm::vec4 r = UiRect::place(parent, c.scale, c.aMin, c.aMax, c.pivot, c.pos, c.size);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r[i], c.want[i]) << c.what << " component " << i;
    }
}

TEST_F(UiTest, LayoutFollowsTheWindowShortSide) {
    GameObject* o = scene.createObject("centre", canvas);
    auto* r = o->addComponent<UiRect>();
    r->size = {400, 200};
    services.input.screenSize = {1280, 720};
    services.input.uiScale = 720.0f / 1080.0f;
    step();
    EXPECT_NEAR(r->rect().z, 400 * 720.0f / 1080.0f, 1e-3);
    EXPECT_NEAR(r->rect().x + r->rect().z / 2, 640, 1e-3);
    EXPECT_NEAR(r->rect().y + r->rect().w / 2, 360, 1e-3);
}

TEST_F(UiTest, ClickIsPressAndReleaseOverTheSameButton) {
    int a = 0, b = 0;
    button("a", canvas, {100, 100}, {200, 100}, &a);
    button("b", canvas, {400, 100}, {200, 100}, &b);
    tap({150, 150});
    EXPECT_EQ(a, 1);
    // pressed on a, released on b: neither
    pointer({150, 150}, true, true, false);
    pointer({450, 150}, false, true, false);
    pointer({450, 150}, false, false, true);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // press and release inside one frame still counts
    pointer({450, 150}, true, false, true);
    EXPECT_EQ(b, 1);
}

TEST_F(UiTest, TopmostTakesThePointerAndGroupsGateIt) {
    int under = 0, over = 0;
    button("under", canvas, {100, 100}, {300, 300}, &under);
    GameObject* top = box("top", canvas, {150, 150}, {100, 100});
    auto* group = top->addComponent<CanvasGroup>();
    auto* b = top->addComponent<Button>();
    b->addListener([&over] { ++over; });

    tap({200, 200});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);

    // not interactable but still blocking: the press is taken, nothing clicks
    group->setInteractable(false);
    pointer({200, 200}, true, true, false);
    EXPECT_TRUE(services.input.capturedByUi(0));
    pointer({200, 200}, false, false, true);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);

    // not blocking (a closed window): the pointer passes through to what lies below
    group->setBlocksPointer(false);
    tap({200, 200});
    EXPECT_EQ(under, 1);

    // a disabled button blocks without clicking
    group->setBlocksPointer(true);
    group->setInteractable(true);
    b->setInteractable(false);
    tap({200, 200});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 1);
}

TEST_F(UiTest, PressesOverUiAreCapturedAndTheWorldKeepsTheRest) {
    int n = 0;
    button("b", canvas, {100, 100}, {200, 100}, &n);
    box("plate", canvas, {600, 100}, {200, 200})->addComponent<Panel>();
    struct Case {
        glm::vec2 at;
        bool captured;
    };
    const Case cases[] = {{{150, 150}, true}, {{700, 200}, true}, {{1500, 800}, false}};
    int64_t id = 1;
    for (auto& c : cases) {
        pointer(c.at, true, true, false, id);
        EXPECT_EQ(services.input.capturedByUi(id), c.captured) << c.at.x;
        pointer(c.at, false, true, false, id);  // held: still captured
        EXPECT_EQ(services.input.capturedByUi(id), c.captured) << c.at.x;
        pointer(c.at, false, false, true, id);
        ++id;
    }
    services.input.beginFrame();
    EXPECT_TRUE(services.input.uiCaptured.empty());
}

TEST_F(UiTest, PressFeedbackScalesDownAndBack) {
    int n = 0;
    Button* b = button("b", canvas, {100, 100}, {200, 100}, &n);
    pointer({150, 150}, true, true, false);
    for (int i = 0; i < 10; ++i) pointer({150, 150}, false, true, false);
    EXPECT_NEAR(b->object().localScale().x, Button::kPressScale, 1e-3);
    // the drawn button shrinks around its centre
    auto* r = b->object().get<UiRect>();
    EXPECT_NEAR(r->rect().z, 200 * Button::kPressScale, 0.5);
    EXPECT_NEAR(r->rect().x + r->rect().z / 2, 200, 0.5);
    pointer({150, 150}, false, false, true);
    for (int i = 0; i < 20; ++i) step();
    EXPECT_NEAR(b->object().localScale().x, 1.0f, 1e-3);
    EXPECT_EQ(n, 1);
}

TEST_F(UiTest, ScrollListDragsClipsAndCancelsTheClick) {
    GameObject* listObj = box("list", canvas, {100, 100}, {400, 300});
    auto* list = listObj->addComponent<ScrollList>();
    list->padding = 0;
    list->spacing = 0;
    int clicks = 0;
    std::vector<Button*> rows;
    for (int i = 0; i < 6; ++i) {
        GameObject* row = scene.createObject("row", listObj);
        auto* r = row->addComponent<UiRect>();
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 0};
        r->size = {0, 100};
        auto* b = row->addComponent<Button>();
        b->addListener([&clicks] { ++clicks; });
        rows.push_back(b);
    }
    step();
    EXPECT_FLOAT_EQ(list->maxScroll(), 300);
    EXPECT_FLOAT_EQ(rows[1]->object().get<UiRect>()->rect().y, 200);

    // drag up by 150 px starting on a row: the list scrolls, the row does not click
    pointer({300, 350}, true, true, false);
    pointer({300, 300}, false, true, false);
    pointer({300, 200}, false, true, false);
    pointer({300, 200}, false, false, true);
    EXPECT_FLOAT_EQ(list->scroll(), 150);
    EXPECT_EQ(clicks, 0);
    EXPECT_FLOAT_EQ(rows[1]->object().get<UiRect>()->rect().y, 50);

    // rows drawn clipped to the list; a row scrolled out cannot be hit above it
    bool clipped = false;
    for (auto& c : cmds)
        if (c.kind == gfx::UiKind::Rect && c.clip == glm::vec4(100, 100, 400, 300)) clipped = true;
    EXPECT_TRUE(clipped);
    tap({300, 80});
    EXPECT_EQ(clicks, 0);
    tap({300, 180});
    EXPECT_EQ(clicks, 1);

    // a drag past the end stops at the end
    pointer({300, 390}, true, true, false);
    pointer({300, 100}, false, true, false);
    pointer({300, 100}, false, false, true);
    EXPECT_FLOAT_EQ(list->scroll(), 300);
}

TEST_F(UiTest, TextInputTakesTypingWhileFocused) {
    auto* in = box("in", canvas, {100, 100}, {400, 100})->addComponent<TextInput>();
    in->maxLength = 6;
    services.input.typedText = "no";
    step();
    EXPECT_EQ(in->text, "");  // not focused yet

    tap({150, 150});
    EXPECT_TRUE(in->focused());
    struct Case {
        std::string typed;
        bool backspace;
        std::string want;
    };
    const Case cases[] = {
        {"ab", false, "ab"},
        {"\xC3\xA9", false, "ab\xC3\xA9"},  // one two-byte letter
        {"", true, "ab"},                   // backspace removes the whole letter
        {"cdefgh", false, "abcdef"},       // cut at maxLength
        {"\n", false, "abcdef"},
    };
    for (auto& c : cases) {
        services.input.beginFrame();
        services.input.typedText = c.typed;
        services.input.backspace = c.backspace;
        step();
        EXPECT_EQ(in->text, c.want);
    }
    tap({1500, 900});  // elsewhere: focus goes
    EXPECT_FALSE(in->focused());
}

// Fast typing: the letters typed before a click on another field, in the same frame, stay in
// the field that had the focus; those after it reach the new one.
TEST_F(UiTest, TypingBeforeAPressInTheSameFrameStaysInTheOldField) {
    auto* a = box("a", canvas, {100, 100}, {400, 100})->addComponent<TextInput>();
    auto* b = box("b", canvas, {100, 300}, {400, 100})->addComponent<TextInput>();
    tap({150, 150});
    ASSERT_TRUE(a->focused());
    services.input.beginFrame();
    services.input.typedBeforePress = "ab";
    services.input.pressSeen = true;
    services.input.pointers.push_back({0, {150, 350}, true, true, false});
    services.input.typedText = "c";
    step();
    EXPECT_EQ(a->text, "ab");
    EXPECT_EQ(b->text, "c");
    EXPECT_TRUE(b->focused());
}

TEST_F(UiTest, ToggleFlipsAndTellsListenersOfChangesOnly) {
    auto* t = box("t", canvas, {100, 100}, {400, 100})->addComponent<Toggle>();
    std::vector<bool> heard;
    t->addListener([&heard](bool on) { heard.push_back(on); });
    tap({150, 150});
    tap({150, 150});
    t->setIsOn(false);  // already off
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(UiTest, CanvasesDrawBySortOrderAndFadedGroupsMultiply) {
    GameObject* front = scene.createObject("front");
    front->addComponent<UiCanvas>()->sortOrder = 5;
    auto* pf = box("pf", front, {0, 0}, {10, 10})->addComponent<Panel>();
    pf->color = {1, 0, 0, 1};
    GameObject* back = box("pb", canvas, {0, 0}, {10, 10});
    back->addComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* child = box("child", back, {0, 0}, {10, 10});
    child->addComponent<CanvasGroup>()->alpha = 0.5f;
    child->addComponent<Panel>()->color = {0, 1, 0, 1};
    step();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_FLOAT_EQ(cmds[0].color.g, 1);
    EXPECT_FLOAT_EQ(cmds[0].color.a, 0.25f);
    EXPECT_FLOAT_EQ(cmds[1].color.r, 1);
}

TEST_F(UiTest, ACanvasInsideAnotherDrawsOnceWithItsTree) {
    // the inner canvas sits two objects below the outer one and would draw first on its own
    GameObject* mid = box("mid", canvas, {0, 0}, {50, 50});
    GameObject* inner = box("inner", mid, {0, 0}, {50, 50});
    inner->addComponent<UiCanvas>()->sortOrder = -3;
    inner->addComponent<Panel>()->color = {0, 0, 1, 1};
    box("after", canvas, {0, 0}, {10, 10})->addComponent<Panel>()->color = {1, 0, 0, 1};
    step();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_FLOAT_EQ(cmds[0].color.b, 1) << "drawn in its place in the outer tree";
    EXPECT_FLOAT_EQ(cmds[1].color.r, 1);
    // with the outer canvas off, the inner one is a tree of its own again
    canvas->get<UiCanvas>()->setEnabled(false);
    GameObject* other = scene.createObject("other");
    other->addComponent<UiCanvas>()->sortOrder = -3;  // same order: scene order decides
    box("o", other, {0, 0}, {10, 10})->addComponent<Panel>()->color = {0, 1, 0, 1};
    step();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_FLOAT_EQ(cmds[0].color.b, 1);
    EXPECT_FLOAT_EQ(cmds[1].color.g, 1);
}

TEST_F(UiTest, LabelShrinksLongTextAndButtonsRunContentBindings) {
    auto* l = box("l", canvas, {0, 0}, {200, 60})->addComponent<Label>();
    l->text = std::string(15, 'x');
    l->size = 40;
    step();
    ASSERT_FALSE(cmds.empty());
    EXPECT_LT(cmds.back().size.y, 40);
    EXPECT_LE(services.measureText(l->text, cmds.back().size.y), 200.5f);

    // a click bound in content reaches the operation by name
    int n = 0;
    GameObject* target = scene.createObject("target");
    target->contentId = "target";
    auto* tb = target->addComponent<Button>();
    tb->addListener([&n] { ++n; });
    Button* b = box("b", canvas, {300, 300}, {200, 100})->addComponent<Button>();
    b->onClick.push_back({"", "Click", target});
    b->onClick.push_back({"#target", "NoSuchThing"});
    LogCapture cap;
    tap({350, 350});
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(cap.contains("has no operation 'NoSuchThing'"));
}

// A root keeps its layout while nothing in its tree changes; every way its tree changes
// through the sanctioned paths lays it out again. The check mode lays out each kept root
// afresh as well and counts any difference, so a stale kept layout cannot pass unseen.
TEST_F(UiTest, AKeptLayoutServesUntilItsTreeChanges) {
    GameObject* bar = scene.createObject("bar");
    bar->addComponent<UiCanvas>()->sortOrder = -1;
    GameObject* barBox = box("barBox", bar, {0, 0}, {0, 100});
    barBox->get<UiRect>()->anchorMax = {1, 0};  // across the screen
    barBox->addComponent<Panel>();
    GameObject* panelObj = box("panel", canvas, {100, 50}, {600, 400});
    auto* panel = panelObj->addComponent<Panel>();
    auto* group = panelObj->addComponent<CanvasGroup>();
    panelObj->get<UiRect>()->below = barBox->get<UiRect>();
    auto* label = box("label", panelObj, {10, 10}, {300, 60})->addComponent<Label>();
    label->text = "Hello";
    auto* image = box("image", panelObj, {10, 100}, {80, 80})->addComponent<Image>();
    image->icon = "Coin";
    auto* fill = box("bar", panelObj, {10, 200}, {300, 40})->addComponent<ProgressBar>();
    GameObject* row = box("row", canvas, {0, 600}, {900, 100});
    row->addComponent<FlowLayout>();
    GameObject* item = box("item", row, {0, 0}, {100, 80});
    item->addComponent<Panel>();
    box("item2", row, {0, 0}, {100, 80})->addComponent<Panel>();
    GameObject* listObj = box("list", canvas, {1000, 100}, {400, 300});
    auto* list = listObj->addComponent<ScrollList>();
    for (int i = 0; i < 6; ++i) box("entry", listObj, {0, 0}, {0, 100})->addComponent<Panel>();

    ui.checkKeptLayouts(true);
    step();
    step();
    const int64_t laid = ui.rootsLaidOut();
    step();
    EXPECT_EQ(ui.rootsLaidOut(), laid) << "nothing changed: both roots keep their layout";
    EXPECT_GT(ui.rootsKept(), 0);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a text", [&] { label->setText("Goodbye"); }},
        {"an icon", [&] { image->setIcon("Star"); }},
        {"a colour", [&] { panel->setColor({1, 0, 0, 1}); }},
        {"a fill", [&] { fill->setFill(0.5f); }},
        {"a group's alpha", [&] { group->setAlpha(0.5f); }},
        {"a rectangle's place", [&] { panelObj->get<UiRect>()->setPosition({120, 60}); }},
        {"a flowed item's size", [&] { item->get<UiRect>()->setSize({300, 80}); }},
        {"a child hidden", [&] { image->object().setActive(false); }},
        {"a child shown", [&] { image->object().setActive(true); }},
        {"an object's scale", [&] { panelObj->setLocalScale(glm::vec3(0.9f)); }},
        {"a component disabled", [&] { panel->setEnabled(false); }},
        {"a component added", [&] { label->object().addComponent<Panel>(); }},
        {"a child moved to another parent", [&] { item->setParent(panelObj, false); }},
        {"a new child", [&] { box("late", canvas, {0, 900}, {50, 50})->addComponent<Panel>(); }},
        {"a child destroyed", [&] { scene.destroy(&fill->object()); }},
        {"a scroll", [&] { list->setScroll(50); }},
        {"the rectangle it stays below moves (another root)", [&] { barBox->get<UiRect>()->setSize({0, 200}); }},
        {"the screen's size", [&] { services.input.screenSize = {1280, 720}; }},
    };
    for (const auto& c : cases) {
        const auto before = cmds;
        c.change();
        step();
        EXPECT_EQ(ui.keptLayoutMismatches(), 0) << c.what;
        bool same = before.size() == cmds.size();
        for (size_t i = 0; same && i < cmds.size(); ++i)
            same = before[i].pos == cmds[i].pos && before[i].size == cmds[i].size &&
                   before[i].color == cmds[i].color && before[i].text == cmds[i].text;
        EXPECT_FALSE(same) << c.what << " shows on screen";
    }
    EXPECT_GT(ui.subtreesReused(), 0) << "the parts a change did not touch were reused";

    // a plain field write at run time bypasses the layout: the check names it
    LogCapture cap;
    label->text = "Unseen";
    step();
    EXPECT_EQ(ui.keptLayoutMismatches(), 1);
    EXPECT_TRUE(cap.contains("differs from a fresh one"));
}

// Input lays the UI out only when something needs a hit test; otherwise a layout that has gone
// stale for a few frames is refreshed, so rectangles stay readable in a run that never draws.
TEST_F(UiTest, InputLaysOutForPressesReleasesAndTypingOrAStaleLayout) {
    auto* r = box("b", canvas, {100, 100}, {200, 100})->get<UiRect>();
    const auto layouts = [&] { return ui.rootsLaidOut() + ui.rootsKept(); };
    const auto input = [&] {
        const int64_t before = layouts();
        ui.handleInput({&scene});
        services.input.beginFrame();
        return layouts() > before;
    };
    // never drawn: the refresh alone lays it out, then again only once it is stale
    int laid = 0;
    for (int i = 0; i < 21; ++i) laid += input();
    EXPECT_EQ(laid, 3);
    EXPECT_EQ(r->rect(), glm::vec4(100, 100, 200, 100));
    // drawn every sixth frame: the refresh has nothing to do
    ui.draw({&scene}, cmds);
    laid = 0;
    for (int i = 0; i < 36; ++i) {
        laid += input();
        if (i % 6 == 5) ui.draw({&scene}, cmds);
    }
    EXPECT_EQ(laid, 0);
    struct Case {
        const char* what;
        std::function<void()> set;
        bool laysOut;
    };
    const Case cases[] = {
        {"a press", [&] { services.input.pointers.push_back({0, {10, 10}, true, true, false}); }, true},
        {"a finger held", [&] { services.input.pointers.push_back({0, {10, 10}, true, false, false}); }, false},
        {"a release", [&] { services.input.pointers.push_back({0, {10, 10}, false, false, true}); }, true},
        {"typing", [&] { services.input.typedText = "a"; }, true},
        {"a backspace", [&] { services.input.backspace = true; }, true},
    };
    for (const auto& c : cases) {
        ui.draw({&scene}, cmds);  // fresh, so only the case itself can ask for a layout
        services.input.pointers.clear();
        c.set();
        EXPECT_EQ(input(), c.laysOut) << c.what;
    }
}

// A marker over the world lies just below the screen: its tree is passed over. Then a wide
// panel of it shows that reaches up onto the screen, and it must be drawn and tapped; once
// it hides again, the marker is passed over again.
TEST_F(UiTest, AMarkerOutOfSightIsDrawnAgainWhenItsTreeGrowsIntoView) {
    GameObject* marker = box("marker", canvas, {900, 1200}, {100, 40});
    marker->get<UiRect>()->followWorld();
    box("dot", marker, {0, 0}, {100, 40})->addComponent<Image>();
    int clicks = 0;
    Button* tall = button("tall", marker, {0, -400}, {100, 440}, &clicks);
    tall->object().setActive(false);
    step();
    step();
    const int64_t passed = ui.unseenPassedOver();
    EXPECT_GT(passed, 0);
    EXPECT_TRUE(cmds.empty());

    tall->object().setActive(true);
    step();
    ASSERT_FALSE(cmds.empty()) << "the panel reaching onto the screen shows";
    tap({950, 1000});
    EXPECT_EQ(clicks, 1);

    tall->object().setActive(false);
    step();
    step();
    EXPECT_TRUE(cmds.empty());
    EXPECT_GT(ui.unseenPassedOver(), passed);
}
