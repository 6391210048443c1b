// Any document given to the content loader is either loaded or rejected with log lines;
// it never crashes, hangs or leaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "game/game.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (pa::Log::setQuiet(true), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto doc = pa::parseJson(text, false);
    if (doc.is_discarded()) return 0;
    pa::Engine engine("/nonexistent");
    auto prefs = pa::makeMemoryPrefs();
    engine.services().prefs = prefs.get();
    pa::registerGameTypes(engine.types());
    engine.loader().loadTemplatesDocument(doc, "fuzz-templates.json");
    engine.loader().loadAssetsDocument(doc, "fuzz-assets.json");
    engine.loader().enableAssets();
    pa::Scene scene(engine.services(), "fuzz");
    engine.loader().loadSceneDocument(doc, "fuzz-scene.json", scene);
    for (int i = 0; i < 3; ++i) {
        engine.services().clock.advance(1.0f / 60);
        scene.tick();
    }
    scene.unloadAll();
    return 0;
}
