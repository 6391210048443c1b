#pragma once
// The shipped main scene with Timber Isle open (paid for), loaded from a memory store that a
// test may fill further before `load()`. Errors logged while it runs are in `cap`.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace pa::test {

struct TimberIsleTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    LogCapture cap;

    TimberIsleTest() { prefs->setString("Island_2", R"({"NumOfRequiredResource":100000,"IsUnlocked":true})"); }
    bool load() {
        engine.services().prefs = prefs.get();
        registerGameTypes(engine.types());
        return engine.loadAssets() && engine.loadScene("Main");
    }
    void tick(float seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) engine.tick(1.0f / 60);
    }
};

}  // namespace pa::test
