// Markers over the world sit where the renderer draws their object: the frame's camera,
// projected with the renderer's own maths, puts the anchor under the marker. Headless runs
// aim the same view, so flights and markers behave the same with and without a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "activities/activity.h"
#include "activities/resource_indicator.h"
#include "game/game.h"
#include "platform/view.h"
#include "support/temp_dir.h"
#include "ui/screen_projector.h"


namespace pa {
namespace {

glm::vec2 drawnAt(const gfx::Frame& f, glm::vec3 world) {
    glm::vec4 c = cameraViewProjection(f.camera, float(f.width) / float(f.height)) * glm::vec4(world, 1);
    glm::vec2 ndc = glm::vec2(c) / c.w;
    return {(ndc.x * 0.5f + 0.5f) * float(f.width), (0.5f - ndc.y * 0.5f) * float(f.height)};
}

TEST(LiveViewInPlay, MarkersStandOverTheirAreaWhereTheFrameDrawsIt) {
    pa::test::TempDir dir("pa-view");
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = "Main";
    o.dataDir = dir.str();
    o.autosaveSeconds = 0;
    {
        Game game(o);
        ASSERT_TRUE(game.start());
        Services& s = game.services();
        s.input.screenSize = {1280, 720};
        for (int i = 0; i < 60 * 20; ++i) game.frame(1.0f / 60);
        EXPECT_TRUE(s.view.aimed()) << "headless play aims the live view too";

        // the markers hide while the farmer works in an area: play on until some show
        int checked = 0;
        for (int tries = 0; tries < 80 && checked == 0; ++tries) {
            if (tries > 0)
                for (int i = 0; i < 30; ++i) game.frame(1.0f / 60);
            gfx::Frame frame;
            frame.width = 1280;
            frame.height = 720;
            game.buildFrame(frame, 1.0f / 60);
            for (ResourceIndicator* m : game.engine().activeScene()->findComponents<ResourceIndicator>()) {
                ActivityArea* area = m->_area.get();
                UiRect* r = m->object().get<UiRect>();
                if (!area || !r || !m->object().activeInHierarchy()) continue;
                const glm::vec3 anchor = area->object().position() + m->worldOffset;
                const glm::vec2 expected = drawnAt(frame, anchor);
                if (expected.x < 0 || expected.y < 0 || expected.x > 1280 || expected.y > 720) continue;
                // the marker's pivot, from where placeUiAtPixel put it
                glm::vec2 origin{0};
                float scale = r->pixelScale() > 0 ? r->pixelScale() : 1.0f;
                if (GameObject* p = m->object().parent())
                    if (UiRect* pr = p->get<UiRect>()) {
                        origin = {pr->rect().x, pr->rect().y};
                        if (pr->pixelScale() > 0) scale = pr->pixelScale();
                    }
                const glm::vec2 at = origin + r->position * scale;
                // placed by the frame's own layout, with the frame's camera: not a frame behind it
                EXPECT_LT(glm::distance(at, expected), 0.5f) << m->object().name;
                // and the old stand-in camera would have put it somewhere else
                LiveView unaimed;
                EXPECT_GT(glm::distance(unaimed.worldToScreen(anchor), expected), 40.0f);
                ++checked;
            }
        }
        EXPECT_GT(checked, 0) << "no marker on screen to check";
        game.quit();
    }
}

}  // namespace
}  // namespace pa
