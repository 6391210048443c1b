#pragma once
// Shared GL helpers for the desktop renderers. Shaders are written once and get their
// #version line at run time so the same source runs on GL 3.3 core and GLES 3.0.
#include <epoxy/gl.h>

#include <string>

namespace pa::desktop {

struct GlInfo {
    bool es = false;  // GLES 3.0 context instead of GL 3.3 core
    int maxSamples = 0;
};

// Compiles and links; logs the driver's message and returns 0 on failure.
GLuint buildProgram(const GlInfo& gl, const char* name, const std::string& vs, const std::string& fs);

// A depth texture with a depth-only framebuffer around it (the shadow map, the scene depth the
// water reads). `compare` makes it a shadow sampler with linear filtering. False when incomplete.
bool makeDepthTarget(int width, int height, bool compare, GLuint& texture, GLuint& framebuffer);

}  // namespace pa::desktop
