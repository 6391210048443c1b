/*
 * Takes one pool through its whole cycle: the factory makes two copies, one is given back, wrong
 * returns are refused, and the returned copy goes out again before a third is made.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/object_pool.h"
#include "platform/scene.h"

using namespace pa;

TEST(ObjectPoolTest, HandsOutAndTakesBackEachCopyOnce) {
    Services services;
    Scene scene{services};
    int made = 0;
    GameObject* holder = scene.createObject("holder");
    ObjectPool pool([&] {
        ++made;
        return scene.createObject("copy");
    });
    GameObject* a = pool.Instantiate();
    GameObject* b = pool.Instantiate({1, 2, 3}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(a, b);
    EXPECT_EQ(b->position(), glm::vec3(1, 2, 3));
    a->setParent(holder);
    EXPECT_TRUE(pool.Destroy(a));
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->parent(), nullptr);

    LogCapture cap;
    EXPECT_FALSE(pool.Destroy(a));  // twice: refused, so it can never be handed out twice
    EXPECT_FALSE(pool.Destroy(holder));  // not from this pool
    EXPECT_EQ(pool.pooled(), 1u);
    EXPECT_TRUE(cap.contains("returned twice"));

    EXPECT_EQ(pool.Instantiate(), a);  // reused before cloning
    EXPECT_TRUE(a->activeSelf());
    // b is still out and a has just been taken, so the pool is empty here and the factory must run
    // a third time.
    GameObject* c = pool.Instantiate();
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(made, 3);
}
