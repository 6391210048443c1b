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

// Content beside the installed game (<prefix>/share/panda-acres/content for <prefix>/bin), or
// a content folder next to the binary; the source tree's content when run from a build.
std::string findContentDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = fs::absolute(argv0 ? argv0 : "", ec);
    const fs::path bin = exe.parent_path();
    for (const fs::path& c : {bin / ".." / "share" / "panda-acres" / "content", bin / "content"})
        if (fs::is_directory(c / "assets", ec)) return fs::weakly_canonical(c, ec).string();
    return PA_CONTENT_DIR;
}

// Work prepared when the game was built, beside the installed content or the binary.
std::string findPreparedDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = fs::absolute(argv0 ? argv0 : "", ec);
    const fs::path bin = exe.parent_path();
    for (const fs::path& c : {bin / ".." / "share" / "panda-acres" / "prepared", bin / "prepared"})
        if (fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec).string();
    return {};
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
    if (options->preparedDir.empty()) options->preparedDir = findPreparedDir(argc > 0 ? argv[0] : nullptr);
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
