/*
 * Gives a test its own folder under the system's temporary directory, to be filled with written
 * files or copies of shipped content and removed with the object. An engine is then built on that
 * folder, and registerAll adds the types before scenes that name them are loaded.
 */
#pragma once
// A throw-away content folder for tests that run the engine on a few files.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/engine.h"
#include "platform/ui.h"
#include "ads/ads_types.h"
#include "startup/startup_types.h"
#include "ui/ui_types.h"

namespace pa::test {

struct TempContent {
    std::filesystem::path dir;
    TempContent() {
        // The process id keeps parallel runs apart, and the counter separates folders within one
        // process.
        static int n = 0;
        dir = std::filesystem::temp_directory_path() /
              ("pa-ui-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(dir / "assets");
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
    }
    ~TempContent() {
        // With an error code, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& rel, const std::string& text) const { std::ofstream(dir / rel) << text; }
    void copy(const std::string& rel) const {
        std::filesystem::copy_file(std::filesystem::path(PA_CONTENT_DIR) / rel, dir / rel,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

inline void registerAll(Engine& e) {
    registerUiKitTypes(e.types());
    registerUiTypes(e.types());
    registerStartupTypes(e.types());
    registerAdsTypes(e.types());
}

}  // namespace pa::test
