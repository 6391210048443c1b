#pragma once
// What happens to a finished frame: the FXAA pass that resolves an unsampled scene, and the
// screenshot that reads the resolved colour back into a PNG.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/desktop/gl_common.h"

namespace pa::desktop {

// 0 (and a log line) when the driver refuses it.
GLuint buildFxaaProgram(const GlInfo& gl);
// Antialiases `sceneTexture` into the bound framebuffer with one full-screen triangle.
void drawFxaa(GLuint program, GLuint emptyVao, GLuint sceneTexture, glm::ivec2 size);
// The colour of `framebuffer` as an RGB PNG, top row first; `pixels` is scratch space.
bool writeFramebufferPng(GLuint framebuffer, glm::ivec2 size, const std::string& path, std::vector<uint8_t>& pixels);
// The read buffer of `framebuffer` into `pixels` (RGBA, bottom row first), and such pixels as a PNG.
void readFramebuffer(GLuint framebuffer, glm::ivec2 size, std::vector<uint8_t>& pixels);
bool writePixelsPng(const std::vector<uint8_t>& pixels, glm::ivec2 size, const std::string& path);

}  // namespace pa::desktop
