// Icons as data: parsing, the layout a backend draws, and broken entries.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fields.h"
#include "platform/icons.h"
#include "platform/log.h"

namespace pa {
namespace {

IconSet parse(const char* text) {
    IconSet set;
    set.parse(pa::parseJson(text), "test.json");
    return set;
}

TEST(Icons, GroupOutlinesComeFirstThenFillsThenLoosePartsInPixels) {
    IconSet set = parse(R"({"icons": {"Thing": [
        {"outline": "#000000", "parts": [
            {"shape": "rect", "at": [0, 0], "size": [1, 0.5], "corner": 0.1, "color": "#FF0000"},
            {"shape": "circle", "at": [0.5, 0], "size": [0.4, 0.4], "rot": 0.3, "color": "#00FF00"}]},
        {"shape": "ring", "at": [0, -0.5], "r": 0.2, "width": 0.1, "color": "#0000FF"},
        {"shape": "circle", "at": [0, 0.5], "r": 0.3, "color": "#FFFFFF", "alpha": 0.5, "edge": "#808080"}]}})");
    const Icon* icon = set.find("Thing");
    ASSERT_TRUE(icon);
    std::vector<IconShape> out;
    // a 100 px square around (200, 100): one grid unit is 50 px, the stroke 5.5 px
    layoutIcon(*icon, {200, 100}, 100, glm::vec4(1, 1, 1, 0.5f), out);
    ASSERT_EQ(out.size(), 6u);
    const float ow = 5.5f;
    // outlines: the rect grows by the stroke on every side, the circle grows by it
    EXPECT_EQ(out[0].kind, IconShapeKind::RoundRect);
    EXPECT_EQ(out[0].half, glm::vec2(25 + ow, 12.5f + ow));
    EXPECT_FLOAT_EQ(out[0].radius, 5 + ow);
    EXPECT_EQ(out[0].color, glm::vec4(0, 0, 0, 0.5f));
    EXPECT_EQ(out[1].kind, IconShapeKind::Circle);
    EXPECT_EQ(out[1].centre, glm::vec2(225, 100));
    EXPECT_FLOAT_EQ(out[1].radius, ow);
    EXPECT_FLOAT_EQ(out[1].rot, 0.3f);
    // fills in the tint
    EXPECT_EQ(out[2].half, glm::vec2(25, 12.5f));
    EXPECT_EQ(out[2].color, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(out[3].half, glm::vec2(10));
    // a ring is only its band; an edged circle gets the stroke as its outline
    EXPECT_EQ(out[4].centre, glm::vec2(200, 75));
    EXPECT_EQ(out[4].color, glm::vec4(0));
    EXPECT_FLOAT_EQ(out[4].outline, 5);
    EXPECT_EQ(out[4].outlineColor, glm::vec4(0, 0, 1, 0.5f));
    EXPECT_EQ(out[5].color.a, 0.25f);
    EXPECT_FLOAT_EQ(out[5].outline, ow);
    EXPECT_NEAR(out[5].outlineColor.r, 128 / 255.0f, 1e-6f);
}

TEST(Icons, ABrokenIconIsLoggedAndLeftOutTheOthersLoad) {
    const char* bad[] = {
        R"({"shape": "hexagon", "at": [0, 0], "r": 1, "color": "#FFFFFF"})",
        R"({"shape": "rect", "at": [0], "size": [1, 1], "color": "#FFFFFF"})",
        R"({"shape": "rect", "at": [0, 0], "color": "#FFFFFF"})",
        R"({"shape": "rect", "at": [0, 0], "size": [1, 1], "color": "red"})",
        R"({"shape": "rect", "at": [0, 0], "size": [1, 1], "color": "#FFFFFF", "rot": "left"})",
        R"({"parts": [{"shape": "circle", "at": [0, 0], "r": 1, "color": "#FFFFFF"}]})",
        R"(42)",
    };
    for (const char* part : bad) {
        SCOPED_TRACE(part);
        LogCapture log;
        IconSet set = parse((std::string(R"({"icons": {"Fine": [{"shape": "star", "at": [0, 0], "r": 1, "color": "#FFFFFF"}],
                                                      "Broken": [)") + part + "]}}").c_str());
        EXPECT_TRUE(set.find("Fine"));
        EXPECT_FALSE(set.find("Broken"));
        EXPECT_TRUE(log.contains("test.json icon \"Broken\""));
    }
    LogCapture log;
    IconSet none;
    EXPECT_FALSE(none.parse(Json::array(), "list.json"));
    EXPECT_FALSE(none.loadFile("/nonexistent/icons.json"));
    EXPECT_TRUE(log.contains("/nonexistent/icons.json"));
    EXPECT_EQ(none.size(), 0u);
    // what a backend draws for an unknown name: a tile filling the square
    std::vector<IconShape> out;
    layoutIcon(IconSet::fallbackTile(), {50, 50}, 100, glm::vec4(1), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].half, glm::vec2(45));
}

}  // namespace
}  // namespace pa
