// panda-acres: the game. With a display it opens the window; without one (or with
// --headless) it runs the headless game.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "game/game.h"
#include "game/save_transfer.h"
#include "platform/log.h"
#include "platform/start_stamp.h"

namespace pa {
int runDesktop(const GameOptions& options);  // app/desktop_main.cpp
bool desktopAvailable();
}  // namespace pa

namespace {

// A folder of the game's beside the installed game (<prefix>/share/panda-acres/NAME for
// <prefix>/bin) or next to the binary; empty when neither holds one. `probe` names what a
// found folder must hold (empty: the folder itself).
std::string findBesideBinary(const char* argv0, const char* name, const char* probe) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = fs::absolute(argv0 ? argv0 : "", ec);
    const fs::path bin = exe.parent_path();
    for (const fs::path& c : {bin / ".." / "share" / "panda-acres" / name, bin / name})
        if (fs::is_directory(c / probe, ec)) return fs::weakly_canonical(c, ec).string();
    return {};
}

// The installed content, or the source tree's when run from a build.
std::string findContentDir(const char* argv0) {
    std::string dir = findBesideBinary(argv0, "content", "assets");
    return dir.empty() ? PA_CONTENT_DIR : dir;
}

}  // namespace

int main(int argc, char** argv) {
    pa::startStamp("main");
    std::string error;
    auto options = pa::parseOptions(argc, argv, &error);
    if (!options) {
        if (!error.empty()) std::cerr << "panda-acres: " << error << "\n";
        std::cerr << pa::usageText();
        return error.empty() ? 0 : 64;
    }
    if (options->quiet) pa::Log::setPrintLevel(pa::LogLevel::Warning);
    if (options->contentDir.empty()) options->contentDir = findContentDir(argc > 0 ? argv[0] : nullptr);
    if (!options->prepareInto.empty()) return pa::prepareKept(*options);
    if (options->preparedDir.empty()) options->preparedDir = findBesideBinary(argc > 0 ? argv[0] : nullptr, "prepared", "");
    if (options->dumpPrefs) return pa::dumpPrefs(*options);
    if (!options->exportSave.empty()) return pa::exportSave(*options, options->exportSave);
    if (!options->importSave.empty()) return pa::importSave(*options, options->importSave);
    bool wantWindow = !options->headless && pa::desktopAvailable();
    if (!wantWindow) {
        options->headless = true;
        if (!options->screenshot.empty()) {
            std::cerr << "panda-acres: --screenshot needs a display (try xvfb-run -a)\n";
            return 69;
        }
        return pa::runHeadless(*options);
    }
    return pa::runDesktop(*options);
}
