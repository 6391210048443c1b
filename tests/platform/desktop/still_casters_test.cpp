// The kept shadow map of still casters: which casters it takes, and when it must be drawn
// again so that no caster is shown where it no longer stands.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/desktop/still_casters.h"

namespace pa::desktop {
namespace {

using Plan = StillCasters::Plan;

// A small world: a few items, each a caster, standing where `at` puts them.
struct World {
    std::vector<gfx::DrawItem> items;
    glm::mat4 light{1.0f};
    StillCasters still;
    std::vector<uint8_t> held;
    bool keep = true;

    explicit World(int n) : items(size_t(n)) {
        for (int i = 0; i < n; ++i) items[size_t(i)].model = glm::translate(glm::mat4(1.0f), glm::vec3(float(i), 0, 0));
    }
    void move(int i) { items[size_t(i)].model = glm::translate(items[size_t(i)].model, glm::vec3(0, 0, 0.1f)); }
    Plan frame(std::vector<int> drop = {}) {
        std::vector<StillCasters::Caster> casters;
        for (size_t i = 0; i < items.size(); ++i)
            if (std::find(drop.begin(), drop.end(), int(i)) == drop.end())
                casters.push_back({uint32_t(i), 1, items[i].model});
        return still.plan(items, casters, light, keep, held);
    }
    // runs frames until the kept map holds every caster; the number of frames it took
    int settle() {
        for (int f = 1; f < 200; ++f)
            if (frame() == Plan::Still && std::count(held.begin(), held.end(), 0) == 0) return f;
        return -1;
    }
};

TEST(StillCasters, KeepsWhatStandsAndDrawsWhatMoves) {
    World w(3);
    // a new view draws everything; once things stood for a while they go into the kept map
    EXPECT_EQ(w.frame(), Plan::All);
    int remade = 0;
    for (int f = 0; f < 40; ++f) {
        w.move(2);  // one walks all the time
        remade += w.frame() == Plan::Remake;
    }
    EXPECT_GE(remade, 1);
    w.move(2);
    EXPECT_EQ(w.frame(), Plan::Still);
    EXPECT_EQ(w.held, (std::vector<uint8_t>{1, 1, 0}));
}

TEST(StillCasters, AHeldCasterThatMovesOrGoesMakesTheMapAgain) {
    struct Case {
        const char* what;
        bool move;  // else it leaves the casters (out of the box, hidden)
    };
    for (const Case& c : {Case{"moves", true}, Case{"goes", false}}) {
        SCOPED_TRACE(c.what);
        World w(3);
        ASSERT_GT(w.settle(), 0);
        EXPECT_EQ(w.held, (std::vector<uint8_t>{1, 1, 1}));
        std::vector<int> drop;
        if (c.move)
            w.move(1);
        else
            drop = {1};
        // never kept where it no longer stands: the map is drawn again without it
        EXPECT_EQ(w.frame(drop), Plan::Remake);
        if (c.move) {
            EXPECT_EQ(w.held, (std::vector<uint8_t>{1, 0, 1}));
        } else {
            EXPECT_EQ(w.held, (std::vector<uint8_t>{1, 1}));
        }
        EXPECT_EQ(w.frame(drop), Plan::Still);
    }
}

TEST(StillCasters, AMovingLightBoxOrAChangedListDrawsEverything) {
    World w(2);
    ASSERT_GT(w.settle(), 0);
    w.light = glm::translate(w.light, glm::vec3(0.01f, 0, 0));
    EXPECT_EQ(w.frame(), Plan::All);
    EXPECT_EQ(w.held, (std::vector<uint8_t>{0, 0}));
    // the box stays again: the kept map is made anew for it, once things stood long enough
    EXPECT_GT(w.settle(), 0);
    EXPECT_EQ(w.held, (std::vector<uint8_t>{1, 1}));
    // an item added in front shifts what the indices mean: nothing counts as still any more
    gfx::DrawItem added;
    added.model = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
    w.items.insert(w.items.begin(), added);
    EXPECT_NE(w.frame(), Plan::Still);
    EXPECT_EQ(w.held, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(StillCasters, CastersThatCameToRestJoinTheMap) {
    World w(2);
    for (int f = 0; f < 40; ++f) {
        w.move(1);
        w.frame();
    }
    EXPECT_EQ(w.held, (std::vector<uint8_t>{1, 0}));
    // now the second stands too: it joins once it stood long enough
    const int frames = w.settle();
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 2 * StillCasters::kStillFrames + 2);
}

TEST(StillCasters, SwitchedOffItDrawsEverythingEveryFrame) {
    World w(2);
    w.keep = false;
    for (int f = 0; f < 80; ++f) ASSERT_EQ(w.frame(), Plan::All);
    EXPECT_EQ(w.held, (std::vector<uint8_t>{0, 0}));
}

}  // namespace
}  // namespace pa::desktop
