#pragma once
// Draws gfx::UiCmd lists: SDF rounded rects/circles/shapes with outline and soft shadow,
// text from a DejaVu Sans Bold glyph atlas (SDL_ttf), and icons laid out from an IconSet.
// Quads go into one vertex batch that breaks on a clip change and where the kind of quad
// (panel, icon shape, glyph) and so its program changes.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_ttf.h>
#include <glm/glm.hpp>

#include "platform/desktop/gl_common.h"
#include "platform/icons.h"
#include "platform/render_list.h"

namespace pa::desktop {

class UiRenderer {
public:
    bool init(const GlInfo& gl);
    void shutdown();
    void draw(const std::vector<gfx::UiCmd>& cmds, glm::ivec2 viewport);
    glm::vec2 measure(const std::string& text, float pixelSize);
    void setIcons(IconSet icons) { icons_ = std::move(icons); }

private:
    struct Vert {
        glm::vec2 pos, local, half;
        glm::vec4 color, outlineColor;
        glm::vec4 params;  // radius, outline, mode, softness
    };
    struct Glyph {
        glm::vec2 uv0{0}, uv1{0};
        glm::ivec2 size{0};
        int advance = 0;
        bool ok = false;
    };
    struct FontSet {
        TTF_Font* font = nullptr;
        std::unordered_map<int, TTF_Font*> outlined;  // by outline px
        int ascent = 0, height = 0;
    };

    // Shape emitters in pixel space; `rot` in radians about the centre.
    void shape(int mode, glm::vec2 centre, glm::vec2 half, float radius, glm::vec4 color, float outline = 0,
               glm::vec4 outlineColor = glm::vec4(0), float rot = 0, float softness = 0);
    void rect(const gfx::UiCmd& c);
    void circle(const gfx::UiCmd& c);
    void text(const std::string& s, glm::vec2 anchor, float size, glm::vec4 color, float outline,
              glm::vec4 outlineColor, gfx::TextAlign align);
    void icon(const gfx::UiCmd& c);
    void shadowRing(glm::vec2 centre, glm::vec2 half, float radius, glm::vec4 color, float softness,
                    glm::vec2 panelCentre, glm::vec2 panelHalf);
    void useBatch(int kind);
    void flush();

    FontSet* fontFor(int px);
    TTF_Font* outlinedFont(FontSet& fs, int px, int outline);
    const Glyph& glyph(int px, int outline, uint32_t cp);
    bool packGlyph(SDL_Surface* s, Glyph& g);
    void resetAtlas();

    GlInfo gl_;
    std::array<GLuint, 3> progs_{};
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, atlas_ = 0;
    std::vector<Vert> verts_;
    std::vector<uint32_t> indices_;
    glm::ivec2 viewport_{1};
    // the program of the pending batch: panels (rounded rects, circles, soft shadows), icon
    // shapes, or glyphs
    static constexpr int kPanels = 0, kShapes = 1, kGlyphs = 2;
    int batch_ = kPanels;
    bool fontFailed_ = false;
    std::string fontPath_;
    std::unordered_map<int, FontSet> fonts_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<uint32_t> codepoints_;
    std::vector<uint8_t> scratch_;
    IconSet icons_;
    std::vector<IconShape> iconShapes_;
    static constexpr int kAtlas = 2048;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace pa::desktop
