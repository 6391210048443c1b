// The task list: highlighting and ticking in order, removals that keep the current entry,
// and adders that put objectives on it.
#include "tutorial/task_list.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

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
    const std::vector<bool> after[] = {{true, false}, {true, true}, {true, true}};
    for (const auto& d : after) {
        list->SwitchToNextTask();
        EXPECT_EQ(done(), d);
    }
    EXPECT_EQ(list->Tasks()[1]->TextColor(), TaskList::kHighlight);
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
