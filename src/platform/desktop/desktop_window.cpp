// The window and its GL context, the per-frame passes, and the glue to input mapping,
// audio, post effects and screenshots, which live in their own files.
#include <SDL.h>
#include <SDL_ttf.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <future>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/desktop/desktop.h"
#include "platform/desktop/gl_common.h"
#include "platform/desktop/input_map.h"
#include "platform/desktop/mixer_audio.h"
#include "platform/desktop/post_effects.h"
#include "platform/desktop/ui_renderer.h"
#include "platform/desktop/world_renderer.h"
#include "platform/log.h"
#include "platform/start_stamp.h"

namespace pa::desktop {

// ---------------------------------------------------------------- window state

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_GameController* pad = nullptr;
    GlInfo gl;
    WorldRenderer world;
    UiRenderer ui;
    bool worldOk = false, uiOk = false;
    bool worldTried = false;
    bool fullscreen = false, paused = false;
    WindowFocus focus;
    int samples = 4;

    // Targets: multisampled scene, resolved colour (UI goes here, screenshots read it),
    // and a resolved depth texture the water reads for its shore band.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    // Without multisampling the scene colour is a texture and an FXAA pass resolves it.
    GLuint sceneTex = 0, fxaaProg = 0, emptyVao = 0;
    GLuint resolveFbo = 0, resolveColor = 0;
    bool sharedColor = false;  // the scene target draws into resolveColor itself
    GLuint depthFbo = 0, depthTex = 0;
    glm::ivec2 targetSize{0};
    std::vector<double> frameMs;  // render time of each frame
    bool haveFrame = false;
    std::vector<uint8_t> pixels;
    // The last frame went straight into the window; a screenshot draws it again through the
    // targets, which give the same picture.
    bool shownDirect = false, throughTargets = false;
    // The window has a depth buffer of its own: without multisampling or FXAA the world is
    // drawn straight into it too, which saves the full-screen copy into the window (a flipping,
    // converting one on software GL).
    bool windowDepth = false;
    bool direct() const { return windowDepth && samples == 0 && !fxaaProg; }
    gfx::Frame shownFrame;
    // PA_SHOT_PRESENTED=1: the screenshot is the picture handed to the window (read back before
    // every swap, so slow), to check it against the one drawn again through the targets
    bool keepPresented = SDL_getenv("PA_SHOT_PRESENTED") != nullptr;
    std::vector<uint8_t> presented;
    glm::ivec2 presentedSize{0};

    ~Impl() {
        if (context) {
            world.shutdown();
            ui.shutdown();
            destroyTargets();
            if (fxaaProg) glDeleteProgram(fxaaProg);
            if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
            SDL_GL_DeleteContext(context);
        }
        if (pad) SDL_GameControllerClose(pad);
        if (window) SDL_DestroyWindow(window);
        if (TTF_WasInit()) TTF_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }

    // The world's programs and meshes are made for the first frame that has world items: the
    // splash shows none, and it is on screen sooner without them.
    bool worldReady() {
        if (!worldTried) {
            worldTried = true;
            worldOk = world.init(gl);
            if (!worldOk) Log::error("window: world renderer setup failed; the world is not drawn");
            startStamp("world-init");
        }
        return worldOk;
    }

    void destroyTargets() {
        GLuint fbos[] = {msFbo, resolveFbo, depthFbo};
        glDeleteFramebuffers(3, fbos);
        GLuint rbs[] = {msColor, msDepth};
        glDeleteRenderbuffers(2, rbs);
        GLuint texs[] = {resolveColor, depthTex, sceneTex};
        glDeleteTextures(3, texs);
        msFbo = msColor = msDepth = resolveFbo = resolveColor = depthFbo = depthTex = sceneTex = 0;
        targetSize = {0, 0};
    }

    bool makeTargets(glm::ivec2 size) {
        destroyTargets();
        targetSize = size;
        int s = std::min(samples, gl.maxSamples);
        // The UI and screenshots work on a single-sampled colour texture. Without multisampling
        // or FXAA the scene is drawn straight into it: no full-screen copy between the two.
        glGenTextures(1, &resolveColor);
        glBindTexture(GL_TEXTURE_2D, resolveColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        sharedColor = s == 0 && !fxaaProg;
        if (s > 0) {
            glGenRenderbuffers(1, &msColor);
            glBindRenderbuffer(GL_RENDERBUFFER, msColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, size.x, size.y);
        } else if (fxaaProg) {
            glGenTextures(1, &sceneTex);
            glBindTexture(GL_TEXTURE_2D, sceneTex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, size.x, size.y);
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        if (sceneTex)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex, 0);
        else if (sharedColor)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor, 0);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        glGenFramebuffers(1, &resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor, 0);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        ok = makeDepthTarget(size.x, size.y, false, depthTex, depthFbo) && ok;
        if (!ok) {
            if (samples > 0) {
                Log::warn("gl: multisampled targets failed; drawing without antialiasing");
                samples = 0;
                return makeTargets(size);
            }
            Log::error("gl: render targets incomplete");
        }
        return ok;
    }

    // Fullscreen is a borderless window over the whole display, not a mode switch: without a
    // window manager a mode switch is refused while SDL already reports the display's size,
    // so the frame would be drawn for a window that never grew. A resize always lands.
    glm::ivec4 windowed{0};
    void setFullscreen(bool on) {
        if (on == fullscreen) return;
        if (on) {
            int d = SDL_GetWindowDisplayIndex(window);
            SDL_Rect b;
            if (d < 0 || SDL_GetDisplayBounds(d, &b) != 0) {
                Log::warn(std::string("window: fullscreen switch failed: ") + SDL_GetError());
                return;
            }
            SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
            SDL_GetWindowSize(window, &windowed.z, &windowed.w);
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, b.x, b.y);
            SDL_SetWindowSize(window, b.w, b.h);
        } else {
            SDL_SetWindowBordered(window, SDL_TRUE);
            if (windowed.z > 0 && windowed.w > 0) {
                SDL_SetWindowSize(window, windowed.z, windowed.w);
                SDL_SetWindowPosition(window, windowed.x, windowed.y);
            }
        }
        fullscreen = on;
    }

    glm::ivec2 drawable() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        return {std::max(w, 1), std::max(h, 1)};
    }
};

namespace {

// Creating the first GL context loads the GL driver; on software GL that brings a compiler
// library of many megabytes, the slowest step of opening the window. This thread loads it on
// a display connection of its own while SDL sets up video, so the window's context finds it
// loaded. Anything missing (no X display, another video driver) simply skips it.
class DriverPreload {
public:
    DriverPreload() {
        const char* display = SDL_getenv("DISPLAY");
        const char* driver = SDL_getenv("SDL_VIDEODRIVER");
        if (!display || !*display || (driver && std::strcmp(driver, "x11") != 0)) return;
        using InitThreads = int (*)();
        auto initThreads = reinterpret_cast<InitThreads>(dlsym(RTLD_DEFAULT, "XInitThreads"));
        open_ = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
        close_ = reinterpret_cast<CloseDisplay>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
        if (!initThreads || !open_ || !close_) return;
        initThreads();  // before any other Xlib call, as SDL does too: two threads talk to X now
        thread_ = std::thread([this] { load(); });
    }
    ~DriverPreload() {
        if (thread_.joinable()) thread_.join();
        if (display_) close_(display_);  // the window's own connection keeps the driver loaded
    }
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using QueryExtensions = const char* (*)(void*, int);
    void load() {
        display_ = open_(nullptr);
        if (!display_) return;
        // libGL stays loaded: SDL loads the same library for the window
        void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        auto query = gl ? reinterpret_cast<QueryExtensions>(dlsym(gl, "glXQueryExtensionsString")) : nullptr;
        if (query) query(display_, 0);  // sets up the display's GL screens, which loads the driver
    }
    OpenDisplay open_ = nullptr;
    CloseDisplay close_ = nullptr;
    void* display_ = nullptr;
    std::thread thread_;
};

SDL_Window* createWindow(const WindowOptions& o, bool es, bool depth) {
    SDL_GL_ResetAttributes();
    if (es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // asking for stencil too picks a 24-bit depth visual (depth alone may bring 32 bits), the
    // precision the scene has always been drawn with and the format of our own depth targets
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depth ? 8 : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    return SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(o.width, 64),
                            std::max(o.height, 64), flags);
}

}  // namespace

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DesktopWindow::~DesktopWindow() {
    // PA_FRAME_TIMES=1: the render time of the frames after the first ten (draw to present)
    auto& t = impl_->frameMs;
    if (SDL_getenv("PA_FRAME_TIMES") && t.size() > 10) {
        std::vector<double> v(t.begin() + 10, t.end());
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        std::fprintf(stderr, "frame-times n %zu mean %.2f median %.2f p90 %.2f ms\n", v.size(), sum / double(v.size()),
                     v[v.size() / 2], v[v.size() * 9 / 10]);
    }
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const WindowOptions& o) {
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    DriverPreload preload;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("window: no display (") + SDL_GetError() + ")");
        return nullptr;
    }
    startStamp("video-init");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::info(std::string("window: no game controller support: ") + SDL_GetError());
    startStamp("pad-init");
    auto impl = std::make_unique<Impl>();
    // PA_GLES=1 skips desktop GL, to check the GLES path on a desktop driver.
    const bool forceEs = SDL_getenv("PA_GLES") != nullptr;
    // with a depth buffer in the window if the driver has one, else drawn through our targets
    for (bool es : {false, true}) {
        if (forceEs && !es) continue;
        for (bool depth : {true, false}) {
            impl->window = createWindow(o, es, depth);
            if (!impl->window) {
                Log::info(std::string("window: cannot create ") + (es ? "GLES 3.0" : "GL 3.3") + " window: " +
                          SDL_GetError());
                continue;
            }
            impl->context = SDL_GL_CreateContext(impl->window);
            if (impl->context) break;
            Log::info(std::string("window: no ") + (es ? "GLES 3.0" : "GL 3.3 core") + " context: " + SDL_GetError());
            SDL_DestroyWindow(impl->window);
            impl->window = nullptr;
        }
        if (impl->context) {
            impl->gl.es = es;
            break;
        }
    }
    if (!impl->context) {
        Log::error("window: no usable OpenGL context");
        return nullptr;
    }
    startStamp("context");
    SDL_GL_MakeCurrent(impl->window, impl->context);
    if (SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) != 0 && o.vsync) SDL_GL_SetSwapInterval(0);
    int ver = epoxy_gl_version();
    if (ver < (impl->gl.es ? 30 : 33)) {
        Log::error("window: OpenGL version too old (" + std::to_string(ver) + ")");
        return nullptr;
    }
    glGetIntegerv(GL_MAX_SAMPLES, &impl->gl.maxSamples);
    {
        // PA_THROUGH_TARGETS=1 draws through the targets anyway, to compare the two
        GLint depthBits = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
        impl->windowDepth = glGetError() == GL_NO_ERROR && depthBits == 24 && !SDL_getenv("PA_THROUGH_TARGETS");

    }
    auto glString = [](GLenum e) {
        const auto* v = reinterpret_cast<const char*>(glGetString(e));
        return std::string(v ? v : "?");
    };
    std::string renderer = glString(GL_RENDERER);
    // Multisampling doubles the frame time of software GL; keep it for real GPUs.
    if (renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
        renderer.find("SwiftShader") != std::string::npos)
        impl->samples = 0;
    if (const char* s = SDL_getenv("PA_MSAA")) impl->samples = std::clamp(std::atoi(s), 0, 16);
    const char* driver = SDL_GetCurrentVideoDriver();
    Log::info(std::string("window: ") + (impl->gl.es ? "GLES " : "GL ") + glString(GL_VERSION) + " on " + renderer +
              " (" + (driver ? driver : "?") + ")");
    // FXAA costs about 40% more frame time on software GL, so there it is opt-in (PA_FXAA=1),
    // for stills where smooth edges matter more than speed.
    if (impl->samples == 0 && SDL_getenv("PA_FXAA")) {
        impl->fxaaProg = buildFxaaProgram(impl->gl);
        glGenVertexArrays(1, &impl->emptyVao);
    }
    startStamp("gl-info");
    impl->uiOk = impl->ui.init(impl->gl);
    startStamp("ui-init");
    if (!impl->uiOk) Log::error("window: UI renderer setup failed; the UI is not drawn");
    if (o.fullscreen) impl->setFullscreen(true);
    for (int i = 0; i < SDL_NumJoysticks() && !impl->pad; ++i)
        if (SDL_IsGameController(i)) impl->pad = SDL_GameControllerOpen(i);
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(impl)));
}

glm::ivec2 DesktopWindow::drawableSize() const { return impl_->drawable(); }

// ---------------------------------------------------------------- input

WindowEvents DesktopWindow::poll(InputState& input) {
    input.beginFrame();
    WindowEvents ev;
    Impl& m = *impl_;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(m.window, &ww, &wh);
    glm::ivec2 ds = m.drawable();
    InputGeometry geometry;
    geometry.pixelRatio = {float(ds.x) / float(std::max(ww, 1)), float(ds.y) / float(std::max(wh, 1))};
    geometry.drawable = glm::vec2(ds);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        const WindowRequest r = mapEvent(e, geometry, input, m.focus);
        ev.quit = ev.quit || r.quit;
        ev.resized = ev.resized || r.resized;
        if (r.toggleFullscreen) m.setFullscreen(!m.fullscreen);
        if (r.padAdded >= 0 && !m.pad) m.pad = SDL_GameControllerOpen(r.padAdded);
        if (r.padRemoved >= 0 && m.pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m.pad)) == r.padRemoved) {
            SDL_GameControllerClose(m.pad);
            m.pad = nullptr;
        }
    }
    if (m.focus.pausing() != m.paused) {
        m.paused = m.focus.pausing();
        ev.pauseChanged = true;
    }
    ev.paused = m.paused;

    int keyCount = 0;
    const Uint8* keys = SDL_GetKeyboardState(&keyCount);
    input.keyAxis = keyAxis(keys, keyCount);
    input.padAxis = m.pad ? stickAxis(SDL_GameControllerGetAxis(m.pad, SDL_CONTROLLER_AXIS_LEFTX),
                                      SDL_GameControllerGetAxis(m.pad, SDL_CONTROLLER_AXIS_LEFTY))
                          : glm::vec2(0);

    ds = m.drawable();
    input.screenSize = glm::vec2(ds);
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(m.window);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) ddpi = 0;
    input.uiScale = uiScaleFor(ds, ddpi, geometry.pixelRatio.x);
    return ev;
}

// ---------------------------------------------------------------- drawing

void DesktopWindow::render(const gfx::Frame& frame) {
    const Uint64 t0 = SDL_GetPerformanceCounter();
    draw(frame);
    Impl& m = *impl_;
    if (!m.haveFrame) startStamp("first-draw");
    if (m.keepPresented) {
        m.presentedSize = m.drawable();
        readFramebuffer(0, m.presentedSize, m.presented);
    }
    SDL_GL_SwapWindow(m.window);
    m.frameMs.push_back(double(SDL_GetPerformanceCounter() - t0) * 1000.0 / double(SDL_GetPerformanceFrequency()));
    if (!m.haveFrame && SDL_getenv("PA_STAMP_FIRST_FRAME")) {
        // for the cold-start benchmark: the wall clock when the first picture was handed over
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::fprintf(stderr, "first-frame-presented %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    }
    m.haveFrame = true;
}

// Every pass, mesh, UI shape and the final copy once, into the back buffer and never shown:
// software GL compiles its pipeline variants here instead of in the first frame.
void DesktopWindow::warmUp() {
    gfx::Frame f;
    const glm::ivec2 size = impl_->drawable();
    f.width = size.x;
    f.height = size.y;
    f.camera.position = {0, 10, -10};
    f.camera.rotation = glm::quatLookAtRH(glm::normalize(glm::vec3(0, -10, 10)), glm::vec3(0, 1, 0));
    for (int k = 0; k < int(gfx::Mesh::Count); ++k) {
        gfx::DrawItem d;
        d.mesh = gfx::Mesh(k);
        d.model = glm::translate(glm::mat4(1.0f), glm::vec3(float(k) - 5.0f, 0, 0));
        d.castShadow = k != int(gfx::Mesh::Water);
        f.items.push_back(d);
        d.castShadow = false;
        d.params = {0.5f, 0.1f, 0.5f, 0};
        d.color.a = 0.5f;  // the faded program too
        f.items.push_back(d);
    }
    for (gfx::UiKind kind : {gfx::UiKind::Rect, gfx::UiKind::Text, gfx::UiKind::Circle, gfx::UiKind::Icon}) {
        gfx::UiCmd c;
        c.kind = kind;
        c.pos = {40, 40};
        c.size = {60, 24};
        c.radius = 8;
        c.outline = 2;
        c.shadow = 3;
        c.text = "Panda";
        f.ui.push_back(c);
        c.clip = {0, 0, 100, 100};
        c.outline = 0;
        c.shadow = 0;
        f.ui.push_back(c);
    }
    draw(f);
    // again as while the sea is hidden (straight into the window, the water's probe), then the
    // first real frame draws its water in full
    if (impl_->worldOk) {
        impl_->world.assumeWaterHidden();
        draw(f);
        impl_->world.forgetWater();
    }
    glFinish();
}

void DesktopWindow::draw(const gfx::Frame& frame) {
    Impl& m = *impl_;
    glm::ivec2 size = m.drawable();

    // PA_RENDER_SKIP=world,water,ui,shadow leaves passes out, for frame-time triage; "probe"
    // draws the water in full even while it was hidden, "still" every shadow caster each frame.
    static const char* skip = SDL_getenv("PA_RENDER_SKIP");
    auto skips = [](const char* pass) { return skip && std::strstr(skip, pass); };
    const auto clearTarget = [&](GLuint fbo, bool depth) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, size.x, size.y);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
        if (depth) glDepthMask(GL_TRUE);
        glClear(depth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    };
    // a frame without world items draws the same picture without the world passes
    const bool drawWorld = !frame.items.empty() && !(skip && std::strstr(skip, "world")) && m.worldReady();
    const bool drawWater = !(skip && std::strstr(skip, "water"));
    const bool drawUi = m.uiOk && !(skip && std::strstr(skip, "ui"));
    // UI alone (the splash, the consent screens) is drawn straight into the window: no scene
    // target and no copies. The copy into the window is what the first frame waited for
    // longest, as software GL compiles a flipping, converting copy for it.
    m.shownDirect = frame.items.empty() && !m.throughTargets;
    if (m.shownDirect) {
        clearTarget(0, false);
        if (drawUi) m.ui.draw(frame.ui, size);
        m.shownFrame = frame;
        return;
    }
    // made for the first frame that needs them, and again when the window changes size
    if (size != m.targetSize) m.makeTargets(size);
    if (drawWorld) m.world.prepare(frame, size, !skips("shadow"), !skips("still"));
    // Water drawn in full reads a copy of the scene's depth: from our own target a plain copy,
    // from the window a flipping one that costs more than the copy into the window it saves.
    // So the world goes straight into the window only while the sea is hidden or absent.
    const bool fullWater = drawWorld && drawWater && m.world.hasWater() && (skips("probe") || m.world.waterSeen());
    m.shownDirect = m.direct() && !fullWater && !m.throughTargets;
    if (m.shownDirect) {
        clearTarget(0, true);
        if (drawWorld) drawWorldPasses(frame, size, 0, drawWater);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (drawUi) m.ui.draw(frame.ui, size);
        m.shownFrame = frame;
        return;
    }
    clearTarget(m.msFbo, true);
    if (drawWorld) drawWorldPasses(frame, size, m.msFbo, drawWater);
    if (m.sceneTex) {
        glBindFramebuffer(GL_FRAMEBUFFER, m.resolveFbo);
        drawFxaa(m.fxaaProg, m.emptyVao, m.sceneTex, size);
    } else if (!m.sharedColor) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.resolveFbo);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m.resolveFbo);
    if (drawUi) m.ui.draw(frame.ui, size);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The world into the bound `scene` framebuffer: opaque, then water over a copy of its depth
// (the window never copies: it is used only while the water is hidden).
void DesktopWindow::drawWorldPasses(const gfx::Frame& frame, glm::ivec2 size, GLuint scene, bool water) {
    Impl& m = *impl_;
    m.world.drawOpaque(frame);
    if (!water || !m.world.hasWater()) return;
    if (!m.world.waterSeen()) {
        // hidden under the islands last frame: only its depth test runs, to see it come back
        m.world.probeWater(frame);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.depthFbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    m.world.drawWater(frame, m.depthTex);
}

bool DesktopWindow::saveScreenshot(const std::string& path) {
    Impl& m = *impl_;
    if (!m.haveFrame) {
        Log::warn("screenshot: nothing rendered yet");
        return false;
    }
    if (m.keepPresented) return writePixelsPng(m.presented, m.presentedSize, path);
    if (m.shownDirect) {
        m.throughTargets = true;
        draw(m.shownFrame);
        m.throughTargets = false;
        m.shownDirect = true;
    }
    return writeFramebufferPng(m.resolveFbo, m.targetSize, path, m.pixels);
}

glm::vec2 DesktopWindow::measureText(const std::string& text, float pixelSize) {
    return impl_->uiOk ? impl_->ui.measure(text, pixelSize) : glm::vec2(0.55f * pixelSize * float(text.size()), pixelSize);
}

void DesktopWindow::setIcons(IconSet icons) { impl_->ui.setIcons(std::move(icons)); }

void DesktopWindow::setFullscreen(bool on) { impl_->setFullscreen(on); }

void DesktopWindow::openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) Log::warn("window: cannot open " + url + ": " + SDL_GetError());
}

namespace {
// No sound server to talk to and no sound card: SDL would only wait on its device search.
bool noSoundDevice() {
    if (SDL_getenv("SDL_AUDIODRIVER") || SDL_getenv("PULSE_SERVER")) return false;
    if (const char* rt = SDL_getenv("XDG_RUNTIME_DIR"))
        for (const char* sock : {"/pulse/native", "/pipewire-0"})
            if (access((std::string(rt) + sock).c_str(), F_OK) == 0) return false;
    DIR* dir = opendir("/dev/snd");
    if (!dir) return true;
    bool pcm = false;
    while (dirent* e = readdir(dir)) pcm = pcm || std::strncmp(e->d_name, "pcm", 3) == 0;
    closedir(dir);
    return !pcm;
}
}  // namespace

std::future<std::unique_ptr<AudioDevice>> DesktopWindow::openAudioAsync() {
    // the shared SDL state is set up here, on the calling thread; only the device opens on the other
    if (noSoundDevice()) {
        Log::info("audio: no sound device; playing silently on the dummy driver");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    return std::async(std::launch::async, [] { return openMixerAudio(); });
}

std::unique_ptr<AudioDevice> DesktopWindow::openAudio() { return openMixerAudio(); }

std::unique_ptr<Haptics> DesktopWindow::haptics() { return makePadHaptics(&impl_->pad); }

}  // namespace pa::desktop
