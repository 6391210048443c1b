/*
 * Builds the GL objects the renderers share: linked shader programs and depth-only framebuffers. A
 * program's two stages each get a context-dependent prefix, are compiled separately and then
 * linked, and a failure at any step is logged and reported as 0. Depth targets hand their GL names
 * back through reference parameters. These calls need a current GL context.
 */
#include "platform/desktop/gl_common.h"

#include <vector>

#include "platform/log.h"

namespace pa::desktop {
namespace {

// Goes in front of the shader body, which must not carry its own #version because that directive
// has to come first. GLES fragment shaders have no default float precision, and sampler2DShadow
// has none in either stage, so the precision lines are required there.
std::string header(const GlInfo& gl) {
    if (gl.es)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

GLuint compile(GLenum type, const std::string& src, const char* name) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length includes the terminator and can be 0; keeping at least one zeroed
        // byte makes data() a valid empty string.
        std::vector<char> log(size_t(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        Log::error(std::string("gl: ") + name + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                   " shader failed: " + log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildProgram(const GlInfo& gl, const char* name, const std::string& vs, const std::string& fs) {
    GLuint v = compile(GL_VERTEX_SHADER, header(gl) + vs, name);
    GLuint f = compile(GL_FRAGMENT_SHADER, header(gl) + fs, name);
    // Both stages are compiled before this test, so one run logs the errors of both.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only flagged for deletion here and go away with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(size_t(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, len, nullptr, log.data());
        Log::error(std::string("gl: ") + name + " program link failed: " + log.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Leaves the texture bound to GL_TEXTURE_2D and resets the framebuffer binding to 0. Both names
// stay allocated even when it returns false.
bool makeDepthTarget(int width, int height, bool compare, GLuint& texture, GLuint& framebuffer) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // GLES 3.0 treats a depth texture with linear filtering and no compare mode as incomplete.
    const GLint filter = compare ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (compare) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // With no colour attachment, drawing and reading colour must be switched off; glDrawBuffers is
    // used because GLES lacks glDrawBuffer.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

}  // namespace pa::desktop
