/*
 * Runs the flights of stack slots in a bare scene, with a clock moved by hand so that delays and
 * positions can be checked to the frame. Pushing or popping a slot only picks it; EnableItem or
 * DisableItem then starts the flight, and later frames carry it between the slot and a shared
 * place. The mixed pile works differently: a change in its storage creates or pulls a visual under
 * a slot, and it is the visual that flies. Forty frames, about 0.67 s, are enough to outlast a
 * half-second flight.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "stacks/item_stack.h"
#include "stacks/resource_stack.h"
#include "stacks/resources_storage.h"
#include "stacks/stack_item_animations.h"

using namespace pa;

namespace {

// A mixed-pile slot whose visual is a child named after its resource, as the templates make.
struct VisualItem : GameStackItem<std::string> {
    // The old visual is unparented before it is destroyed, so the slot's first child is the new
    // one at once, even while the old object is still waiting to go. The name always starts with
    // "visual", which the mixed pile test relies on to count leftovers.
    void SetResource(const std::string& r) override {
        resource = r;
        if (!object().children().empty()) {
            GameObject* old = object().children().front();
            old->setParent(nullptr, true);
            scene().destroy(old);
        }
        scene().createObject("visual " + r, &object());
    }
};

struct StackFlightsTest : ::testing::Test {
    Services services;
    Scene scene{services};
    Vector3Variable place;
    AnimationCurveSO linear, arc;

    void SetUp() override {
        // The linear curve gives plain progress along the path, while the arc rises from 0 to 1 at
        // half time and falls back to 0. Height is therefore added in full at the middle and not
        // at all at either end.
        linear.animationCurve = AnimationCurve::Linear01();
        arc.animationCurve = {{{0, 0}, {0.5f, 1}, {1, 0}}, CurveMode::Linear};
        place.Value = {10, 0, 0};
    }
    void frame(float dt = 1.0f / 60) {
        // The clock moves first, so the components see the new time in the same frame.
        services.clock.advance(dt);
        scene.tick();
    }
    // The player's pile: n slots 0.2 apart upwards, each with both flights.
    GameObject* playerPile(int n) {
        GameObject* o = scene.createObject("pile");
        o->setPosition({0, 1, 0});
        for (int i = 0; i < n; ++i) {
            GameObject* s = scene.createObject("slot" + std::to_string(i), o);
            s->setLocalPosition({0, 0.2f * float(i), 0});
            s->addComponent<StackItem>();
            auto* in = s->addComponent<AnimatedEnterStackItem>();
            auto* out = s->addComponent<AnimatedExitStackItem>();
            in->_soVector3 = out->_soVector3 = &place;
            in->animationCurveSO = out->animationCurveSO = &linear;
            in->heightAnimationCurveSO = out->heightAnimationCurveSO = &arc;
        }
        // The stack is added last, when all its slots already stand under the pile.
        o->addComponent<ItemStack>();
        return o;
    }
};

}  // namespace

TEST_F(StackFlightsTest, ItemsLeavingTogetherGoTopFirstEachATenthLaterAtMostHalfASecond) {
    // Three items stay below the cap, with delays of 0.2, 0.1 and 0 s from the bottom up. Seven
    // reach it: the bottom slot would wait 0.6 s but leaves at 0.5 s, together with the one above
    // it.
    for (int n : {3, 7}) {
        SCOPED_TRACE(n);
        GameObject* o = playerPile(n);
        auto* pile = o->get<ItemStack>();
        for (int i = 0; i < n; ++i) pile->Push()->EnableItem();
        for (int i = 0; i < 40; ++i) frame();  // the enter flights have landed
        std::vector<glm::vec3> rest;
        for (auto* c : o->children()) rest.push_back(c->position());
        // All the pops happen with no frame between them, so the items count as leaving together.
        for (int i = 0; i < n; ++i) pile->Pop()->DisableItem();
        std::map<int, float> left, hidden;
        // Each map keeps the first time its event was seen. The time is noted before it is stepped
        // on, so it runs one frame behind the clock; the tolerance of one and a half frames allows
        // for that. The latest slot is done after 0.5 + 0.5 = 1 s, inside the 1.2 s watched.
        for (float t = 0; t < 1.2f; t += 1.0f / 60) {
            frame();
            for (int i = 0; i < n; ++i) {
                GameObject* s = o->children()[size_t(i)];
                if (!left.count(i) && glm::length(s->position() - rest[size_t(i)]) > 1e-3f) left[i] = t;
                if (!hidden.count(i) && !s->activeSelf()) hidden[i] = t;
            }
        }
        for (int i = 0; i < n; ++i) {
            const float delay = std::min(float(n - 1 - i) * 0.1f, 0.5f);
            ASSERT_TRUE(left.count(i) && hidden.count(i)) << "slot " << i;
            EXPECT_NEAR(left[i], delay, 1.5f / 60) << "slot " << i;
            EXPECT_NEAR(hidden[i], delay + kStackFlightSeconds, 1.5f / 60) << "slot " << i;
            EXPECT_EQ(o->children()[size_t(i)]->localPosition(), glm::vec3(0, 0.2f * float(i), 0)) << "put back";
        }
        scene.destroy(o);
        frame();
    }
}

TEST_F(StackFlightsTest, AnEnteringItemStartsAtThePlaceHalfTurnedAndEndsInItsSlot) {
    GameObject* o = playerPile(2);
    GameObject* slot = o->children()[0];
    const glm::quat rest = slot->localRotation();
    o->get<ItemStack>()->Push()->EnableItem();
    // No frame has run yet: EnableItem itself must show the slot and move it to the place, or it
    // would flash at its resting spot first.
    EXPECT_TRUE(slot->activeSelf());
    EXPECT_NEAR(glm::length(slot->position() - place.Value), 0, 1e-4f) << "it comes from the place of the work";
    // This is the turn that leads from the resting rotation to the present one, so its angle reads
    // 180 at the start and 0 after landing, whatever the resting rotation is.
    const glm::quat turned = slot->localRotation() * glm::inverse(rest);
    EXPECT_NEAR(glm::degrees(glm::angle(turned)), 180.0f, 0.1f);
    EXPECT_NEAR(std::abs((glm::inverse(rest) * slot->localRotation() * glm::vec3(1, 0, 0)).x), 1.0f, 1e-3f)
        << "about the vertical axis";
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(slot->localPosition(), glm::vec3(0));
    EXPECT_NEAR(glm::degrees(glm::angle(slot->localRotation() * glm::inverse(rest))), 0.0f, 0.1f);
}

TEST_F(StackFlightsTest, ALeavingItemArcsFourUnitsAboveTheStraightLineAtHalfTime) {
    GameObject* o = playerPile(1);
    GameObject* slot = o->children()[0];
    o->get<ItemStack>()->Push()->EnableItem();
    for (int i = 0; i < 40; ++i) frame();
    const glm::vec3 from = slot->position();
    o->get<ItemStack>()->Pop()->DisableItem();
    for (int i = 0; i < 15; ++i) frame();  // a quarter second: half the flight
    // From (0, 1, 0) to (10, 0, 0) the straight middle is (5, 0.5, 0), so with four units of arc
    // the slot should be at height 4.5. One frame covers a third of a unit in x, so the 0.05
    // tolerance also pins the timing.
    const glm::vec3 straight = from + (place.Value - from) * 0.5f;
    EXPECT_NEAR(slot->position().y - straight.y, AnimatedExitStackItem::kArcHeight, 0.05f);
    EXPECT_NEAR(slot->position().x, straight.x, 0.05f);
}

// A count that drops and rises again while the item is still flying out: the slot is
// counted, so it must stay shown and come to rest in its place.
TEST_F(StackFlightsTest, ASlotPushedAgainDuringItsExitFlightStaysShownInItsPlace) {
    GameObject* o = playerPile(3);
    auto* pile = o->get<ItemStack>();
    for (int i = 0; i < 3; ++i) pile->Push()->EnableItem();
    for (int i = 0; i < 40; ++i) frame();
    GameObject* top = o->children()[2];
    pile->Pop()->DisableItem();
    // Twelve frames are 0.2 s, so the exit is still under way when the same top slot is pushed
    // again. The 90 frames after that run well past the moment the first exit would have hidden
    // it.
    for (int i = 0; i < 12; ++i) frame();
    pile->Push()->EnableItem();
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_EQ(pile->ItemsCount, 3);
    EXPECT_TRUE(top->activeSelf()) << "a stale exit hid a counted item";
    EXPECT_EQ(top->localPosition(), glm::vec3(0, 0.4f, 0));
}

TEST_F(StackFlightsTest, MixedPileVisualsFlyFromTheTargetAndEachPulledOneFliesBackAndGoes) {
    // The pile is a child of the object that holds the storage; nothing else in this setup ties
    // the two together.
    GameObject* machine = scene.createObject("machine");
    auto* storage = machine->addComponent<ResourcesStorage>();
    GameObject* o = scene.createObject("pile", machine);
    o->setPosition({0, 1, 0});
    for (int i = 0; i < 4; ++i) {
        GameObject* s = scene.createObject("slot", o);
        s->setLocalPosition({0, 0.3f * float(i), 0});
        s->addComponent<StackItem>();
        s->addComponent<VisualItem>();
        auto* base = s->addComponent<ResourceStackAnimationBase>();
        base->animationCurveSO = &linear;
        base->heightAnimationCurveSO = &linear;
        s->addComponent<ResourceStackItemAnimation>();
        s->addComponent<ResourceStackItemAnimationExit>();
    }
    o->addComponent<ItemStack>();
    o->addComponent<ResourceStack>();
    auto* mgr = o->addComponent<ResourceStackManager>();
    mgr->targetPosition = {6, 0, 0};
    frame();

    storage->AddResource("Wood", 2);
    GameObject* first = o->children()[0]->children().front();
    EXPECT_NEAR(glm::length(first->position() - mgr->targetPosition), 0, 1e-4f) << "it starts at the target";
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(first->localPosition(), glm::vec3(0));
    // Both visuals are picked up before the pull, because afterwards they no longer hang under
    // their slots.
    GameObject* second = o->children()[1]->children().front();

    // two pulls in one update: each flies its own visual away, and both are gone after
    storage->AddResource("Wood", -2);
    // These references turn empty when their objects are destroyed, so they can be tested later,
    // when the plain pointers may no longer be used.
    Ref<GameObject> a(first), b(second);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->parent(), nullptr);
    for (int i = 0; i < 15; ++i) frame();
    ASSERT_TRUE(a && b);
    EXPECT_GT(a->position().x, 0.5f) << "on its way to the target";
    EXPECT_GT(b->position().x, 0.5f);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(a) << "destroyed at the target";
    EXPECT_FALSE(b);
    // The whole scene is searched, not just the two visuals, so one created while the pile was
    // being rearranged would be found too.
    size_t visuals = 0;
    for (auto& obj : scene.objects()) visuals += obj->name.rfind("visual", 0) == 0 && !obj->destroyPending();
    EXPECT_EQ(visuals, 0u) << "no visual is left behind";

    // a pile nobody has pointed anywhere yet keeps its items at itself
    GameObject* other = scene.createObject("other", machine);
    // The position is set before the manager is added, since the manager takes its default target
    // from it right then.
    other->setPosition({-3, 2, 0});
    EXPECT_EQ(other->addComponent<ResourceStackManager>()->targetPosition, glm::vec3(-3, 2, 0));
}
