// Renders a small test island through the desktop backend and writes a PNG:
//   pa_render_demo OUT.png [WxH] [frames]
// Prints the average frame time; used to eyeball the look and to check the frame budget.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/desktop/desktop.h"
#include "platform/log.h"
#include "platform/synth.h"

using namespace pa;

namespace {

// Splits 0xRRGGBB into channels from 0 to 1 with full opacity: 0x8BCB5C gives about 0.55, 0.80,
// 0.36.
glm::vec4 hex(uint32_t rgb) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, 1.0f};
}

// Appends to a frame that it holds by reference, so it must not outlive that frame.
struct SceneBuilder {
    gfx::Frame& f;
    // Angles are in radians. The mesh is scaled first, then tilted about z and x, then turned by
    // yaw and moved last, because the matrices apply from right to left. So a tilt follows the yaw
    // of the object it belongs to. The y part of tilt is ignored.
    void add(gfx::Mesh m, glm::vec3 pos, glm::vec3 scale, uint32_t color, float yaw = 0, bool shadow = true,
             glm::vec3 tilt = glm::vec3(0)) {
        gfx::DrawItem it;
        it.mesh = m;
        glm::mat4 t = glm::translate(glm::mat4(1), pos);
        t = glm::rotate(t, yaw, glm::vec3(0, 1, 0));
        if (tilt.x != 0) t = glm::rotate(t, tilt.x, glm::vec3(1, 0, 0));
        if (tilt.z != 0) t = glm::rotate(t, tilt.z, glm::vec3(0, 0, 1));
        it.model = glm::scale(t, scale);
        it.color = hex(color);
        it.castShadow = shadow;
        f.items.push_back(it);
    }
};

// Gives the same number from 0 to 1 for the same index on each call, so the decor stays in place
// from frame to frame. The multiplications rely on unsigned wrap-around.
float hash(int i) {
    uint32_t x = uint32_t(i) * 2654435761u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // Keeps the low 24 bits, which a float holds exactly. Dividing by the largest such value makes
    // 1 a possible result.
    return float(x & 0xffffff) / float(0xffffff);
}

// The factor k scales sizes and heights together, so a tree keeps its proportions. The sway moves
// the crown sideways by a plain distance and leaves the trunk still.
void tree(SceneBuilder& s, glm::vec3 p, float k, bool round, float sway) {
    s.add(gfx::Mesh::Cylinder, p + glm::vec3(0, 0.75f * k, 0), glm::vec3(0.42f, 1.5f, 0.42f) * k, 0x9A6A43);
    if (round) {
        s.add(gfx::Mesh::Sphere, p + glm::vec3(sway, 2.2f * k, 0), glm::vec3(2.3f, 2.1f, 2.3f) * k, 0x76B84A);
        s.add(gfx::Mesh::Sphere, p + glm::vec3(0.5f * k + sway, 2.9f * k, 0.3f * k), glm::vec3(1.4f) * k, 0x8BCB5C);
    } else {
        s.add(gfx::Mesh::Cone, p + glm::vec3(sway, 2.1f * k, 0), glm::vec3(2.2f, 1.9f, 2.2f) * k, 0x5FAE4E);
        s.add(gfx::Mesh::Cone, p + glm::vec3(sway, 3.1f * k, 0), glm::vec3(1.6f, 1.5f, 1.6f) * k, 0x6DBE55);
    }
}

// Parts are given in the panda's own space, facing +z, and at() turns each position into the
// world. The same yaw also goes to add, because at() moves a part's centre but does not turn its
// mesh.
void panda(SceneBuilder& s, glm::vec3 p, float yaw) {
    const uint32_t W = 0xF7F5EF, B = 0x2E2B2B;
    glm::mat4 base = glm::rotate(glm::translate(glm::mat4(1), p), yaw, glm::vec3(0, 1, 0));
    auto at = [&](glm::vec3 l) { return glm::vec3(base * glm::vec4(l, 1)); };
    s.add(gfx::Mesh::Capsule, at({-0.17f, 0.17f, 0}), {0.24f, 0.36f, 0.26f}, B, yaw);
    s.add(gfx::Mesh::Capsule, at({0.17f, 0.17f, 0}), {0.24f, 0.36f, 0.26f}, B, yaw);
    s.add(gfx::Mesh::Sphere, at({0, 0.55f, 0}), {0.72f, 0.7f, 0.62f}, W, yaw);
    s.add(gfx::Mesh::Capsule, at({0, 0.62f, 0}), {0.74f, 0.22f, 0.64f}, B, yaw);  // shoulder band
    // The arms mirror each other: x and the z tilt change sign, while the forward tilt of 0.5
    // stays the same.
    s.add(gfx::Mesh::Capsule, at({-0.38f, 0.52f, 0.1f}), {0.2f, 0.44f, 0.2f}, B, yaw, true, {0.5f, 0, 0.35f});
    s.add(gfx::Mesh::Capsule, at({0.38f, 0.52f, 0.1f}), {0.2f, 0.44f, 0.2f}, B, yaw, true, {0.5f, 0, -0.35f});
    s.add(gfx::Mesh::Sphere, at({0, 1.05f, 0.02f}), {0.66f, 0.58f, 0.58f}, W, yaw);
    s.add(gfx::Mesh::Sphere, at({-0.24f, 1.32f, 0}), {0.22f, 0.22f, 0.14f}, B, yaw);
    s.add(gfx::Mesh::Sphere, at({0.24f, 1.32f, 0}), {0.22f, 0.22f, 0.14f}, B, yaw);
    s.add(gfx::Mesh::Sphere, at({-0.13f, 1.07f, 0.24f}), {0.16f, 0.2f, 0.1f}, B, yaw);
    s.add(gfx::Mesh::Sphere, at({0.13f, 1.07f, 0.24f}), {0.16f, 0.2f, 0.1f}, B, yaw);
    s.add(gfx::Mesh::Sphere, at({0, 0.97f, 0.3f}), {0.08f, 0.06f, 0.06f}, B, yaw);
    // Straw hat: the farmer.
    s.add(gfx::Mesh::Cylinder, at({0, 1.34f, 0}), {0.82f, 0.04f, 0.82f}, 0xE8C77A, yaw);
    s.add(gfx::Mesh::Cone, at({0, 1.46f, 0}), {0.42f, 0.24f, 0.42f}, 0xE8C77A, yaw);
}

// Uses the same scheme as panda: at() places the parts and yaw turns them, with the front towards
// +z.
void house(SceneBuilder& s, glm::vec3 p, float yaw) {
    glm::mat4 base = glm::rotate(glm::translate(glm::mat4(1), p), yaw, glm::vec3(0, 1, 0));
    auto at = [&](glm::vec3 l) { return glm::vec3(base * glm::vec4(l, 1)); };
    s.add(gfx::Mesh::RoundedBox, at({0, 1.1f, 0}), {3.2f, 2.2f, 2.6f}, 0xF3E3C3, yaw);
    // Gable: a wall prism turned 45 degrees under two roof slabs meeting at the ridge.
    s.add(gfx::Mesh::Box, at({0, 2.15f, 0}), {3.0f, 1.75f, 1.75f}, 0xF3E3C3, yaw, true, {0.785f, 0, 0});
    // The slabs are tilted by 0.785 radians, 45 degrees, in opposite directions and moved by the
    // same distance to either side of the ridge.
    s.add(gfx::Mesh::RoundedBox, at({0, 2.95f, -0.72f}), {3.6f, 0.24f, 2.2f}, 0xE0604F, yaw, true, {-0.785f, 0, 0});
    s.add(gfx::Mesh::RoundedBox, at({0, 2.95f, 0.72f}), {3.6f, 0.24f, 2.2f}, 0xE0604F, yaw, true, {0.785f, 0, 0});
    // The door and the window are centred at z 1.3, half the wall depth of 2.6, so they stand out
    // from the front wall.
    s.add(gfx::Mesh::RoundedBox, at({0.6f, 0.7f, 1.3f}), {0.8f, 1.4f, 0.12f}, 0xC98B55, yaw);
    s.add(gfx::Mesh::RoundedBox, at({-0.8f, 1.3f, 1.3f}), {0.7f, 0.6f, 0.1f}, 0x7FC8E6, yaw);
    s.add(gfx::Mesh::RoundedBox, at({1.0f, 3.3f, -0.5f}), {0.45f, 1.1f, 0.45f}, 0xA7ADB5, yaw);
}

// Builds the whole frame from the size, the time and two environment variables, keeping nothing
// between calls. Equal input gives an equal frame. The time moves the tree crowns, the reward
// labels and the flying coins.
gfx::Frame buildFrame(glm::ivec2 size, float time) {
    gfx::Frame f;
    f.width = size.x;
    f.height = size.y;
    f.time = time;
    f.clearColor = glm::vec4(0.53f, 0.80f, 0.92f, 1);
    // Camera: 52 degrees down, a little yaw, narrow lens.
    glm::vec3 target(0.3f, 0, 1.2f);
    // The pitch is applied before the yaw, which turns about the world's vertical axis, so the
    // horizon stays level. The opposite order would roll the picture.
    glm::quat rot = glm::angleAxis(glm::radians(-20.0f), glm::vec3(0, 1, 0)) *
                    glm::angleAxis(glm::radians(-52.0f), glm::vec3(1, 0, 0));
    glm::vec3 fwd = rot * glm::vec3(0, 0, -1);
    f.camera.rotation = rot;
    // Backs away from the target along the view direction, which keeps the target in the middle of
    // the view. At 52 degrees, 27 units put the camera about 21 units up.
    f.camera.position = target - fwd * 27.0f;
    if (std::getenv("PA_DEMO_CLOSE")) {  // a work close-up: nearer and lower
        rot = glm::angleAxis(glm::radians(-20.0f), glm::vec3(0, 1, 0)) *
              glm::angleAxis(glm::radians(-35.0f), glm::vec3(1, 0, 0));
        f.camera.rotation = rot;
        // Looks from 7 units away at a point 0.6 above the panda's position.
        f.camera.position = glm::vec3(0.8f, 0.9f, 1.2f) - rot * glm::vec3(0, 0, -1) * 7.0f;
    }
    f.camera.fovYDegrees = 38;
    // Room for more than the 1500 items that the decor loop fills up to, so the list does not have
    // to grow while it is built.
    f.items.reserve(1600);
    SceneBuilder s{f};

    s.add(gfx::Mesh::Water, {0, 0, 0}, {220, 1, 220}, 0x4FC3E8, 0, false);
    s.add(gfx::Mesh::Cylinder, {0, -0.9f, 0}, {21, 1.4f, 19}, 0xF2D99B, 0, false);
    // The centre at 0.05 plus half the height of 0.5 puts the grass surface at 0.3, the y at which
    // the house, the trees and the panda are placed.
    s.add(gfx::Mesh::Cylinder, {0, 0.05f, 0}, {18.5f, 0.5f, 16.5f}, 0x8BCB5C, 0, true);
    s.add(gfx::Mesh::Cylinder, {-2.5f, 0.1f, 1.8f}, {7, 0.5f, 5}, 0x76B84A, 0.3f);
    // Sandy path to the jetty.
    s.add(gfx::Mesh::RoundedBox, {4.5f, 0.3f, 4.5f}, {1.6f, 0.1f, 5.5f}, 0xF2D99B, 0.7f);
    s.add(gfx::Mesh::RoundedBox, {8.2f, 0.05f, 7.6f}, {1.6f, 0.25f, 3.5f}, 0xC98B55, 0.7f);

    // Fields: soil plots with crops at different ripeness.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            glm::vec3 p(-4.5f + float(i) * 2.6f, 0.33f, 2.0f + float(j) * 2.6f);
            // The third column gets darker soil and, by the continue below, no crops.
            s.add(gfx::Mesh::RoundedBox, p, {2.2f, 0.3f, 2.2f}, i == 2 ? 0x8A5A3B : 0xA9744F);
            if (i == 2) continue;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    // Filled by hand because add() has no way to set the second colour or the
                    // params.
                    gfx::DrawItem it;
                    it.mesh = i == 0 ? gfx::Mesh::Cone : gfx::Mesh::Sphere;
                    // Taking 1 from the indexes centres the three by three crops on their plot,
                    // 0.6 apart.
                    glm::vec3 cp = p + glm::vec3(float(a - 1) * 0.6f, 0.4f, float(b - 1) * 0.6f);
                    it.model = glm::scale(glm::translate(glm::mat4(1), cp),
                                          i == 0 ? glm::vec3(0.32f, 0.6f, 0.32f) : glm::vec3(0.42f));
                    it.color = hex(0x8BCB5C);
                    it.color2 = hex(i == 0 ? 0xE8C15A : 0xF08A3C);
                    // The two rows show different ripeness, 1.0 in the first and 0.35 in the
                    // second.
                    it.params.z = j == 0 ? 1.0f : 0.35f;
                    f.items.push_back(it);
                }
        }

    house(s, {3.5f, 0.3f, -3.5f}, -0.25f);
    // Shared by the trees, which therefore move together: 0.05 units to either side, with a period
    // of 2 pi / 1.3, about 4.8 s.
    float sway = 0.05f * std::sin(time * 1.3f);
    tree(s, {-6.5f, 0.3f, -4.0f}, 1.15f, true, sway);
    tree(s, {-3.5f, 0.3f, -6.0f}, 1.0f, false, sway);
    tree(s, {-8.5f, 0.3f, 0.5f}, 0.9f, false, sway);
    tree(s, {7.5f, 0.3f, -1.0f}, 1.05f, true, sway);
    tree(s, {0.0f, 0.3f, -6.8f}, 0.95f, true, sway);
    // The remainders break up the regular row: k % 2 shifts alternate canes by 0.3 in z, and k % 3
    // gives heights of 2.5, 2.8 and 3.1.
    for (int k = 0; k < 5; ++k)
        s.add(gfx::Mesh::Cylinder, {-8.0f + 0.45f * float(k), 1.5f, 4.5f + 0.3f * float(k % 2)},
              {0.22f, 2.5f + 0.3f * float(k % 3), 0.22f}, 0x9BD36A);
    s.add(gfx::Mesh::Sphere, {5.5f, 0.45f, 2.0f}, {1.5f, 0.95f, 1.2f}, 0xA7ADB5, 0.4f);
    s.add(gfx::Mesh::Sphere, {6.3f, 0.35f, 2.7f}, {0.8f, 0.6f, 0.7f}, 0xB4BAC2, 1.1f);
    s.add(gfx::Mesh::Sphere, {-1.0f, 0.35f, -2.8f}, {0.9f, 0.6f, 0.8f}, 0xA7ADB5, 0.2f);
    // A boosted tool stump that glows.
    {
        gfx::DrawItem it;
        it.mesh = gfx::Mesh::Torus;
        it.model = glm::scale(glm::translate(glm::mat4(1), {1.2f, 0.45f, 5.2f}), glm::vec3(1.2f, 0.8f, 1.2f));
        it.color = hex(0xC98B55);
        it.params.x = 0.8f;
        f.items.push_back(it);
    }
    panda(s, {0.8f, 0.3f, 1.2f}, 0.5f);

    // Decor to load the renderer like a busy farm: grass tufts, flowers, pebbles.
    int k = 0;
    // Tops the scene up to exactly 1500 items however many were added above, so the load stays the
    // same when the scene is edited.
    while (f.items.size() < 1500) {
        // Each item uses three neighbouring hash indexes, for angle, radius and kind. The square
        // root spreads the items evenly over the disc; a plain radius would crowd them at the
        // centre. The factor 0.88 on z follows the oval shape of the island.
        float a = hash(k * 3) * 6.2831853f, r = std::sqrt(hash(k * 3 + 1)) * 8.6f;
        glm::vec3 p(std::cos(a) * r, 0.32f, std::sin(a) * r * 0.88f);
        float kind = hash(k * 3 + 2);
        // Shares by range: 80 percent tufts in two greens, 8 percent flowers in two colours and
        // the remaining 12 percent pebbles.
        if (kind < 0.8f)
            s.add(gfx::Mesh::Cone, p, glm::vec3(0.16f, 0.32f, 0.16f), kind < 0.4f ? 0x7CC050 : 0x6FB545, 0, false);
        else if (kind < 0.88f)
            s.add(gfx::Mesh::Sphere, p + glm::vec3(0, 0.05f, 0), glm::vec3(0.15f), kind < 0.84f ? 0xFFF6E5 : 0xF6C744, 0,
                  false);
        else
            s.add(gfx::Mesh::Sphere, p, glm::vec3(0.22f, 0.14f, 0.2f), 0xB4BAC2, a, false);
        ++k;
    }

    // UI: counters top, activity button bottom-centre, an icon tray.
    const float ui = std::clamp(float(std::min(size.x, size.y)) / 1080.0f, 0.5f, 3.0f);
    // The position is the top left corner. Lengths are multiplied by ui, the shorter window side
    // over 1080 kept between 0.5 and 3, so a 1280x720 window draws at two thirds of the size
    // given.
    auto rect = [&](glm::vec2 p, glm::vec2 sz, uint32_t col, float rad, float outline, uint32_t oc, float shadow) {
        gfx::UiCmd c;
        c.kind = gfx::UiKind::Rect;
        c.pos = p;
        c.size = sz;
        c.color = hex(col);
        c.radius = rad;
        c.outline = outline;
        c.outlineColor = hex(oc);
        c.shadow = shadow;
        f.ui.push_back(c);
    };
    // The pixel height goes into size.y and the width stays 0. The alignment decides how the text
    // lies around p.
    auto text = [&](glm::vec2 p, float px, const std::string& t, uint32_t col, float outline, gfx::TextAlign al) {
        gfx::UiCmd c;
        c.kind = gfx::UiKind::Text;
        c.pos = p;
        c.size = {0, px};
        c.text = t;
        c.color = hex(col);
        c.outline = outline;
        c.outlineColor = hex(0x4A3426);
        c.align = al;
        f.ui.push_back(c);
    };
    // The icon's name travels in the text field, and p is the top left corner of the square.
    auto icon = [&](glm::vec2 p, float sz, const std::string& name) {
        gfx::UiCmd c;
        c.kind = gfx::UiKind::Icon;
        c.pos = p;
        c.size = {sz, sz};
        c.text = name;
        f.ui.push_back(c);
    };
    float W = float(size.x), H = float(size.y);
    // Counter panels.
    const char* counters[][2] = {{"Coin", "1.2K"}, {"Log", "86"}, {"Rock/Stone", "24"}, {"Wheat", "310"}};
    float pw = 190 * ui, ph = 76 * ui, gap = 18 * ui;
    // Centres the row: four panels of 190 and three gaps of 18 make 814, so it begins 407 scaled
    // units left of the middle.
    float x0 = W * 0.5f - (4 * pw + 3 * gap) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        glm::vec2 p(x0 + float(i) * (pw + gap), 24 * ui);
        rect(p, {pw, ph}, 0xFFF6E5, 14 * ui, 4 * ui, 0xB98A5E, 6 * ui);
        icon(p + glm::vec2(10 * ui, 8 * ui), ph - 16 * ui, counters[i][0]);
        text(p + glm::vec2(pw * 0.62f, ph * 0.5f), 38 * ui, counters[i][1], 0xFFFFFF, 4 * ui, gfx::TextAlign::Center);
    }
    // Activity button.
    glm::vec2 bs(420 * ui, 110 * ui);
    glm::vec2 bp(W * 0.5f - bs.x * 0.5f, H - bs.y - 40 * ui);
    // The button is added from back to front: body, lighter strip across the top, icon, then
    // label.
    rect(bp, bs, 0x7ACB4A, 26 * ui, 5 * ui, 0x3E7A2A, 8 * ui);
    rect(bp + glm::vec2(12 * ui, 10 * ui), {bs.x - 24 * ui, bs.y * 0.36f}, 0x9BDC6E, 16 * ui, 0, 0, 0);
    icon(bp + glm::vec2(26 * ui, 18 * ui), bs.y - 36 * ui, "Sickle");
    text(bp + bs * 0.5f + glm::vec2(30 * ui, 0), 46 * ui, "Harvest", 0xFFFFFF, 4 * ui, gfx::TextAlign::Center);
    // Icon tray down the left, one of each, to check they read.
    const char* names[] = {"Coin", "Seed", "Wheat", "Carrot", "Bamboo", "Log", "Rock/Stone", "Rock/Mushroom",
                           "Wood", "Ice", "Lock", "Worker", "Arrow", "Speed", "Storage", "Close",
                           "Star", "Water", "Axe", "Pickaxe", "Hoe", "Can", "Sickle", "Mystery"};
    float is = 54 * ui;
    rect({14 * ui, 130 * ui}, {is * 2 + 30 * ui, is * 12 + 26 * ui}, 0xFFF6E5, 14 * ui, 4 * ui, 0xB98A5E, 6 * ui);
    // The 24 must match the number of names, and the tray above is sized for the same two columns
    // of twelve rows. Index 5 lands in the second column of the third row.
    for (int i = 0; i < 24; ++i) {
        glm::vec2 p(26 * ui + float(i % 2) * (is + 6 * ui), 142 * ui + float(i / 2) * is);
        icon(p, is - 6 * ui, names[i]);
    }
    // Floating reward labels over the world and a small worker card list (fills the UI budget).
    const glm::vec2 labels[] = {{0.47f, 0.47f}, {0.56f, 0.6f}, {0.4f, 0.66f}};
    for (int i = 0; i < 3; ++i) {
        // The labels sit at fractions of the window, so they keep their place at any size. They
        // bob by 10 scaled pixels, each one radian out of step with the last.
        glm::vec2 p(W * labels[i].x, H * labels[i].y - 10 * ui * std::sin(time * 3 + float(i)));
        icon(p - glm::vec2(40 * ui, 16 * ui), 32 * ui, "Coin");
        text(p + glm::vec2(12 * ui, 0), 30 * ui, "+" + std::to_string(5 * (i + 1)), 0xFFF6E5, 3 * ui,
             gfx::TextAlign::Center);
    }
    // Tool buttons either side of the activity button.
    const char* tools[] = {"Axe", "Pickaxe", "Hoe", "Can", "Seed", "Storage"};
    for (int i = 0; i < 6; ++i) {
        float side = i < 3 ? -1.0f : 1.0f;
        int j = i % 3;
        // The first three tools go to the left and the rest to the right, with j counting outwards
        // from the button. The centres lie 280, 380 and 480 scaled units from the middle.
        glm::vec2 c(W * 0.5f + side * (bs.x * 0.5f + 70 * ui + float(j) * 100 * ui), H - 95 * ui);
        gfx::UiCmd b;
        b.kind = gfx::UiKind::Circle;
        b.pos = c;
        // A circle takes its centre as pos and its radius in size.x, so the 56 wide icon is moved
        // back by 28 to sit in the middle.
        b.size = {42 * ui, 0};
        b.color = hex(i == 5 ? 0xC9CDD2 : 0xF6C744);
        b.outline = 4 * ui;
        b.outlineColor = hex(i == 5 ? 0x7D838C : 0xB5801F);
        b.shadow = 5 * ui;
        f.ui.push_back(b);
        icon(c - glm::vec2(28 * ui), 56 * ui, tools[i]);
        text(c + glm::vec2(0, 52 * ui), 20 * ui, "Lv " + std::to_string(j + 1), 0xFFF6E5, 3 * ui,
             gfx::TextAlign::Center);
    }
    // Order board with rows and progress bars, and a few flying coins: a busy HUD.
    rect({W - 250 * ui, 420 * ui}, {230 * ui, 150 * ui}, 0xFFF6E5, 14 * ui, 4 * ui, 0xB98A5E, 6 * ui);
    text({W - 135 * ui, 442 * ui}, 22 * ui, "Orders", 0x5A3E2B, 0, gfx::TextAlign::Center);
    const char* goods[] = {"Wheat", "Carrot", "Log", "Bamboo"};
    for (int i = 0; i < 4; ++i) {
        glm::vec2 p(W - 240 * ui, 462 * ui + float(i) * 26 * ui);
        icon(p, 22 * ui, goods[i]);
        text(p + glm::vec2(30 * ui, 11 * ui), 16 * ui, std::to_string(3 + i) + "/10", 0x5A3E2B, 0,
             gfx::TextAlign::Left);
        rect(p + glm::vec2(100 * ui, 5 * ui), {110 * ui, 12 * ui}, 0xE6D3B3, 6 * ui, 0, 0, 0);
        // Filled to the same share as the text beside it: the first row shows 3/10 and fills 33 of
        // the 110 units.
        rect(p + glm::vec2(100 * ui, 5 * ui), {110 * ui * float(3 + i) / 10.0f, 12 * ui}, 0x7ACB4A, 6 * ui, 0, 0, 0);
    }
    for (int i = 0; i < 30; ++i) {
        float a = float(i) * 0.7f + time;
        // Each coin circles with a radius of 30, and its centre lies 8 further right than the one
        // before. Phases 0.7 radians apart make the group look like a moving stream.
        glm::vec2 p(W * 0.5f - 400 * ui + std::cos(a) * 30 * ui + float(i) * 8 * ui, 110 * ui + float(i % 5) * 6 * ui);
        icon(p, 18 * ui, "Coin");
    }
    for (int i = 0; i < 4; ++i) {
        glm::vec2 p(W - 250 * ui, 130 * ui + float(i) * 70 * ui);
        rect(p, {230 * ui, 60 * ui}, 0xFFF6E5, 12 * ui, 3 * ui, 0xB98A5E, 5 * ui);
        icon(p + glm::vec2(8 * ui, 6 * ui), 48 * ui, "Worker");
        text(p + glm::vec2(66 * ui, 30 * ui), 24 * ui, "Lv " + std::to_string(i + 2), 0x5A3E2B, 0, gfx::TextAlign::Left);
        rect(p + glm::vec2(140 * ui, 22 * ui), {76 * ui, 16 * ui}, 0xE6D3B3, 8 * ui, 0, 0, 0);
        // The four cards show bars filled to 30, 50, 70 and 90 percent.
        rect(p + glm::vec2(140 * ui, 22 * ui), {76 * ui * (0.3f + 0.2f * float(i)), 16 * ui}, 0xF6C744, 8 * ui, 0, 0,
             0);
    }
    // PA_DEMO_ICON=Name draws one icon large, to check its shape.
    if (const char* big = std::getenv("PA_DEMO_ICON")) {
        // Plain pixels without the ui factor, so the icon is 480 pixels wide at any window size.
        // It is added last, after the rest of the HUD.
        rect({W * 0.5f - 260, H * 0.5f - 260}, {520, 520}, 0xFFF6E5, 24, 5, 0xB98A5E, 10);
        icon({W * 0.5f - 240, H * 0.5f - 240}, 480, big);
    }
    return f;
}

}  // namespace

// Returns 2 for a size that does not parse and 1 if the window cannot be opened or the picture
// cannot be saved. Frames are built and drawn one by one, and the picture is saved after the last.
int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "render_demo.png";
    int w = 1280, h = 720, frames = 60;
    // Without a size argument the defaults stay. With one, both numbers must be read, so a lone
    // 1280 is refused.
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &w, &h) != 2) {
        std::fprintf(stderr, "size must look like 1280x720\n");
        return 2;
    }
    // Text that is not a number reads as 0 and is raised to 1, so the loop has at least one frame
    // to draw.
    if (argc > 3) frames = std::max(1, std::atoi(argv[3]));
    desktop::WindowOptions opt;
    opt.width = w;
    opt.height = h;
    opt.hidden = std::getenv("PA_DEMO_VISIBLE") == nullptr;
    // With vsync on, the times would include the wait for the display and hide the real cost of a
    // frame.
    opt.vsync = false;
    auto win = desktop::DesktopWindow::open(opt);
    if (!win) return 1;
    IconSet icons;
    icons.loadFile(std::string(PA_CONTENT_DIR) + "/ui/icons.json");
    win->setIcons(std::move(icons));
    auto audio = win->openAudio();
    for (auto& clip : synthesizeSoundFile(std::string(PA_CONTENT_DIR) + "/audio/sounds.json")) audio->addClip(clip);
    // One clip loops and the other plays once, so the report at the end shows both kinds of
    // playback.
    VoiceId ambient = audio->play("ambient", 0.5f, true);
    VoiceId coin = audio->play("coin", 0.8f, false);

    InputState input;
    double total = 0, cpu = 0;
    int timed = 0;
    // Processor time of the whole process in milliseconds, user and system together. It adds up
    // all threads, so the figure for a frame can exceed the time on the clock.
    auto cpuMs = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
    };
    // Lives outside the loop because the report below reads the item counts of the last frame.
    gfx::Frame frame;
    for (int i = 0; i < frames; ++i) {
        auto ev = win->poll(input);
        if (ev.quit) break;
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpuMs();
        // The time comes from the frame number, 1/30 s each, and not from the clock. A run with
        // the same size and frame count therefore ends on the same picture on a slow or a fast
        // machine.
        frame = buildFrame(win->drawableSize(), float(i) / 30.0f);
        win->render(frame);
        // Waits until the GPU has finished, since otherwise the time would cover little more than
        // handing over the commands.
        glFinish();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // A run of a single frame is timed all the same, because it would otherwise have nothing
        // to average.
        if (i > 0 || frames == 1) {  // the first frame pays for shader and glyph set-up
            total += ms;
            cpu += cpuMs() - c0;
            ++timed;
        }
    }
    // Closing the window early can leave no timed frame, and the checks on timed then print 0
    // instead of dividing by zero.
    std::printf("frames %d, items %zu, ui %zu, average %.2f ms/frame (CPU, all threads: %.1f ms/frame)\n", timed,
                frame.items.size(), frame.ui.size(), timed ? total / timed : 0.0, timed ? cpu / timed : 0.0);
    if (GLenum err = glGetError(); err != GL_NO_ERROR) std::printf("GL error 0x%x\n", err);
    std::printf("audio: ambient %s, coin %s\n", audio->isPlaying(ambient) ? "looping" : "stopped",
                audio->isPlaying(coin) ? "still playing" : "finished");
    audio->stop(ambient);
    if (!win->saveScreenshot(out)) return 1;
    std::printf("wrote %s\n", out.c_str());
    return 0;
}
