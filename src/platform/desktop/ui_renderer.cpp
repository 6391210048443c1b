/*
 * Turns a list of UI commands into batches of textured or shaded quads and draws them in order.
 * draw() sets the blend and clip state and passes each command to rect, circle, text or icon,
 * which append to verts_ and indices_; flush() uploads and draws what has gathered. A flush is
 * forced whenever queued quads would otherwise be drawn with the wrong program, clip or atlas
 * contents. Glyphs are rasterised on first use into one shared atlas that is emptied when full.
 * init() must succeed before drawing, and both it and shutdown() need the GL context.
 */
#include "platform/desktop/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace pa::desktop {
namespace {

const char* kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
};

const char* kUiVs = R"(
layout(location=0) in vec2 aPos;
layout(location=1) in vec2 aLocal;
layout(location=2) in vec2 aHalf;
layout(location=3) in vec4 aColor;
layout(location=4) in vec4 aOutline;
layout(location=5) in vec4 aParams;
uniform vec2 uViewport;
out vec2 vLocal;
flat out vec2 vHalf;
flat out vec4 vColor;
flat out vec4 vOutline;
flat out vec4 vParams;
void main() {
    vLocal = aLocal; vHalf = aHalf; vColor = aColor; vOutline = aOutline; vParams = aParams;
    gl_Position = vec4(aPos.x / uViewport.x * 2.0 - 1.0, 1.0 - aPos.y / uViewport.y * 2.0, 0.0, 1.0);
}
)";

// params: x radius (or grow for shapes without corners), y outline, z mode, w softness.
// Modes: 0 rounded rect, 1 circle, 2 glyph, 3 soft shadow, 4 triangle (apex up), 5 star,
// 6 crescent (circle of radius half.x bitten by one offset by half.y).
const char* kUiFs = R"(
in vec2 vLocal;
// one value per quad: flat inputs cost software GL no interpolation
flat in vec2 vHalf;
flat in vec4 vColor;
flat in vec4 vOutline;
flat in vec4 vParams;
uniform sampler2D uAtlas;
layout(location=0) out vec4 fragColor;

float sdRound(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdTri(vec2 p, vec2 h) {
    vec2 q = vec2(abs(p.x), p.y);
    vec2 n = normalize(vec2(2.0 * h.y, -h.x));
    return max(q.y - h.y, dot(q - vec2(0.0, -h.y), n));
}
float sdStar(vec2 p, float r) {
    const float an = 0.6283185;
    float a = atan(p.x, -p.y);
    float bn = mod(a, 2.0 * an) - an;
    vec2 q = length(p) * vec2(cos(bn), abs(sin(bn)));
    vec2 A = vec2(r, 0.0);
    vec2 B = 0.48 * r * vec2(cos(an), sin(an));
    vec2 ba = B - A, pa = q - A;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    float d = length(pa - ba * h);
    return (ba.x * pa.y - ba.y * pa.x) > 0.0 ? -d : d;
}

void main() {
#ifdef GLYPHS
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vLocal).r);
#else
    int mode = int(vParams.z + 0.5);
    float d;
#ifdef SHAPES
    // Icon-only shapes live in their own program: software GL pays for every branch.
    if (mode == 4) d = sdTri(vLocal, vHalf) - vParams.x;
    else if (mode == 5) d = sdStar(vLocal, vHalf.x) - vParams.x;
    else d = max(length(vLocal) - vHalf.x, vHalf.x * 0.93 - length(vLocal - vec2(vHalf.y, -vHalf.y * 0.6))) - vParams.x;
#else
    if (mode == 1) d = length(vLocal) - vHalf.x - vParams.x;
    else d = sdRound(vLocal, vHalf, min(vParams.x, min(vHalf.x, vHalf.y)));
#endif
    if (mode == 3) {
        float s = max(vParams.w, 0.5);
        fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(-s, s, d)));
        return;
    }
    float outer = clamp(0.5 - d, 0.0, 1.0);
    vec4 c = vColor;
    if (vParams.y > 0.0) {
        float inner = clamp(0.5 - (d + vParams.y), 0.0, 1.0);
        c = vec4(mix(vOutline.rgb, vColor.rgb, inner), mix(vOutline.a, vColor.a, inner));
    }
    fragColor = vec4(c.rgb, c.a * outer);
#endif
}
)";

// Takes 0xRRGGBB, so 0xFFF6E5 gives about (1.0, 0.965, 0.898) with the alpha passed apart.
glm::vec4 hex(uint32_t rgb, float a = 1.0f) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, a};
}

// Integer font sizes we really rasterise; in-between sizes scale the quads, so an
// animated label does not open a new font every frame.
int quantise(float px) {
    // Steps are 1 up to 24, 2 up to 64 and 4 above: 37.4 becomes 36 and 103 becomes 100. Callers
    // multiply by requested size over this value, which also covers sizes outside 4..256.
    int p = int(std::lround(std::clamp(px, 4.0f, 256.0f)));
    if (p <= 24) return p;
    if (p <= 64) return p & ~1;
    return p & ~3;
}

// For example, the bytes C3 A9 give 3, then 3 << 6 | 0x29 = 233, the code point of é. Malformed
// input yields '?' instead of an error.
void decodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = '?';
        int len = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) { cp = c & 0x1f; len = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0f; len = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; len = 4; }
        // A sequence cut off by the end of the string becomes one '?' and ends the decoding.
        if (i + size_t(len) > s.size()) { out.push_back('?'); break; }
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            // Only the bytes before the offending one are consumed, so decoding resumes at that
            // byte and a valid character there is not lost.
            if ((cc >> 6) != 2) { cp = '?'; len = k; break; }
            cp = (cp << 6) | (cc & 0x3f);
        }
        out.push_back(cp);
        i += size_t(len);
    }
}

}  // namespace

bool UiRenderer::init(const GlInfo& gl) {
    gl_ = gl;
    // One program per kind of quad: software GL pays for every branch of a shader on every pixel.
    progs_[kPanels] = buildProgram(gl, "ui", kUiVs, kUiFs);
    progs_[kShapes] = buildProgram(gl, "ui shapes", kUiVs, std::string("#define SHAPES 1\n") + kUiFs);
    progs_[kGlyphs] = buildProgram(gl, "ui text", kUiVs, std::string("#define GLYPHS 1\n") + kUiFs);
    // Leaves before any buffer or texture exists. shutdown() skips zero handles, so it can still
    // release the programs that did build.
    for (GLuint p : progs_)
        if (!p) return false;
    for (GLuint p : progs_) {
        glUseProgram(p);
        // The sampler unit is program state, so setting it once is enough. A program that does not
        // use the atlas reports location -1, which GL ignores.
        glUniform1i(glGetUniformLocation(p, "uAtlas"), 0);
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array remembers this element buffer binding, which is why flush() binds only the
    // vertex buffer again. The array buffer binding is not remembered, but each attribute pointer
    // below captures it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei st = sizeof(Vert);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(Vert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(Vert, local)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(Vert, half)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(Vert, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(Vert, outlineColor)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(Vert, params)));
    glBindVertexArray(0);

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // One channel is enough, since glyphs store coverage only and take their colour from the
    // vertices.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlas, kAtlas, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::error(std::string("ui: SDL_ttf init failed: ") + TTF_GetError());
        // A font problem does not fail init(): panels and icons still draw, text() returns early
        // and measure() estimates.
        fontFailed_ = true;
    }
    for (const char* p : kFontPaths) {
        // Opened only to see whether it exists; the first path that opens is used for all sizes.
        SDL_RWops* rw = SDL_RWFromFile(p, "rb");
        if (rw) {
            SDL_RWclose(rw);
            fontPath_ = p;
            break;
        }
    }
    if (fontPath_.empty()) {
        Log::error("ui: DejaVu Sans Bold not found; text will not be drawn");
        fontFailed_ = true;
    }
    // Room for 1024 quads at four vertices and six indices each; both vectors grow beyond that
    // when needed.
    verts_.reserve(4096);
    indices_.reserve(6144);
    return true;
}

void UiRenderer::shutdown() {
    for (auto& [px, fs] : fonts_) {
        // Outlined fonts are separate TTF_Font objects opened from the same file, so each is
        // closed as well as the plain one.
        for (auto& [o, f] : fs.outlined) TTF_CloseFont(f);
        if (fs.font) TTF_CloseFont(fs.font);
    }
    fonts_.clear();
    glyphs_.clear();
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (GLuint& p : progs_) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    atlas_ = vbo_ = ibo_ = vao_ = 0;
}

// ---------------------------------------------------------------- fonts and glyphs

UiRenderer::FontSet* UiRenderer::fontFor(int px) {
    // Once set, this flag turns off text for good, so a broken font is not reopened for every
    // label.
    if (fontFailed_) return nullptr;
    auto it = fonts_.find(px);
    if (it != fonts_.end()) return &it->second;
    if (fonts_.size() >= 32) {
        // Too many sizes in play: start over rather than grow without bound.
        flush();
        // This invalidates every FontSet pointer handed out earlier. text() is unaffected, because
        // its later glyph() calls ask for the size it has just looked up and so return above.
        for (auto& [p, fs] : fonts_) {
            for (auto& [o, f] : fs.outlined) TTF_CloseFont(f);
            TTF_CloseFont(fs.font);
        }
        fonts_.clear();
        resetAtlas();
    }
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), px);
    if (!f) {
        Log::error(std::string("ui: cannot open font: ") + TTF_GetError());
        fontFailed_ = true;
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    FontSet fs;
    fs.font = f;
    fs.ascent = TTF_FontAscent(f);
    fs.height = TTF_FontLineSkip(f);
    // The pointer stays valid when the map grows, since unordered_map does not move its elements;
    // only the eviction above ends it.
    return &fonts_.emplace(px, fs).first->second;
}

TTF_Font* UiRenderer::outlinedFont(FontSet& fs, int px, int outline) {
    // Outline 0 shares the plain font. Other widths get their own font object, because the outline
    // is a setting of the font and switching it back and forth would affect the plain glyphs.
    if (outline <= 0) return fs.font;
    auto it = fs.outlined.find(outline);
    if (it != fs.outlined.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), px);
    // A null here costs only the outline: glyph() records it as not drawable, and the fill pass
    // still works.
    if (!f) return nullptr;
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    TTF_SetFontOutline(f, outline);
    fs.outlined[outline] = f;
    return f;
}

void UiRenderer::resetAtlas() {
    glyphs_.clear();
    // The texture itself is not cleared. Forgetting the glyphs is enough, as new ones overwrite
    // the space. Queued quads must be flushed before this is called.
    shelfX_ = shelfY_ = shelfH_ = 0;
}

bool UiRenderer::packGlyph(SDL_Surface* s, Glyph& g) {
    int w = s->w, h = s->h;
    // Too big even for an empty atlas. Refusing it here guarantees that the glyph fits after the
    // reset below.
    if (w + 2 > kAtlas || h + 2 > kAtlas) return false;
    // Glyphs fill a shelf from left to right, and a new shelf starts below the tallest glyph of
    // the last one. The extra texel separates neighbours under linear filtering.
    if (shelfX_ + w + 1 > kAtlas) {
        shelfX_ = 0;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlas) {
        // Full: draw what uses the old contents, then evict everything.
        flush();
        resetAtlas();
    }
    scratch_.resize(size_t(w) * size_t(h));
    SDL_LockSurface(s);
    const auto* px = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch, which can be larger than w * 4. In ARGB8888 the top byte is
        // alpha, where blended text keeps its coverage.
        const auto* row = reinterpret_cast<const uint32_t*>(px + size_t(y) * size_t(s->pitch));
        for (int x = 0; x < w; ++x) scratch_[size_t(y) * size_t(w) + size_t(x)] = uint8_t((row[x] >> 24) & 255);
    }
    SDL_UnlockSurface(s);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Rows in scratch_ are w bytes with no padding. With GL's default alignment of 4, a glyph 5
    // texels wide would be read as 8 bytes a row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // No flush is needed for the upload itself, because no queued quad uses this part of the
    // atlas.
    glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w, h, GL_RED, GL_UNSIGNED_BYTE, scratch_.data());
    g.uv0 = glm::vec2(float(shelfX_), float(shelfY_)) / float(kAtlas);
    g.uv1 = glm::vec2(float(shelfX_ + w), float(shelfY_ + h)) / float(kAtlas);
    g.size = {w, h};
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

const UiRenderer::Glyph& UiRenderer::glyph(int px, int outline, uint32_t cp) {
    // The code point fills the low 32 bits, the outline starts at bit 32 and the size at bit 40,
    // so an outline must stay below 256 to keep keys distinct.
    uint64_t key = (uint64_t(px) << 40) | (uint64_t(outline) << 32) | cp;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (FontSet* fs = fontFor(px)) {
        int minx, maxx, miny, maxy, adv = 0;
        // The advance comes from the plain font even for an outlined glyph, so the outline and
        // fill passes of text() move the pen alike.
        if (TTF_GlyphMetrics32(fs->font, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = adv;
        if (TTF_Font* f = outlinedFont(*fs, px, outline)) {
            // Spaces and control characters get no picture but keep their advance.
            SDL_Surface* s = cp > ' ' ? TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255}) : nullptr;
            if (s) {
                SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
                if (conv) g.ok = packGlyph(conv, g);
                SDL_FreeSurface(conv);
                SDL_FreeSurface(s);
            }
        }
    }
    // Failures are stored too, so an undrawable glyph is not rasterised again each frame. The
    // entry goes in after packGlyph, which may have emptied the map.
    return glyphs_.emplace(key, g).first->second;
}

glm::vec2 UiRenderer::measure(const std::string& s, float pixelSize) {
    int px = quantise(pixelSize);
    FontSet* fs = fontFor(px);
    // An estimate that keeps layouts usable without a font. It counts bytes, not characters: ten
    // bytes at size 20 give 110 by 24.
    if (!fs) return {0.55f * pixelSize * float(s.size()), pixelSize * 1.2f};
    float k = pixelSize / float(px);
    decodeUtf8(s, codepoints_);
    float best = 0, w = 0;
    int lines = 1;
    uint32_t prev = 0;
    for (uint32_t cp : codepoints_) {
        if (cp == '\n') {
            best = std::max(best, w);
            w = 0;
            prev = 0;
            ++lines;
            continue;
        }
        // Uses the same kerning, advances and scale as text(), so a measured width matches the
        // drawn one. Kerning does not carry over a line break.
        if (prev) w += float(TTF_GetFontKerningSizeGlyphs32(fs->font, prev, cp));
        int minx, maxx, miny, maxy, adv = 0;
        TTF_GlyphMetrics32(fs->font, cp, &minx, &maxx, &miny, &maxy, &adv);
        w += float(adv);
        prev = cp;
    }
    best = std::max(best, w);
    return {best * k, float(fs->height * lines) * k};
}

// ---------------------------------------------------------------- batching

void UiRenderer::shape(int mode, glm::vec2 c, glm::vec2 half, float radius, glm::vec4 color, float outline,
                       glm::vec4 oc, float rot, float softness) {
    // An alpha of 0.002 is about half a step of an 8-bit channel, so such a shape would not show.
    // A visible outline still draws around a clear fill.
    if (color.a <= 0.002f && (outline <= 0 || oc.a <= 0.002f)) return;
    useBatch(mode >= 4 ? kShapes : kPanels);
    // For circles and icon shapes the shader pushes the edge outward by the radius, so the quad
    // must grow with it. A rounded rectangle only has its corners cut.
    float grow = (mode == 1 || mode >= 4) ? std::max(radius, 0.0f) : 0.0f;
    glm::vec2 ext = half + glm::vec2(grow + softness + 1.5f);
    // For a star or crescent half.y is not an extent: the star ignores it and the crescent uses it
    // as the offset of the bite. The quad is therefore square, from half.x.
    if (mode == 5 || mode == 6) ext = glm::vec2(half.x + grow + softness + 1.5f);
    float cs = std::cos(rot), sn = std::sin(rot);
    auto xf = [&](glm::vec2 l) { return c + glm::vec2(l.x * cs - l.y * sn, l.x * sn + l.y * cs); };
    // Read after useBatch(), which may flush and restart the vertex count at zero.
    uint32_t base = uint32_t(verts_.size());
    glm::vec4 p(radius, outline, float(mode), softness);
    const glm::vec2 corners[4] = {{-ext.x, -ext.y}, {ext.x, -ext.y}, {ext.x, ext.y}, {-ext.x, ext.y}};
    // Only the position is rotated. The local coordinates stay upright, so the shader's distance
    // functions need to know nothing about rotation.
    for (auto& l : corners) verts_.push_back({xf(l), l, half, color, oc, p});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiRenderer::useBatch(int kind) {
    // Quads must appear in command order, so a change of kind draws the queue first. Panel, text,
    // panel costs three draw calls, while three panels in a row cost one.
    if (kind == batch_) return;
    flush();
    batch_ = kind;
}

void UiRenderer::flush() {
    if (indices_.empty()) return;
    const GLuint prog = progs_[size_t(batch_)];
    glUseProgram(prog);
    glUniform2f(glGetUniformLocation(prog, "uViewport"), float(viewport_.x), float(viewport_.y));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t vb = verts_.size() * sizeof(Vert), ib = indices_.size() * sizeof(uint32_t);
    // A fresh store for each batch means the driver need not wait for an earlier draw that still
    // reads the old data.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), verts_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), indices_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_INT, nullptr);
    verts_.clear();
    indices_.clear();
}

void UiRenderer::rect(const gfx::UiCmd& c) {
    // A negative size is allowed: the centre comes from the signed size and the extent from its
    // absolute value.
    glm::vec2 half = glm::abs(c.size) * 0.5f, centre = c.pos + c.size * 0.5f;
    if (c.shadow > 0) {
        const glm::vec2 at = centre + glm::vec2(0, c.shadow);
        const glm::vec4 shade(0.16f, 0.12f, 0.14f, 0.28f * c.color.a);
        const float soft = c.shadow * 0.9f + 2.0f;
        // The cheaper ring works only if nothing shows through. A translucent fill or outline
        // would reveal the hole, so it gets the whole shadow.
        if (c.color.a >= 0.999f && (c.outline <= 0 || c.outlineColor.a >= 0.999f))
            shadowRing(at, half, c.radius, shade, soft, centre, half);
        else
            shape(3, at, half, c.radius, shade, 0, {}, 0, soft);
    }
    shape(0, centre, half, c.radius, c.color, c.outline, c.outlineColor);
}

// A soft shadow under an opaque panel: the panel covers the shadow's middle whole, so only
// the ring around it is shaded (most of a shadow's pixels otherwise).
void UiRenderer::shadowRing(glm::vec2 c, glm::vec2 half, float radius, glm::vec4 color, float softness,
                            glm::vec2 panelCentre, glm::vec2 panelHalf) {
    if (color.a <= 0.002f) return;
    useBatch(kPanels);
    const glm::vec2 ext = half + glm::vec2(softness + 1.5f);
    // the panel's inside, clear of its rounded corners and edge antialiasing, in the shadow's frame
    const float inset = std::min(radius, std::min(panelHalf.x, panelHalf.y)) + 1.0f;
    // For a panel of half size (100, 50), radius 10 and shadow 10, ext is (112.5, 62.5), inset is
    // 11, and the hole runs from (-89, -49) to (89, 29). That spares 178 by 78 of the 225 by 125
    // pixels, about half.
    glm::vec2 lo = panelCentre - panelHalf + inset - c, hi = panelCentre + panelHalf - inset - c;
    lo = glm::clamp(lo, -ext, ext);
    hi = glm::clamp(hi, -ext, ext);
    // Same mode, half size and local coordinates as a full shadow quad, so the ring's pixels get
    // the same shade as they would there.
    const glm::vec4 p(radius, 0, 3.0f, softness);
    auto quad = [&](glm::vec2 a, glm::vec2 b) {
        if (b.x <= a.x || b.y <= a.y) return;
        const uint32_t base = uint32_t(verts_.size());
        const glm::vec2 corners[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
        for (auto& l : corners) verts_.push_back({c + l, l, half, color, {}, p});
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    // The hole is empty when the radius reaches half the shorter side, as on a pill shape; one
    // full quad is drawn then.
    if (hi.x <= lo.x || hi.y <= lo.y) {
        quad(-ext, ext);
        return;
    }
    // The four strips meet without overlapping, since a translucent shade blended twice would show
    // as a darker band.
    quad(-ext, {ext.x, lo.y});             // above the hole
    quad({-ext.x, hi.y}, ext);             // below
    quad({-ext.x, lo.y}, {lo.x, hi.y});    // left
    quad({hi.x, lo.y}, {ext.x, hi.y});     // right
}

void UiRenderer::circle(const gfx::UiCmd& c) {
    // Here pos is the centre and size.x the radius, unlike rect(), where pos is a corner. The
    // shadow is a rounded rectangle whose radius equals its half size, which makes it round.
    float r = std::abs(c.size.x);
    if (c.shadow > 0)
        shape(3, c.pos + glm::vec2(0, c.shadow), glm::vec2(r), r, glm::vec4(0.16f, 0.12f, 0.14f, 0.28f * c.color.a), 0,
              {}, 0, c.shadow * 0.9f + 2.0f);
    shape(1, c.pos, glm::vec2(r), 0, c.color, c.outline, c.outlineColor);
}

void UiRenderer::text(const std::string& s, glm::vec2 anchor, float size, glm::vec4 color, float outline,
                      glm::vec4 oc, gfx::TextAlign align) {
    if (s.empty() || size <= 0.5f) return;
    int px = quantise(size);
    FontSet* fs = fontFor(px);
    if (!fs) return;
    float k = size / float(px);
    // The outline is given in screen pixels but rasterised in font pixels, hence the division by
    // k. It is at least 1, so a thin outline does not round away.
    int opx = outline > 0 ? std::max(1, int(std::lround(outline / k))) : 0;
    decodeUtf8(s, codepoints_);
    int lines = 1 + int(std::count(codepoints_.begin(), codepoints_.end(), uint32_t('\n')));
    float lineH = float(fs->height) * k;
    size_t start = 0;
    for (int line = 0; line < lines; ++line) {
        size_t end = start;
        while (end < codepoints_.size() && codepoints_[end] != '\n') ++end;
        // Line width for alignment.
        float w = 0;
        uint32_t prev = 0;
        for (size_t i = start; i < end; ++i) {
            if (prev) w += float(TTF_GetFontKerningSizeGlyphs32(fs->font, prev, codepoints_[i]));
            // May rasterise the glyph, and with a full atlas draw the queue and evict glyphs. Only
            // the advance is taken here, so an eviction does no harm.
            w += float(glyph(px, 0, codepoints_[i]).advance);
            prev = codepoints_[i];
        }
        w *= k;
        float x0 = anchor.x - (align == gfx::TextAlign::Center ? w * 0.5f : align == gfx::TextAlign::Right ? w : 0.0f);
        // Centres the whole block on the anchor: two lines sit half a line height above and below
        // it.
        float centreY = anchor.y + (float(line) - float(lines - 1) * 0.5f) * lineH;
        float baseline = centreY + 0.36f * size;  // centres the cap height on the anchor
        float top = baseline - float(fs->ascent) * k;
        // Outline first for the whole line so it never covers a neighbour's fill.
        for (int pass = opx > 0 ? 0 : 1; pass < 2; ++pass) {
            int o = pass == 0 ? opx : 0;
            glm::vec4 col = pass == 0 ? oc : color;
            float pen = x0;
            prev = 0;
            for (size_t i = start; i < end; ++i) {
                uint32_t cp = codepoints_[i];
                if (prev) pen += float(TTF_GetFontKerningSizeGlyphs32(fs->font, prev, cp)) * k;
                // Looked up before the quad is started, because packing a new glyph can flush the
                // queue, and `base` must be the vertex count after that.
                Glyph g = glyph(px, o, cp);
                if (g.ok) {
                    useBatch(kGlyphs);
                    // An outlined picture is wider by o font pixels on each side, so it starts
                    // that much further left and up to keep the letter under its fill.
                    glm::vec2 p0(pen - float(o) * k, top - float(o) * k);
                    glm::vec2 p1 = p0 + glm::vec2(g.size) * k;
                    uint32_t base = uint32_t(verts_.size());
                    glm::vec4 prm(0, 0, 2, 0);
                    // Text quads carry atlas coordinates in the slot that other shapes use for
                    // local position; the glyph program reads only these and the colour.
                    verts_.push_back({{p0.x, p0.y}, {g.uv0.x, g.uv0.y}, {}, col, {}, prm});
                    verts_.push_back({{p1.x, p0.y}, {g.uv1.x, g.uv0.y}, {}, col, {}, prm});
                    verts_.push_back({{p1.x, p1.y}, {g.uv1.x, g.uv1.y}, {}, col, {}, prm});
                    verts_.push_back({{p0.x, p1.y}, {g.uv0.x, g.uv1.y}, {}, col, {}, prm});
                    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                }
                // Moves on even when nothing was drawn, so spaces and undrawable characters still
                // take up their width.
                pen += float(g.advance) * k;
                prev = cp;
            }
        }
        // Steps over the newline. After a trailing newline this equals the length, and the last
        // line is empty.
        start = end + 1;
    }
}

// ---------------------------------------------------------------- icons

void UiRenderer::icon(const gfx::UiCmd& c) {
    // Icons are square: the shorter side sets the size and the picture is centred in the command's
    // box.
    const float side = std::min(std::abs(c.size.x), std::abs(c.size.y));
    if (side < 2) return;
    const glm::vec2 ctr = c.pos + c.size * 0.5f;
    const Icon* icon = icons_.find(c.text);
    iconShapes_.clear();
    layoutIcon(icon ? *icon : IconSet::fallbackTile(), ctr, side, c.color, iconShapes_);
    // Shapes are drawn in list order, so later ones cover earlier ones. The modes set here are the
    // numbers that the fragment shader tests.
    for (const IconShape& s : iconShapes_) {
        int mode = 0;
        switch (s.kind) {
            case IconShapeKind::RoundRect: mode = 0; break;
            case IconShapeKind::Circle: mode = 1; break;
            case IconShapeKind::Triangle: mode = 4; break;
            case IconShapeKind::Star: mode = 5; break;
            case IconShapeKind::Crescent: mode = 6; break;
        }
        shape(mode, s.centre, s.half, s.radius, s.color, s.outline, s.outlineColor, s.rot);
    }
    if (!icon) {
        // an unknown name shows its first letter, so a missing icon is visible but not broken
        std::string letter = c.text.empty() ? "?" : c.text.substr(0, 1);
        text(letter, ctr, side * 0.62f, hex(0xFFF6E5) * c.color, std::max(1.0f, side * 0.04f), hex(0x3A4256) * c.color,
             gfx::TextAlign::Center);
    }
}

void UiRenderer::draw(const std::vector<gfx::UiCmd>& cmds, glm::ivec2 viewport) {
    // At least 1 in each direction, because the vertex shader divides by it and the scissor box is
    // computed from it.
    viewport_ = glm::max(viewport, glm::ivec2(1));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colours are not premultiplied, so colour is weighted by source alpha. Alpha uses ONE
    // instead, so that the target gathers coverage: 0.5 over an empty target stays 0.5 and does
    // not become 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glm::vec4 clip(0);
    glDisable(GL_SCISSOR_TEST);
    for (const auto& c : cmds) {
        // Queued quads belong to the old clip, so they are drawn before the scissor changes. An
        // all-zero clip means none, which matches the state set before the loop.
        if (c.clip != clip) {
            flush();
            clip = c.clip;
            if (clip == glm::vec4(0)) {
                glDisable(GL_SCISSOR_TEST);
            } else {
                glEnable(GL_SCISSOR_TEST);
                // Negative sizes are raised to 0, since glScissor rejects them; the clip then
                // hides everything.
                int x = int(std::floor(clip.x)), w = std::max(0, int(std::ceil(clip.z)));
                int h = std::max(0, int(std::ceil(clip.w)));
                // GL counts scissor rows from the bottom and the UI from the top. In a viewport
                // 720 high, a clip at y 100 with height 50 starts at 720 - 100 - 50 = 570.
                int y = viewport_.y - int(std::floor(clip.y)) - h;
                glScissor(x, y, w, h);
            }
        }
        switch (c.kind) {
            case gfx::UiKind::Rect: rect(c); break;
            case gfx::UiKind::Circle: circle(c); break;
            case gfx::UiKind::Text:
                // For text, pos is the anchor and size.y the pixel size; size.x is not used.
                text(c.text, c.pos, c.size.y, c.color, c.outline, c.outlineColor, c.align);
                break;
            case gfx::UiKind::Icon: icon(c); break;
        }
    }
    // The last batch must be drawn while its own clip and blending are still set. Depth test and
    // culling stay off on return.
    flush();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

}  // namespace pa::desktop
