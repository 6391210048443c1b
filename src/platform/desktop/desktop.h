#pragma once
// The desktop backend: an SDL2 window with an OpenGL 3.3 core (or GLES 3.0) context that
// draws a gfx::Frame, reads SDL input into InputState and opens SDL_mixer audio.
#include <future>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/audio.h"
#include "platform/icons.h"
#include "platform/input.h"
#include "platform/render_list.h"

namespace pa::desktop {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool hidden = false;
    std::string title = "Panda Acres";
    bool vsync = true;
};

struct WindowEvents {
    bool quit = false;
    bool pauseChanged = false;
    bool paused = false;
    bool resized = false;
};

class DesktopWindow {
public:
    // nullptr (and a log line) when there is no display or no usable GL context.
    static std::unique_ptr<DesktopWindow> open(const WindowOptions& options);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Starts a new input frame (input.beginFrame()) and drains the SDL event queue.
    WindowEvents poll(InputState& input);
    // Draws the world, then the UI over it, then presents.
    void render(const gfx::Frame& frame);
    // Draws a frame of every kind once without presenting it, so later frames find their
    // shaders ready. It draws over the picture a screenshot reads: render a frame after it.
    void warmUp();
    // PNG of the last rendered frame.
    bool saveScreenshot(const std::string& pngPath);
    glm::ivec2 drawableSize() const;
    // Width and line height in pixels of `text` drawn at `pixelSize`.
    glm::vec2 measureText(const std::string& text, float pixelSize);
    // The shapes icons are drawn from; a name the set lacks draws as a lettered tile.
    void setIcons(IconSet icons);
    // Never fails: falls back to SDL's dummy driver, then to silent audio.
    std::unique_ptr<AudioDevice> openAudio();
    // The same on another thread (it may wait on the system's device search); with no
    // sound device at all it takes the dummy driver at once. Needs no window.
    static std::future<std::unique_ptr<AudioDevice>> openAudioAsync();
    // A light impact is a short rumble on the open game controller; must not outlive the window.
    std::unique_ptr<Haptics> haptics();
    void setFullscreen(bool on);
    void openUrl(const std::string& url);

    struct Impl;

private:
    explicit DesktopWindow(std::unique_ptr<Impl> impl);
    void draw(const gfx::Frame& frame);  // everything but the present
    void drawWorldPasses(const gfx::Frame& frame, glm::ivec2 size, unsigned scene, bool water);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pa::desktop
