/*
 * Checks the text form of scores, the evaluation of animation curves and the routines that play a
 * curve over time. The DoAnimation tests share a fixture: a host component runs the routines,
 * run() moves the clock and ticks the scene, and the callbacks collect the values that arrive.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "core/catalogues.h"
#include "platform/scene.h"

using namespace pa;

namespace {

TEST(ToScore, FormatsWithOneDecimalAndSuffix) {
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale must not leak in
    // The unit is chosen before rounding: 999999 is still in the thousands, 999.999 rounds to
    // 1000.0, and the text keeps its K. Negative numbers are written in full with no suffix.
    const std::pair<int32_t, const char*> cases[] = {
        {999, "999"},          {1000, "1.0K"},     {1500, "1.5K"},       {999999, "1000.0K"},
        {1000000, "1.0M"},     {2147483647, "2.1B"}, {-5, "-5"},          {0, "0"},
        {1250, "1.3K"},        // exact tie: away from zero
        {1050, "1.0K"},        // 1.05 as a float lies below the tie
        {999999999, "1000.0M"}, {1000000000, "1.0B"}, {-2147483647 - 1, "-2147483648"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(Extentions::ToScore(value), text) << value;
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(AnimationCurveEval, LinearSmoothAndEnds) {
    AnimationCurve lin = AnimationCurve::Linear01();
    EXPECT_FLOAT_EQ(lin.Evaluate(0.25f), 0.25f);
    // Inputs outside the keys take the value of the nearest end key.
    EXPECT_FLOAT_EQ(lin.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(lin.Evaluate(2.0f), 1.0f);
    AnimationCurve smooth{{{0, 0}, {1, 1}}, CurveMode::Smooth};
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);
    EXPECT_LT(smooth.Evaluate(0.1f), 0.1f);  // eases in
    AnimationCurve over{{{0, 0}, {0.7f, 1.2f}, {1, 1}}, CurveMode::Smooth};
    EXPECT_FLOAT_EQ(over.Evaluate(0.7f), 1.2f);  // overshoot is kept
    EXPECT_FLOAT_EQ(AnimationCurve{}.Evaluate(0.5f), 0.0f);
}

struct Host : Component {};

struct DoAnimationTest : ::testing::Test {
    Services services;
    Scene scene{services};
    AnimationCurveSO curve;
    Host* host = nullptr;
    void SetUp() override {
        curve.services = &services;
        curve.animationCurve = AnimationCurve::Linear01();
        host = scene.createObject("host")->addComponent<Host>();
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // A step of 0.125 is exact in binary and four of them make the 0.5 s used below, so
            // the expected floats can be compared without a tolerance.
            services.clock.advance(0.125f);
            scene.tick();
        }
    }
};

TEST_F(DoAnimationTest, NumberStopsBelowTargetVectorEndsOnTarget) {
    std::vector<float> f;
    std::vector<float> vx;
    host->startRoutine(curve.DoAnimation([&f](float v) { f.push_back(v); }, 0.0f, 10.0f, 0.5f));
    host->startRoutine(curve.DoAnimation([&vx](glm::vec3 v) { vx.push_back(v.x); }, glm::vec3(0), glm::vec3(10), 0.5f));
    EXPECT_EQ(f, (std::vector<float>{0.0f}));  // the first value at once
    // Twice the frames needed, so a value sent after the end would show up.
    run(8);
    // Frame 4 reaches the full time. The number form stops there without sending 10, while the
    // vector form sends it.
    EXPECT_EQ(f, (std::vector<float>{0, 2.5f, 5, 7.5f}));
    EXPECT_EQ(vx, (std::vector<float>{0, 2.5f, 5, 7.5f, 10}));
}

TEST_F(DoAnimationTest, ZeroTimeCallsOnlyTheVectorForm) {
    int numberCalls = 0, rotationCalls = 0;
    std::vector<glm::vec3> vec;
    host->startRoutine(curve.DoAnimation([&numberCalls](float) { ++numberCalls; }, 0.0f, 1.0f, 0.0f));
    host->startRoutine(curve.DoAnimation([&rotationCalls](glm::quat) { ++rotationCalls; }, glm::quat(1, 0, 0, 0),
                                         glm::quat(0, 1, 0, 0), -1.0f));
    host->startRoutine(curve.DoAnimation([&vec](glm::vec3 v) { vec.push_back(v); }, glm::vec3(1), glm::vec3(2), 0.0f));
    run(2);
    EXPECT_EQ(numberCalls, 0);
    EXPECT_EQ(rotationCalls, 0);
    EXPECT_EQ(vec, (std::vector<glm::vec3>{glm::vec3(2)}));
}

TEST_F(DoAnimationTest, RotationBetweenOppositeSignsStaysFinite) {
    std::vector<glm::quat> q;
    glm::quat from(1, 0, 0, 0);
    // The two ends have a dot product of -1. A plain slerp would divide by the sine of a half
    // turn, which is zero.
    host->startRoutine(curve.DoAnimation([&q](glm::quat v) { q.push_back(v); }, from, -from, 0.5f));
    run(6);
    // Values at 0, 0.125, 0.25 and 0.375 s; like the number form, this one sends nothing at the
    // end.
    ASSERT_EQ(q.size(), 4u);
    for (auto& r : q) {
        EXPECT_FALSE(std::isnan(r.w));
        EXPECT_NEAR(glm::length(r), 1.0f, 1e-5f);
    }
}

}  // namespace
