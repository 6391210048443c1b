// The real window under Xvfb: a screenshot of the island in play is not blank and shows
// the world (grass, water) and the UI (cream panels). Skipped where Xvfb or the desktop
// backend is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {
bool haveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1") == 0; }

// Runs the game on a private virtual display with a time limit, its output kept in `log`.
// Under the sanitizers the child keeps AddressSanitizer but not the leak check: the X, font and
// GL libraries keep small allocations for the life of the process.
struct GameRun {
    int rc = -1;
    std::string cmd, log;
    bool ok() const { return WIFEXITED(rc) && WEXITSTATUS(rc) == 0; }
    // what a failed run tells: its command, how it ended and the end of its output
    std::string why() const {
        std::string out = cmd + "\n";
        if (WIFEXITED(rc) && WEXITSTATUS(rc) == 124) out += "(stopped: it ran past its time limit)\n";
        std::ifstream in(log);
        std::deque<std::string> tail;
        for (std::string line; std::getline(in, line);) {
            tail.push_back(line);
            if (tail.size() > 30) tail.pop_front();
        }
        for (const std::string& line : tail) out += line + "\n";
        return out;
    }
};

GameRun runGame(const fs::path& log, const std::string& env, const std::string& args) {
    GameRun r;
    r.log = log.string();
    r.cmd = "ASAN_OPTIONS=detect_leaks=0 " + env + " " + std::string(PA_XVFB) + " -s 1280x720x24 -t 200 " +
            std::string(PA_BINARY_PATH) + " " + args;
    r.rc = std::system((r.cmd + " >" + r.log + " 2>&1").c_str());
    return r;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool near(int x, int y, int r, int g, int b, int tol) const {
        const unsigned char* p = &rgb[size_t(y * w + x) * 3];
        return std::abs(p[0] - r) < tol && std::abs(p[1] - g) < tol && std::abs(p[2] - b) < tol;
    }
};

Picture load(const std::string& path) {
    Picture pic;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &pic.w, &pic.h, &n, 3);
    if (data) {
        pic.rgb.assign(data, data + size_t(pic.w * pic.h * 3));
        stbi_image_free(data);
    }
    return pic;
}
}  // namespace

TEST(RenderInWindow, ScreenshotOfTheIslandShowsWorldAndUi) {
#ifndef PA_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend (SDL2 or libepoxy missing, or PA_DESKTOP=OFF)";
#endif
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb or xauth is not installed";
    fs::path dir = fs::temp_directory_path() / ("pa-render-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path shot = dir / "shot.png";
    const GameRun run = runGame(dir / "log.txt", "",
                            "--quiet --scene Main --seconds 20 --autoplay --screenshot " + shot.string() +
                                " --size 960x540 --data-dir " + (dir / "data").string());
    ASSERT_TRUE(run.ok()) << run.why();
    Picture pic = load(shot.string());
    ASSERT_EQ(pic.w, 960);
    ASSERT_EQ(pic.h, 540);

    int grass = 0, cream = 0, distinct = 0;
    unsigned last = 0;
    for (int y = 0; y < pic.h; y += 4)
        for (int x = 0; x < pic.w; x += 4) {
            const unsigned char* p = &pic.rgb[size_t(y * pic.w + x) * 3];
            unsigned key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
            if (key != last) ++distinct;
            last = key;
            if (p[1] > p[0] + 20 && p[1] > p[2] + 30) ++grass;  // green ground
            if (pic.near(x, y, 0xFF, 0xF6, 0xE5, 24)) ++cream;   // UI panels
        }
    const int samples = (pic.w / 4) * (pic.h / 4);
    EXPECT_GT(distinct, samples / 50) << "the picture looks blank";
    EXPECT_GT(grass, samples / 10) << "no island in view";
    EXPECT_GT(cream, samples / 200) << "no UI panels drawn";
    fs::remove_all(dir);
}

// The normal start: its first frame (the splash, no world) is drawn without the world passes,
// and the warm-up that follows it draws off screen, so later frames show the same splash.
TEST(RenderInWindow, SplashIsTheSameBeforeAndAfterTheWarmUp) {
#ifndef PA_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend (SDL2 or libepoxy missing, or PA_DESKTOP=OFF)";
#endif
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb or xauth is not installed";
    fs::path dir = fs::temp_directory_path() / ("pa-splash-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto shoot = [&](int frames) {
        const std::string shot = (dir / ("f" + std::to_string(frames) + ".png")).string();
        const GameRun run = runGame(dir / ("log" + std::to_string(frames) + ".txt"), "",
                                "--quiet --frames " + std::to_string(frames) + " --screenshot " + shot +
                                    " --size 640x360 --data-dir " + (dir / ("data" + std::to_string(frames))).string());
        EXPECT_TRUE(run.ok()) << run.why();
        return load(shot);
    };
    const Picture first = shoot(1), later = shoot(4);
    ASSERT_EQ(first.w, 640);
    ASSERT_EQ(later.w, 640);
    int green = 0, white = 0;
    for (size_t i = 0; i + 2 < first.rgb.size(); i += 3) {
        const unsigned char* p = &first.rgb[i];
        green += p[1] > p[0] + 30 && p[1] > p[2] + 30;
        white += p[0] > 230 && p[1] > 230 && p[2] > 230;
    }
    const int pixels = first.w * first.h;
    EXPECT_GT(green, pixels / 2) << "the splash's background is missing";
    EXPECT_GT(white, pixels / 200) << "the splash's title is missing";
    EXPECT_TRUE(first.rgb == later.rgb) << "the warm-up showed through a later frame";
    fs::remove_all(dir);
}

// The sun stands to the upper left, so the farmer at the start casts his shadow on the path to
// his lower right, with lit path around it. A shadow map that misses (wrong coordinates, bias,
// size) leaves only lit path; one that covers everything leaves none.
TEST(RenderInWindow, TheFarmerCastsAShadowOnThePath) {
#ifndef PA_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend (SDL2 or libepoxy missing, or PA_DESKTOP=OFF)";
#endif
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb or xauth is not installed";
    fs::path dir = fs::temp_directory_path() / ("pa-shadow-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path shot = dir / "shot.png";
    const GameRun run = runGame(dir / "log.txt", "",
                            "--quiet --scene Main --frames 40 --screenshot " + shot.string() +
                                " --size 1280x720 --data-dir " + (dir / "data").string());
    ASSERT_TRUE(run.ok()) << run.why();
    Picture pic = load(shot.string());
    ASSERT_EQ(pic.w, 1280);
    ASSERT_EQ(pic.h, 720);

    // the sandy path's hue (red over green over blue), by how much of the sun reaches it
    int lit = 0, shade = 0;
    for (int y = 300; y < 400; ++y)
        for (int x = 600; x < 720; ++x) {
            const unsigned char* p = &pic.rgb[size_t(y * pic.w + x) * 3];
            if (!(p[0] > p[1] && p[1] > p[2] && p[0] - p[2] > 30)) continue;
            if (p[0] >= 212) ++lit;
            else if (p[0] < 175) ++shade;
        }
    EXPECT_GT(lit, 2000) << "no lit path beside the farmer";
    EXPECT_GT(shade, 150) << "no shadow under the farmer";
    fs::remove_all(dir);
}

// While the sea is hidden the world is drawn straight into the window, and screenshots draw
// the frame again through the offscreen targets: both must show the same picture. Two savings
// must change nothing: the water is skipped while it was hidden last frame (only its depth
// test runs), and shadow casters that stand still are drawn once into a map of their own that
// later frames copy. Views: the sea hidden under the island, the sea over half the screen, and
// the farmer walking under autoplay (the shadow box moves, stops, casters start and stop).
TEST(RenderInWindow, TheWindowShowsWhatTheTargetsDrawAndTheSavingsChangeNothing) {
#ifndef PA_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend (SDL2 or libepoxy missing, or PA_DESKTOP=OFF)";
#endif
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb or xauth is not installed";
    fs::path dir = fs::temp_directory_path() / ("pa-present-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    int runs = 0;
    auto shoot = [&](const std::string& env, const std::string& args) {
        const std::string n = std::to_string(runs++);
        const std::string shot = (dir / ("s" + n + ".png")).string();
        const GameRun run = runGame(dir / ("log" + n + ".txt"), env,
                                "--quiet --scene Main --frames 60 --screenshot " + shot + " --size 640x360 --data-dir " +
                                    (dir / ("data" + n)).string() + " " + args);
        EXPECT_TRUE(run.ok()) << run.why();
        Picture p = load(shot);
        EXPECT_EQ(p.w, 640) << run.cmd;
        EXPECT_EQ(p.h, 360) << run.cmd;
        return p;
    };
    // the window's rows run the other way, so a pixel exactly on an edge may fall to the other
    // side: a few edge pixels differ by a shade, nothing more
    auto alike = [](const Picture& a, const Picture& b) {
        if (a.rgb.size() != b.rgb.size()) return false;
        int off = 0;
        for (size_t i = 0; i < a.rgb.size(); ++i) off += std::abs(int(a.rgb[i]) - int(b.rgb[i])) > 8;
        return off < a.w * a.h / 1000;
    };
    struct View {
        const char* name;
        std::string args;
        bool sea;
    };
    for (const View& v : {View{"the start", "", false}, View{"the shore", "--look-at 'Shore Tree 0'", true},
                          View{"walking", "--autoplay", false}}) {
        SCOPED_TRACE(v.name);
        const Picture targets = shoot("", v.args);
        const Picture shown = shoot("PA_SHOT_PRESENTED=1", v.args);
        const Picture allShadows = shoot("PA_SHOT_PRESENTED=1 PA_RENDER_SKIP=still", v.args);
        const Picture allWater = shoot("PA_SHOT_PRESENTED=1 PA_RENDER_SKIP=probe", v.args);
        EXPECT_TRUE(alike(shown, targets)) << "the window shows another picture than the screenshot";
        EXPECT_TRUE(shown.rgb == allShadows.rgb) << "the kept shadow map changed the picture";
        EXPECT_TRUE(alike(shown, allWater)) << "skipping the hidden water changed the picture";
        if (!v.sea || shown.w != 640) continue;
        // lit, rippled sea at the left edge: blues other than the flat clear colour the sky gives
        int sea = 0;
        for (int y = 200; y < 360; ++y)
            for (int x = 0; x < 100; ++x) {
                const unsigned char* p = &shown.rgb[size_t(y * shown.w + x) * 3];
                sea += p[2] > 180 && p[2] > p[0] + 40 && !shown.near(x, y, 0x4F, 0xC3, 0xE8, 4);
            }
        EXPECT_GT(sea, 100 * 160 / 2) << "no sea drawn at the shore";
    }
    fs::remove_all(dir);
}
