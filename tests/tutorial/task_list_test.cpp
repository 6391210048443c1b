// The task list: highlighting and ticking in order, removals that keep the current entry,
// and adders that put objectives on it.
#include "tutorial/task_list.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"

using namespace pa;

namespace {

// A list of its own (the shipped entry template), under a panel, beside the shipped scene.
struct ListTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    LogCapture cap;
    GameObject* panel = nullptr;
    TaskList* list = nullptr;

    void SetUp() override {
        engine.services().prefs = prefs.get();
        registerGameTypes(engine.types());
        ASSERT_TRUE(engine.loadAssets());
        ASSERT_TRUE(engine.loadScene("Main"));
        engine.tick(1.0f / 60);
    }
    void make(std::vector<std::string> descriptions) {
        Scene& s = *engine.activeScene();
        panel = s.createObject("Test Panel");
        GameObject* content = s.createObject("Test List", panel);
        content->setActive(false);  // fields first, then its creation
        list = content->addComponent<TaskList>();
        list->taskPrefab = engine.assets().findTemplate("UI/TaskEntry");
        list->taskDescriptions = std::move(descriptions);
        content->setActive(true);
    }
    std::vector<bool> done() const {
        std::vector<bool> d;
        for (auto& t : list->Tasks()) d.push_back(t->IsDone());
        return d;
    }
    int highlighted() const {
        for (size_t i = 0; i < list->Tasks().size(); ++i)
            if (list->Tasks()[i]->TextColor() == TaskList::kHighlight) return int(i);
        return -1;
    }
};

TEST_F(ListTest, SwitchingTicksEachEntryInTurnAndStopsPastTheLast) {
    make({"Plant wheat", "Sell it"});
    ASSERT_EQ(list->Tasks().size(), 2u);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(highlighted(), 0);
    list->SwitchToNextTask();
    EXPECT_EQ(highlighted(), 1) << "the next one to do";
    const std::vector<bool> after[] = {{true, true}, {true, true}};
    EXPECT_EQ(done(), std::vector<bool>({true, false}));
    for (const auto& d : after) {
        list->SwitchToNextTask();
        EXPECT_EQ(done(), d);
    }
    EXPECT_EQ(highlighted(), -1) << "all done: nothing left to stand out";
    EXPECT_EQ(list->CurrentTask(), 2);
}

TEST_F(ListTest, AnEmptyListHidesItsPanelUntilAnAdderShowsIt) {
    make({});
    EXPECT_FALSE(panel->activeSelf());
    GameObject* o = engine.activeScene()->createObject("Adder");
    o->setActive(false);
    auto* adder = o->addComponent<TaskAdder>();
    adder->objective = "Chop a tree";
    o->setActive(true);
    EXPECT_TRUE(panel->activeSelf());
    ASSERT_EQ(list->Tasks().size(), 1u);
    // enabled twice, it adds its objective twice; disabled without being the last, the panel stays
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(list->Tasks().size(), 2u);
    o->setActive(false);
    EXPECT_TRUE(panel->activeSelf());
    adder->isLastTask = true;
    o->setActive(true);
    o->setActive(false);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(ListTest, RemovalsKeepTheCurrentEntrySoASwitchTicksTheRightOne) {
    make({"A", "B", "C", "D"});
    list->SwitchToNextTask();
    list->SwitchToNextTask();  // C is current
    list->RemoveTaskAt(0);     // before it: C moves up, still current
    EXPECT_EQ(list->Tasks()[size_t(list->CurrentTask())]->Text(), "C");
    list->RemoveTaskAt(7);  // no such entry: a warning, nothing removed
    list->RemoveTaskAt(-1);
    EXPECT_EQ(list->Tasks().size(), 3u);
    EXPECT_GE(cap.count(LogLevel::Warning), 2);
    list->SwitchToNextTask();
    EXPECT_TRUE(list->Tasks()[1]->IsDone());
    EXPECT_FALSE(list->Tasks()[2]->IsDone());
    // a single task replaces them all and is the one to do
    list->SetSingleTask("Sell everything");
    ASSERT_EQ(list->Tasks().size(), 1u);
    EXPECT_EQ(highlighted(), 0);
    list->SwitchToNextTask();
    EXPECT_TRUE(list->Tasks()[0]->IsDone());
}

TEST(TaskAdder, WithoutATaskListItWarnsAndAddsNothing) {
    LogCapture cap;
    Engine engine{PA_CONTENT_DIR};
    auto prefs = makeMemoryPrefs();
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    ASSERT_TRUE(engine.loadAssets());
    ASSERT_TRUE(engine.loadScene("Boot"));
    ASSERT_EQ(TaskList::Instance(), nullptr);
    GameObject* o = engine.activeScene()->createObject("Adder");
    o->setActive(false);
    o->addComponent<TaskAdder>()->objective = "Nowhere to go";
    o->setActive(true);
    EXPECT_GE(cap.count(LogLevel::Warning), 1);
}

}  // namespace

namespace {

bool apartRects(const glm::vec4& b, const glm::vec4& c) {
    const float e = 0.5f;
    return b.x + b.z <= c.x + e || c.x + c.z <= b.x + e || b.y + b.w <= c.y + e || c.y + c.w <= b.y + e;
}

// The shipped scene with its own UI, one frame in.
struct TaskPanel : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    UiSystem ui{engine.services()};
    void SetUp() override {
        engine.services().prefs = prefs.get();
        registerGameTypes(engine.types());
        ASSERT_TRUE(engine.loadAssets());
        ASSERT_TRUE(engine.loadScene("Main"));
        engine.tick(1.0f / 60);
    }
};

// The shipped list's panel at the shapes a player's screen comes in: on screen, below the
// counters, clear of the buttons that show while walking.
TEST_F(TaskPanel, StaysOnScreenAndClearOfTheHudAtEveryShape) {
    Scene& s = *engine.activeScene();
    GameObject* panel = s.findByContentId("taskPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->activeInHierarchy()) << "a fresh start lists its first objectives";
    std::vector<GameObject*> others;
    for (GameObject* k : s.findByContentId("topBar")->children())
        if (k->activeSelf()) others.push_back(k);
    for (const char* id : {"actButton", "boostButton", "badgesButton", "treasureBox", "wardrobeButton"})
        if (GameObject* o = s.findByContentId(id)) others.push_back(o);
    struct Shape {
        glm::vec2 size;
        float dpi;  // a dense display scales the interface up to half again
    };
    TaskList* list = TaskList::Instance();
    ASSERT_NE(list, nullptr);
    for (bool open : {false, true}) {
        list->SetCollapsed(!open);
        for (Shape shape : {Shape{{1280, 720}, 1}, Shape{{800, 600}, 1}, Shape{{1920, 1080}, 1},
                            Shape{{720, 1280}, 1}, Shape{{1280, 720}, 1.5f}}) {
            const glm::vec2 sz = shape.size;
            auto& in = engine.services().input;
            in.screenSize = sz;
            in.uiScale = std::min(sz.x, sz.y) / 1080.0f * shape.dpi;
            std::vector<gfx::UiCmd> cmds;
            ui.draw({&engine.persistent(), &s}, cmds);
            const std::string where = " at " + std::to_string(int(sz.x)) + "x" + std::to_string(int(sz.y)) + " x" +
                                      std::to_string(shape.dpi) + (open ? " open" : " collapsed");
            const glm::vec4 r = panel->get<UiRect>()->rect();
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.z <= sz.x + 0.5f && r.y + r.w <= sz.y + 0.5f)
                << "the list leaves the screen" << where;
            for (GameObject* o : others)
                EXPECT_TRUE(apartRects(r, o->get<UiRect>()->rect()))
                    << "the list covers " << (o->contentId.empty() ? o->name : o->contentId) << where;
            // the farmer stands in the middle of the screen
            const float px = in.uiScale;
            const glm::vec4 farmer{sz.x / 2 - 50 * px, sz.y / 2 - 90 * px, 100 * px, 140 * px};
            EXPECT_TRUE(apartRects(r, farmer)) << "the list covers the farmer" << where;
            // the entries that show lie inside it; collapsed, only the one to do shows
            int shown = 0;
            for (auto& t : list->Tasks()) {
                if (!t->object().activeSelf()) continue;
                ++shown;
                const glm::vec4 e = t->object().get<UiRect>()->rect();
                EXPECT_TRUE(e.x >= r.x - 0.5f && e.x + e.z <= r.x + r.z + 0.5f && e.y >= r.y - 0.5f &&
                            e.y + e.w <= r.y + r.w + 0.5f)
                    << t->Text() << " spills out" << where;
            }
            EXPECT_EQ(shown, open ? int(list->Tasks().size()) : 1) << where;
        }
    }
}

// Collapsed, the list shows the entry to do and where it stands; a tap on the panel opens it.
TEST_F(TaskPanel, CollapsedShowsTheEntryToDoAndATapOpensTheList) {
    Scene& s = *engine.activeScene();
    TaskList* list = TaskList::Instance();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->collapsed) << "the shipped list starts small";
    ASSERT_GE(list->Tasks().size(), 2u);
    auto showing = [&] {
        std::vector<std::string> out;
        for (auto& t : list->Tasks())
            if (t->object().activeSelf()) out.push_back(t->Text());
        return out;
    };
    Label* count = s.findByContentId("taskCount")->get<Label>();
    const std::string total = std::to_string(list->Tasks().size());
    EXPECT_EQ(showing(), std::vector<std::string>{list->Tasks()[0]->Text()});
    EXPECT_EQ(count->text, "1/" + total);
    const float small = s.findByContentId("taskPanel")->get<UiRect>()->size.y;

    list->SwitchToNextTask();
    EXPECT_EQ(showing(), std::vector<std::string>{list->Tasks()[1]->Text()});
    EXPECT_EQ(count->text, "2/" + total);

    // the tap lands on the panel's toggle and opens every entry; the panel grows round them
    auto& in = engine.services().input;
    in.screenSize = {1280, 720};
    in.uiScale = 720 / 1080.0f;
    std::vector<gfx::UiCmd> cmds;
    ui.draw({&engine.persistent(), &s}, cmds);
    Button* toggle = s.findByContentId("taskToggle")->get<Button>();
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    EXPECT_FALSE(list->collapsed);
    EXPECT_EQ(showing().size(), list->Tasks().size());
    EXPECT_GT(s.findByContentId("taskPanel")->get<UiRect>()->size.y, small);
    toggle->click();
    EXPECT_EQ(showing().size(), 1u);
    EXPECT_FLOAT_EQ(s.findByContentId("taskPanel")->get<UiRect>()->size.y, small);

    // every entry done: the last stays in sight, ticked
    while (list->CurrentTask() < int32_t(list->Tasks().size())) list->SwitchToNextTask();
    EXPECT_EQ(showing(), std::vector<std::string>{list->Tasks().back()->Text()});
    EXPECT_TRUE(list->Tasks().back()->IsDone());
    EXPECT_EQ(count->text, total + "/" + total);
}

}  // namespace
