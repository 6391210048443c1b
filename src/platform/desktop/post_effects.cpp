/*
 * Draws the FXAA pass over a finished scene texture and saves framebuffer contents as PNG files.
 * The shader compares the brightness of a pixel with four diagonal neighbours, leaves it alone
 * where they differ by less than 0.04, and otherwise blends along the edge. Screenshots go in two
 * steps, readFramebuffer and then writePixelsPng, joined by writeFramebufferPng; only the first
 * needs a GL context. The pixel buffer belongs to the caller and can be reused between shots.
 */
#include "platform/desktop/post_effects.h"

#include <cstdint>

#include "platform/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace pa::desktop {
namespace {

// A full-screen triangle from gl_VertexID, no buffers.
const char* kFxaaVs = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Luma-edge antialiasing: blends along the edge direction found from four diagonal taps.
const char* kFxaaFs = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
layout(location=0) out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 m = texture(uScene, vUv).rgb;
    float lNW = luma(texture(uScene, vUv + vec2(-1.0, -1.0) * uTexel).rgb);
    float lNE = luma(texture(uScene, vUv + vec2(1.0, -1.0) * uTexel).rgb);
    float lSW = luma(texture(uScene, vUv + vec2(-1.0, 1.0) * uTexel).rgb);
    float lSE = luma(texture(uScene, vUv + vec2(1.0, 1.0) * uTexel).rgb);
    float lM = luma(m);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
    float rcp = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcp, vec2(-6.0), vec2(6.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
    float lB = luma(b);
    vec3 c = (lB < lMin || lB > lMax) ? a : b;
    fragColor = vec4(lMax - lMin < 0.04 ? m : c, 1.0);
}
)";

}  // namespace

GLuint buildFxaaProgram(const GlInfo& gl) { return buildProgram(gl, "fxaa", kFxaaVs, kFxaaFs); }

// The caller binds the target framebuffer and sets the viewport first. Depth test, blending and
// culling are left off afterwards, so later passes must enable what they need.
void drawFxaa(GLuint program, GLuint emptyVao, GLuint sceneTexture, glm::ivec2 size) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    // The size of one texel in texture coordinates, so `size` is that of the scene texture and
    // must not be zero. A width of 1280 gives a horizontal step of 1/1280.
    glUniform2f(glGetUniformLocation(program, "uTexel"), 1.0f / float(size.x), 1.0f / float(size.y));
    glUniform1i(glGetUniformLocation(program, "uScene"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneTexture);
    // Core profiles refuse to draw without a vertex array bound, even though this shader reads no
    // attributes.
    glBindVertexArray(emptyVao);
    // Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3) in clip space. The part inside the
    // screen has texture coordinates from 0 to 1.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void readFramebuffer(GLuint framebuffer, glm::ivec2 size, std::vector<uint8_t>& pixels) {
    pixels.resize(size_t(size.x) * size_t(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Rows are packed with no padding, to match the size reserved above. With an alignment of 8, a
    // width of 3 would take 16 bytes a row instead of 12. The setting stays in force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

bool writePixelsPng(const std::vector<uint8_t>& pixels, glm::ivec2 s, const std::string& path) {
    // A buffer that was never filled, or was filled for a smaller size, is caught here before the
    // row loop reads beyond its end.
    if (pixels.size() < size_t(s.x) * size_t(s.y) * 4) {
        Log::error("screenshot: no picture to write to " + path);
        return false;
    }
    // GL rows start at the bottom; PNG rows at the top. Alpha is dropped.
    std::vector<uint8_t> rgb(size_t(s.x) * size_t(s.y) * 3);
    for (int y = 0; y < s.y; ++y) {
        // Counts source rows from the far end: with a height of 720, output row 0 reads row 719
        // and output row 719 reads row 0.
        const uint8_t* src = pixels.data() + size_t(s.y - 1 - y) * size_t(s.x) * 4;
        uint8_t* dst = rgb.data() + size_t(y) * size_t(s.x) * 3;
        for (int x = 0; x < s.x; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    if (!stbi_write_png(path.c_str(), s.x, s.y, 3, rgb.data(), s.x * 3)) {
        Log::error("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

// `pixels` keeps the RGBA data after the call, still bottom row first.
bool writeFramebufferPng(GLuint framebuffer, glm::ivec2 size, const std::string& path, std::vector<uint8_t>& pixels) {
    readFramebuffer(framebuffer, size, pixels);
    return writePixelsPng(pixels, size, path);
}

}  // namespace pa::desktop
