/*
 * Turns trees of UI components into flat lists of draw commands and hit rectangles, and turns
 * pointer and typing input into clicks, toggles, drags and text edits. Each root canvas keeps its
 * own commands, hits and "below" records; layout() orders the roots, rebuilds those whose kept
 * layout no longer holds and joins their hits into one list, which hitTest() reads from the back.
 * A rebuild walks visit, visitParts and visitContent, handing a context down by value, and moves
 * over the recorded spans of unchanged subtrees. handleInput() needs a current layout before it
 * hit tests, and runs clicks last because listeners may destroy widgets.
 */
#include "platform/ui.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "platform/content.h"
#include "platform/log.h"

namespace pa {

namespace {
// The first live component playing this part: what get<T>() finds, without a cast per component.
template <class T>
T* partOf(const GameObject* o, Component::UiPart part) {
    // The cast is unchecked: a component that reports this part has to be a T.
    for (auto& c : o->components())
        if (c->attachedUiPart() == part && !c->destroyPending()) return static_cast<T*>(c.get());
    return nullptr;
}
}  // namespace

namespace {

// The right and bottom edges are left out, so a point on the edge shared by two neighbours belongs
// to one of them, and a rectangle without area contains nothing.
bool inRect(const glm::vec4& r, glm::vec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w;
}

// All zeros stands for "no clip". A box without size at some other spot still counts as a clip,
// one that lets nothing through.
bool hasClip(const glm::vec4& c) { return c.z > 0 || c.w > 0 || c.x != 0 || c.y != 0; }

glm::vec4 intersect(const glm::vec4& a, const glm::vec4& b) {
    // Here `a` may be "no clip", which leaves `b` whole; `b` itself is taken as a real rectangle.
    // For {0,0,100,100} and {80,50,100,100} the result is {80,50,20,50}.
    if (!hasClip(a)) return b;
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    // an empty scissor still has to read as "clipped", so keep a 0-size box at a real spot
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

glm::vec4 withAlpha(glm::vec4 c, float a) {
    c.a *= a;
    return c;
}

// Commands are built where they go: no temporary to move and destroy per command.
void rectCmd(std::vector<gfx::UiCmd>& out, const UiContext& ctx, glm::vec4 color, float radius, float outline,
             glm::vec4 outlineColor, float shadow) {
    // The context's rectangle is in pixels already, while radius, outline and shadow arrive
    // unscaled and are multiplied here. Both colours take the alpha gathered from the groups
    // above.
    gfx::UiCmd& c = out.emplace_back();
    c.kind = gfx::UiKind::Rect;
    c.pos = {ctx.rect.x, ctx.rect.y};
    c.size = {ctx.rect.z, ctx.rect.w};
    c.color = withAlpha(color, ctx.alpha);
    c.radius = radius * ctx.scale;
    c.outline = outline * ctx.scale;
    c.outlineColor = withAlpha(outlineColor, ctx.alpha);
    c.shadow = shadow * ctx.scale;
    c.clip = ctx.clip;
}

// `px` must already include the context's scale, while `outline` must not: it is scaled here.
void textCmd(std::vector<gfx::UiCmd>& out, const UiContext& ctx, const std::string& text, float px, glm::vec4 color,
             UiAlign align, float outline, glm::vec4 outlineColor) {
    gfx::UiCmd& c = out.emplace_back();
    c.kind = gfx::UiKind::Text;
    // The command's position is an anchor point, not a corner: the vertical middle of the
    // rectangle, with x at its left edge, centre or right edge to match the alignment. The size
    // holds just the font size, in y.
    float y = ctx.rect.y + ctx.rect.w * 0.5f;
    float x = ctx.rect.x + ctx.rect.z * 0.5f;
    c.align = gfx::TextAlign::Center;
    if (align == UiAlign::Left) {
        x = ctx.rect.x;
        c.align = gfx::TextAlign::Left;
    } else if (align == UiAlign::Right) {
        x = ctx.rect.x + ctx.rect.z;
        c.align = gfx::TextAlign::Right;
    }
    c.pos = {x, y};
    c.size = {0, px};
    c.color = withAlpha(color, ctx.alpha);
    c.outline = outline * ctx.scale;
    c.outlineColor = withAlpha(outlineColor, ctx.alpha);
    c.text = text;
    c.clip = ctx.clip;
}

// The largest font size (down to half the wished one) whose text fits the width.
float fitText(const Services& s, const std::string& text, float px, float width) {
    // With nothing to measure, no room or no measuring function, the wished size is returned as it
    // is.
    if (text.empty() || width <= 0 || !s.measureText) return px;
    float w = s.measureText(text, px);
    if (w <= width) return px;
    // Takes the width to grow in proportion to the size. Text 300 wide at 40 px gets 26.7 px in a
    // width of 200; in a width of 100 it would get 13.3 but stops at 20 and may run over.
    return std::max(px * 0.5f, px * width / w);
}

// Scales a placed rectangle down about its pivot until it fits in `area`, then moves it inside.
void fitInside(UiContext& ctx, const glm::vec4& area, glm::vec2 pivot) {
    glm::vec4& r = ctx.rect;
    // A side of zero would be divided by below, so such rectangles stay as they were placed.
    if (r.z <= 0 || r.w <= 0 || area.z <= 0 || area.w <= 0) return;
    float k = std::min({1.0f, area.z / r.z, area.w / r.w});
    if (k < 1.0f) {
        // The pivot point keeps its place while the rectangle shrinks around it. With x 100, width
        // 200 and pivot 0.5 in an area 100 wide, k is 0.5, the pivot stays at 200 and the result
        // is x 150, width 100.
        glm::vec2 at{r.x + r.z * pivot.x, r.y + r.w * pivot.y};
        r = {at.x - r.z * k * pivot.x, at.y - r.w * k * pivot.y, r.z * k, r.w * k};
        // The scale shrinks too, so text, outlines and children inside keep their proportion to
        // the box.
        ctx.scale *= k;
    }
    // The clamps need a rectangle no larger than the area, which is why the shrinking comes first.
    r.x = std::clamp(r.x, area.x, area.x + area.z - r.z);
    r.y = std::clamp(r.y, area.y, area.y + area.w - r.w);
}

// Rows of a flow layout: fills `out` with each active child's rectangle and returns the
// height the rows take (with padding).
float flowRows(const FlowLayout& flow, GameObject* obj, const UiContext& ctx,
               std::vector<std::pair<GameObject*, glm::vec4>>& out, int& rowsUsed) {
    const float pad = flow.padding * ctx.scale, gap = flow.spacing * ctx.scale;
    const float width = std::max(0.0f, ctx.rect.z - 2 * pad);
    struct Item {
        GameObject* obj;
        glm::vec2 size;
    };
    // Starting with one empty row keeps rows.back() valid from the first child on.
    std::vector<std::vector<Item>> rows(1);
    float rowWidth = 0;
    for (GameObject* ch : obj->children()) {
        if (!ch->activeSelf()) continue;
        UiRect* cr = partOf<UiRect>(ch, Component::UiPart::Rect);
        // A child without a rectangle counts as an item of no size; it still takes a place in its
        // row and a gap beside it.
        glm::vec2 sz = cr ? glm::max(cr->size * ctx.scale, glm::vec2(0)) : glm::vec2(0);
        // Both sides shrink by the same factor, so the item keeps its shape: 300 by 100 in a row
        // 150 wide becomes 150 by 50.
        if (sz.x > width && width > 0) sz *= width / sz.x;  // one item wider than the row shrinks
        // The gap counts only between items. With width 300, gap 10 and items 140 wide, the row
        // needs 140, then 290; a third would need 440, so it opens a new row.
        float need = rows.back().empty() ? sz.x : rowWidth + gap + sz.x;
        if (!rows.back().empty() && need > width) {
            rows.emplace_back();
            need = sz.x;
        }
        rows.back().push_back({ch, sz});
        rowWidth = need;
    }
    // Positions need the finished rows, since each row is centred by its total width and each item
    // by the row's tallest one; hence a second pass.
    float y = ctx.rect.y + pad;
    int used = 0;
    for (auto& row : rows) {
        if (row.empty()) continue;
        float w = 0, h = 0;
        for (auto& it : row) {
            w += it.size.x;
            h = std::max(h, it.size.y);
        }
        w += gap * float(row.size() - 1);
        float x = ctx.rect.x + (ctx.rect.z - w) * 0.5f;
        for (auto& it : row) {
            out.push_back({it.obj, {x, y + (h - it.size.y) * 0.5f, it.size.x, it.size.y}});
            x += it.size.x + gap;
        }
        y += h + gap;
        ++used;
    }
    rowsUsed = used;
    // y has run one gap past the last row, so that gap is taken back and the lower padding added.
    // Two rows 40 high with gap 10 and padding 5 give 105 - 10 + 5 = 100.
    return used ? y - gap + pad - ctx.rect.y : 2 * pad;
}

}  // namespace

// ---- bindings ----

bool UiCall::run(const Scene& scene) const {
    GameObject* obj = object.get();
    // A direct reference wins over the target id, which is looked up only when the reference
    // yields nothing. A leading '#' is not part of the id.
    if (!obj && !target.empty()) obj = scene.findByContentId(target[0] == '#' ? target.substr(1) : target);
    if (!obj) {
        Log::warn("ui: a bound call to '" + operation + "' has no target '" + target + "'");
        return false;
    }
    // The first enabled component that accepts the operation ends the search. Returning at once
    // also keeps the loop from reading the component list after a call that may have changed it.
    for (auto& c : obj->components())
        if (c->enabled() && c->callOperation(operation)) return true;
    Log::warn("ui: '" + obj->name + "' has no operation '" + operation + "'");
    return false;
}

void runUiCalls(const Scene& scene, const std::vector<UiCall>& calls) {
    // a call may change the list's owner (a scene change); copy first
    auto copy = calls;
    // A call that fails has logged its own warning; the ones after it still run.
    for (auto& c : copy) c.run(scene);
}

// ---- layout ----

glm::vec4 UiRect::place(const glm::vec4& parent, float scale, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot,
                        glm::vec2 pos, glm::vec2 size) {
    // Works out one axis at a time: index i is the start and i + 2 the length. `size` is added to
    // the span between the anchors, so with equal anchors it is the whole length. Parent 0 to
    // 1000, anchors 0 and 1, size -100, scale 2, pivot 0.5: the length is 800, the pivot lies at
    // 500 and the start at 100.
    glm::vec4 r;
    for (int i = 0; i < 2; ++i) {
        float p0 = parent[i], pl = parent[i + 2];
        float a0 = p0 + aMin[i] * pl, a1 = p0 + aMax[i] * pl;
        float span = a1 - a0;
        float len = std::max(0.0f, span + size[i] * scale);
        float pivotPx = a0 + span * pivot[i] + pos[i] * scale;
        r[i] = pivotPx - pivot[i] * len;
        r[i + 2] = len;
    }
    return r;
}

// Tests the rectangle stored by the last layout that reached this component; nothing is laid out
// here.
bool UiRect::contains(glm::vec2 p) const { return inRect(rect_, p); }

// ---- graphics ----

void Panel::emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) {
    rectCmd(out, ctx, color, cornerRadius, outline, outlineColor, shadow);
}

void Image::emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) {
    // Without an icon name the image is a plain filled rectangle.
    if (icon.empty()) {
        rectCmd(out, ctx, color, 0, 0, color, 0);
        return;
    }
    gfx::UiCmd& c = out.emplace_back();
    c.kind = gfx::UiKind::Icon;
    glm::vec2 size{ctx.rect.z, ctx.rect.w};
    glm::vec2 pos{ctx.rect.x, ctx.rect.y};
    if (preserveAspect) {
        // The largest centred square is used: a 200 by 100 rectangle gives a 100 square, moved 50
        // to the right.
        float side = std::min(size.x, size.y);
        pos += (size - glm::vec2(side)) * 0.5f;
        size = glm::vec2(side);
    }
    c.pos = pos;
    c.size = size;
    c.color = withAlpha(color, ctx.alpha);
    c.text = icon;
    c.clip = ctx.clip;
}

float Label::fittedPixelSize(const UiContext& ctx) const {
    float px = size * ctx.scale;
    if (!shrinkToFit || !services().measureText) return px;
    return fitText(services(), text, px, ctx.rect.z);
}

void Label::emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) {
    if (text.empty() || color.a <= 0.0f) return;
    // a fading label fades its outline with it
    glm::vec4 line = outlineColor;
    line.a *= std::min(1.0f, color.a);
    textCmd(out, ctx, text, fittedPixelSize(ctx), color, align, outline, line);
}

// ---- button ----

void Button::addListener(std::function<void()> fn, const Life& owner) {
    // Whether an owner was given is stored apart from the owner, so a listener without one can be
    // told from a listener whose owner is no longer alive.
    listeners_.push_back({std::move(fn), owner, bool(owner)});
}

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // A listener may destroy this button. The token is held in a local, so after each call it can
    // tell whether members may still be touched.
    Life self = life();
    // The loop runs over a copy, because a listener may add others and so move the vector.
    auto listeners = listeners_;
    for (auto& l : listeners) {
        // Listeners registered with an owner fall silent once that owner is gone.
        if (l.owned && !(l.owner && l.owner->alive)) continue;
        if (l.fn) l.fn();
        if (!self->alive) return;
    }
    // Calls bound as data run after the listeners added in code, and only if the button outlived
    // those.
    runUiCalls(scene(), onClick);
}

bool Button::callOperation(std::string_view name) {
    // The operation counts as handled even when click() ignores it because the button is disabled;
    // otherwise UiCall::run would go on searching and log a missing operation.
    if (name == "Click") {
        click();
        return true;
    }
    return false;
}

void Button::setPressed(bool on) {
    // Repeated calls with the same state do nothing, so the input code may release a button on
    // several paths without restarting the animation.
    if (pressed_ == on) return;
    pressed_ = on;
    changed();
    GameObject* obj = &object();
    auto& tw = scene().tweens();
    // The earlier press or release animation is stopped first, or two would drive the same scale.
    // The new one starts from the current scale, so a quick tap turns back midway without a jump.
    tw.kill(this);
    float from = obj->localScale().x;
    tw.value(life(), this, from, on ? kPressScale : 1.0f, on ? 0.06f : 0.1f,
             [obj](float v) { obj->setLocalScale(glm::vec3(v)); })
        .ease(on ? Ease::OutQuad : Ease::OutBack)
        .unscaled();
}

void Button::emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) {
    // The button looks live only if its own flag and the groups above it both allow it, the same
    // two conditions the hit list is built from.
    bool live = interactable && ctx.interactable;
    glm::vec4 col = !live ? disabledColor : (pressed_ ? pressedColor : normalColor);
    glm::vec4 line = live ? outlineColor : glm::vec4(0.42f, 0.43f, 0.45f, 1.0f);
    rectCmd(out, ctx, col, cornerRadius, outline, line, pressed_ ? shadow * 0.4f : shadow);
    if (!text.empty()) {
        UiContext inner = ctx;
        float pad = 16 * ctx.scale;
        // The text keeps 16 scaled units free on each side and shrinks to what remains: a button
        // 200 wide at scale 1 leaves 168.
        inner.rect = {ctx.rect.x + pad, ctx.rect.y, std::max(0.0f, ctx.rect.z - 2 * pad), ctx.rect.w};
        float px = fitText(services(), text, textSize * ctx.scale, inner.rect.z);
        textCmd(out, inner, text, px, textColor, UiAlign::Center, 3, glm::vec4(0.18f, 0.17f, 0.17f, 1));
    }
}

// ---- progress bar ----

void ProgressBar::emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) {
    rectCmd(out, ctx, backColor, cornerRadius, outline, outlineColor, 0);
    // A fill that is not finite counts as empty. This has to be settled before the clamp, which
    // lets NaN through.
    float f = std::clamp(std::isfinite(fill) ? fill : 0.0f, 0.0f, 1.0f);
    if (f <= 0) return;
    UiContext inner = ctx;
    float inset = outline * ctx.scale;
    float w = std::max(0.0f, ctx.rect.z - 2 * inset);
    // The fill lies inside the outline and its width is a share of that inner width: a bar 200
    // wide with outline 4 at fill 0.5 and scale 1 gets (200 - 8) * 0.5 = 96.
    inner.rect = {ctx.rect.x + inset, ctx.rect.y + inset, w * f, std::max(0.0f, ctx.rect.w - 2 * inset)};
    // The radius loses the outline's thickness so that the inner corner runs along the outer one.
    rectCmd(out, inner, fillColor, std::max(0.0f, cornerRadius - outline), 0, fillColor, 0);
}

// ---- toggle ----

void Toggle::setIsOn(bool on) {
    // Setting the same value again ends here, so a listener that writes the state back causes no
    // endless round.
    if (isOn == on) return;
    isOn = on;
    changed();
    // The state is already written when listeners run. They are copied and the life token is
    // checked after each, as in Button::click, since any of them may destroy the toggle.
    Life self = life();
    auto listeners = listeners_;
    for (auto& l : listeners) {
        if (l.owned && !(l.owner && l.owner->alive)) continue;
        if (l.fn) l.fn(on);
        if (!self->alive) return;
    }
    runUiCalls(scene(), onChangedCalls);
}

void Toggle::addListener(std::function<void(bool)> fn, const Life& owner) {
    listeners_.push_back({std::move(fn), owner, bool(owner)});
}

bool Toggle::callOperation(std::string_view name) {
    if (name == "Toggle") {
        // Only this path respects `interactable`; setIsOn() changes the state of a disabled toggle
        // too. The operation counts as handled either way.
        if (interactable) setIsOn(!isOn);
        return true;
    }
    return false;
}

void Toggle::emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) {
    // The box is as tall as the row, up to 96 scaled units, and the text gets the width left after
    // the box and the gap.
    float side = std::min(ctx.rect.w, 96 * ctx.scale);
    UiContext box = ctx;
    box.rect = {ctx.rect.x, ctx.rect.y + (ctx.rect.w - side) * 0.5f, side, side};
    glm::vec4 outlineCol{0.55f, 0.42f, 0.30f, 1.0f};
    rectCmd(out, box, interactable ? boxColor : glm::vec4(0.8f, 0.8f, 0.8f, 1), 12, 4, outlineCol, 3);
    if (isOn) {
        UiContext check = box;
        // The mark is inset by 22 percent on each side: a box of 100 holds a mark of 56.
        float in = side * 0.22f;
        check.rect = {box.rect.x + in, box.rect.y + in, side - 2 * in, side - 2 * in};
        rectCmd(out, check, checkColor, 6, 0, checkColor, 0);
    }
    if (!text.empty()) {
        UiContext t = ctx;
        float gap = 20 * ctx.scale;
        t.rect = {ctx.rect.x + side + gap, ctx.rect.y, std::max(0.0f, ctx.rect.z - side - gap), ctx.rect.w};
        float px = fitText(services(), text, textSize * ctx.scale, t.rect.z);
        textCmd(out, t, text, px, textColor, UiAlign::Left, 0, textColor);
    }
}

// ---- text input ----

void TextInput::applyTyping(const std::string& typed, bool backspace) {
    std::string before = text;
    // Backspace is applied before the typed text, whatever order the keys had within the frame.
    if (backspace && !text.empty()) {
        // Steps back to the lead byte so that a whole code point goes. For a text ending in the
        // bytes C3 A9, i moves from A9 to C3 and both are erased.
        size_t i = text.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;  // UTF-8 continuation
        text.erase(i);
    }
    for (size_t i = 0; i < typed.size();) {
        unsigned char c = static_cast<unsigned char>(typed[i]);
        // The lead byte tells how many bytes belong together: E2 gives 3 because its top four bits
        // are 1110. A byte that starts no sequence is taken alone.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (c < 0x20 || c == 0x7f) {  // control characters are not text
            ++i;
            continue;
        }
        // maxLength counts bytes, not characters, and below zero it means zero. The first sequence
        // that is cut off or would exceed the limit ends the input, even if a shorter one follows.
        if (i + n > typed.size() || text.size() + n > size_t(std::max(0, maxLength))) break;
        text.append(typed, i, n);
        i += n;
    }
    // Compares the outcome, not the keys: a backspace followed by the same character changes
    // nothing and calls no one.
    if (text == before) return;
    changed();
    if (onChanged) onChanged(text);
}

void TextInput::emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) {
    glm::vec4 line = focused_ ? glm::vec4(0.40f, 0.75f, 0.30f, 1) : glm::vec4(0.55f, 0.42f, 0.30f, 1);
    rectCmd(out, ctx, glm::vec4(1.0f, 1.0f, 0.97f, 1.0f), 12, 4, line, 0);
    UiContext t = ctx;
    float pad = 20 * ctx.scale;
    t.rect = {ctx.rect.x + pad, ctx.rect.y, std::max(0.0f, ctx.rect.z - 2 * pad), ctx.rect.w};
    // The text is not shrunk to the field as a button's is, so it is clipped to it, within any
    // clip already in force.
    t.clip = intersect(ctx.clip, ctx.rect);
    bool empty = text.empty();
    std::string shown = empty ? placeholder : text;
    // A focused field shows its caret in place of the placeholder, even while it is empty.
    if (focused_) shown = text + "|";
    if (shown.empty()) return;
    glm::vec4 col = empty && !focused_ ? glm::vec4(0.6f, 0.55f, 0.5f, 1) : glm::vec4(0.30f, 0.22f, 0.16f, 1);
    textCmd(out, t, shown, textSize * ctx.scale, col, UiAlign::Left, 0, col);
}

bool UiRect::unseenFrom(glm::vec2 centre, float scale, const glm::vec4& s) const {
    // An extent not learnt yet counts as visible, so the tree is laid out once to learn it.
    if (!extentKnown_) return false;
    // The extent holds two corners relative to the centre at scale 1, which lets it serve for any
    // place and scale. {-50,-20,50,20} at scale 0.5 around (10,10) reaches from (-15,0) to
    // (35,20).
    const glm::vec4 e = extent_ * scale;
    const glm::vec2 lo = centre + glm::vec2(e.x, e.y), hi = centre + glm::vec2(e.z, e.w);
    if (std::max(hi.x - lo.x, hi.y - lo.y) < 1.0f) return true;  // shrunk below a pixel
    // text and outlines may spill out of their rectangles: a wide margin
    const glm::vec2 m = (hi - lo) * 0.25f + glm::vec2(8.0f);
    return hi.x + m.x < s.x || hi.y + m.y < s.y || lo.x - m.x > s.x + s.z || lo.y - m.y > s.y + s.w;
}

// ---- scroll list ----

void ScrollList::setScroll(float px) {
    // The upper bound is the one found by the last layout. A value that is not finite goes to the
    // top of the list, and changed() is called only if uiAssign reports a difference.
    if (uiAssign(scroll_, std::clamp(std::isfinite(px) ? px : 0.0f, 0.0f, maxScroll_))) changed();
}


// ---- system ----

float UiSystem::pixelScale() const {
    const auto& in = services_.input;
    // A usable scale from the input wins. Otherwise the shorter screen side is measured against
    // 1080, so 720 by 1280 gives 0.667, and a screen without size gives 1.
    if (in.uiScale > 0 && std::isfinite(in.uiScale)) return in.uiScale;
    float shortSide = std::min(in.screenSize.x, in.screenSize.y);
    return shortSide > 0 ? shortSide / 1080.0f : 1.0f;
}

namespace {
bool sameCmd(const gfx::UiCmd& a, const gfx::UiCmd& b) {
    // Used to check kept layouts against fresh ones. A field added to the command has to be
    // compared here too, or the check will not notice it going stale.
    return a.kind == b.kind && a.pos == b.pos && a.size == b.size && a.color == b.color && a.radius == b.radius &&
           a.outline == b.outline && a.outlineColor == b.outlineColor && a.shadow == b.shadow && a.align == b.align &&
           a.text == b.text && a.clip == b.clip;
}

bool sameContext(const UiContext& a, const UiContext& b) {
    // These are the inputs a subtree's output depends on besides its own components. A field
    // missing here would let subtrees be reused after it changed.
    return a.rect == b.rect && a.scale == b.scale && a.alpha == b.alpha && a.interactable == b.interactable &&
           a.blocksPointer == b.blocksPointer && a.clip == b.clip;
}

// The rectangles of other trees a layout was placed under still stand where they stood.
template <class It>
bool belowHolds(It from, It to) {
    for (It b = from; b != to; ++b) {
        const UiRect* r = b->rect.get();
        // A rectangle that no longer exists forces a new layout.
        if (!r) return false;
        const bool active = r->object().activeInHierarchy();
        // A hidden rectangle only has to be still hidden. Its place is not compared, because the
        // layout does not use it either.
        if (active != b->active || (active && r->rect() != b->at)) return false;
    }
    return true;
}
}  // namespace

bool UiSystem::keptLayoutHolds(const UiCanvas& c, const UiContext& screen) const {
    // The whole root can stay as it is if nothing in it was marked, the screen is the same and the
    // rectangles it was placed under have not moved.
    if (c.layoutDirty_ || !c.laidOut_ || c.screen_ != screen.rect || c.screenScale_ != screen.scale) return false;
    return belowHolds(c.below_.begin(), c.below_.end());
}

void UiSystem::layRoot(UiCanvas& c, const UiContext& screen, bool reuse) {
    // the previous layout stays at hand for the subtrees that did not change
    prevCmds_.swap(c.cmds_);
    prevHits_.swap(c.hits_);
    prevBelow_.swap(c.below_);
    c.cmds_.clear();
    c.hits_.clear();
    c.below_.clear();
    // Read before the canvas gets its new number: only rectangles carrying this generation have
    // spans that point into the lists just swapped out.
    prevGen_ = c.layoutGen_;
    reuse_ = reuse && c.laidOut_;
    // One counter serves all canvases, so a generation number also tells the layouts of different
    // roots apart.
    c.layoutGen_ = ++nextGen_;
    // Cleared before the walk, so a mark set during it lasts until the next layout.
    c.layoutDirty_ = false;
    c.laidOut_ = true;
    c.screen_ = screen.rect;
    c.screenScale_ = screen.scale;
    // The walk appends to the lists of root_, which is set only while it runs.
    root_ = &c;
    // The canvas's object counts as placed already: it takes the screen rectangle and its own
    // anchors are passed over.
    visit(&c.object(), screen, true);
    root_ = nullptr;
    prevCmds_.clear();
    prevHits_.clear();
    prevBelow_.clear();
}

bool UiSystem::reuseSubtree(UiRect& r, const UiContext& parent, bool placed) {
    // Reuse needs an unchanged tree, spans from the layout just before, the same way of placing
    // and exactly the same context.
    if (!reuse_ || r.treeChanged_ || r.layoutGen_ != prevGen_ || r.placed_ != placed || !sameContext(r.in_, parent))
        return false;
    // The spans must lie within the old lists before iterators are made from them.
    if (r.cmdsTo_ > prevCmds_.size() || r.hitsTo_ > prevHits_.size() || r.belowTo_ > prevBelow_.size()) return false;
    if (!belowHolds(prevBelow_.begin() + r.belowFrom_, prevBelow_.begin() + r.belowTo_)) return false;
    UiCanvas& c = *root_;
    auto move = [](auto& from, auto& to, uint32_t& a, uint32_t& b) {
        const auto at = uint32_t(to.size());
        to.insert(to.end(), std::make_move_iterator(from.begin() + a), std::make_move_iterator(from.begin() + b));
        // The end is worked out while `a` still holds the old start. A span 10 to 14 that lands at
        // 3 becomes 3 to 7.
        b = at + (b - a);
        a = at;
    };
    move(prevCmds_, c.cmds_, r.cmdsFrom_, r.cmdsTo_);
    move(prevHits_, c.hits_, r.hitsFrom_, r.hitsTo_);
    move(prevBelow_, c.below_, r.belowFrom_, r.belowTo_);
    // Only the top rectangle gets the new generation and spans. Those inside keep the old number,
    // so if a later layout has to open this subtree they fail the test above and are laid out
    // again.
    r.layoutGen_ = c.layoutGen_;
    ++subtreesReused_;
    return true;
}

void UiSystem::layout(const std::vector<Scene*>& scenes, std::vector<gfx::UiCmd>* out, bool overWorld, bool look) {
    hits_.clear();
    layoutCurrent_ = false;
    framesSinceLayout_ = 0;
    ++layouts_;
    // Markers are moved before any canvas is laid out, so the layouts below already see their new
    // places.
    if (overWorld)
        for (Scene* s : scenes) {
            if (!s) continue;
            auto& list = s->registry(UiOverWorld::kRegistry);
            for (size_t i = 0; i < list.size(); ++i)
                if (Component* c = list[i]; c->isActiveAndEnabled()) static_cast<UiOverWorld*>(c)->placeOverWorld();
        }
    // canvases that draw a tree of their own: a canvas inside another canvas is drawn as part
    // of its tree (the enabled canvases' objects sit in a small open-addressed set, so each
    // ancestor costs one probe or two)
    // each scene's canvases, looked up by name once per layout
    constexpr size_t kKnownScenes = 8;
    std::array<std::vector<Component*>*, kKnownScenes> canvasLists{};
    const auto canvasesOf = [&](size_t i) -> std::vector<Component*>& {
        // The first eight scenes have their list remembered for this layout; any beyond that are
        // looked up each time.
        if (i >= kKnownScenes) return scenes[i]->registry(UiCanvas::kRegistry);
        if (!canvasLists[i]) canvasLists[i] = &scenes[i]->registry(UiCanvas::kRegistry);
        return *canvasLists[i];
    };
    size_t count = 0;
    for (size_t si = 0; si < scenes.size(); ++si)
        if (scenes[si]) count += canvasesOf(si).size();
    // A power of two lets a mask replace the division, and at least twice the count keeps half the
    // slots empty, so every probe ends. 20 canvases need 40 and get 64.
    size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    canvasObjects_.assign(slots, nullptr);
    const auto slotOf = [mask = slots - 1](const GameObject* o) {
        // The lowest address bits carry little difference, so they are dropped; the multiplication
        // spreads the rest and the upper half of the product is used.
        return size_t((reinterpret_cast<uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    };
    for (size_t si = 0; si < scenes.size(); ++si) {
        if (!scenes[si]) continue;
        for (Component* comp : canvasesOf(si)) {
            if (!comp->enabled() || comp->destroyPending()) continue;
            GameObject* o = &comp->object();
            // Walks on to a free slot or to the object itself, so two canvases on one object share
            // a slot.
            size_t i = slotOf(o);
            while (canvasObjects_[i] && canvasObjects_[i] != o) i = (i + 1) & (slots - 1);
            canvasObjects_[i] = o;
        }
    }
    const auto isCanvas = [&](const GameObject* o) {
        for (size_t i = slotOf(o);; i = (i + 1) & (slots - 1)) {
            if (canvasObjects_[i] == o) return true;
            if (!canvasObjects_[i]) return false;
        }
    };
    // the same roots in the same scene order with the same sort orders as last time keep
    // last time's drawing order (most layouts)
    size_t n = 0;
    // The old list is compared in place as the roots are found. At the first difference it is cut
    // to the part that matched and the rest is appended: A, B, C turning into A, C is cut to A,
    // then gets C.
    bool same = true;
    for (size_t si = 0; si < scenes.size(); ++si) {
        if (!scenes[si]) continue;
        for (Component* comp : canvasesOf(si)) {
            auto* c = static_cast<UiCanvas*>(comp);
            GameObject* o = &c->object();
            if (o->destroyPending() || !o->activeInHierarchy() || !c->enabled()) continue;
            // a marker's canvas sits under world objects that hold no UI: no probe for those
            bool nested = false;
            for (GameObject* p = o->parent(); p && !nested; p = p->parent()) nested = p->hasUiLayer() && isCanvas(p);
            if (nested) continue;
            if (n < collected_.size() && collected_[n].first == c && collected_[n].second == c->sortOrder) {
                ++n;
                continue;
            }
            same = false;
            collected_.resize(n);
            collected_.emplace_back(c, c->sortOrder);
            ++n;
        }
    }
    // The second test catches roots missing at the end of the old list, which the loop above does
    // not meet.
    if (!same || n != collected_.size() || n != roots_.size()) {
        collected_.resize(n);
        roots_.clear();
        for (size_t i = 0; i < n; ++i) roots_.push_back({collected_[i].first, i});
        // by sort order, ties in scene order
        std::sort(roots_.begin(), roots_.end(), [](const Root& a, const Root& b) {
            // std::sort does not keep equal elements in order, so the position in the scenes
            // decides ties and the drawing order stays steady.
            return a.canvas->sortOrder != b.canvas->sortOrder ? a.canvas->sortOrder < b.canvas->sortOrder
                                                              : a.order < b.order;
        });
    }
    UiContext screen;
    screen.rect = {0, 0, services_.input.screenSize.x, services_.input.screenSize.y};
    screen.scale = pixelScale();
    size_t written = 0;
    // Existing spans are kept; new ones name no canvas, so they match none and are written in
    // full.
    if (look) lookSpans_.resize(roots_.size(), LookSpan{nullptr, 0, 0, 0});
    for (size_t ri = 0; ri < roots_.size(); ++ri) {
        Root& r = roots_[ri];
        UiCanvas& c = *r.canvas;
        // Roots go in drawing order, so a canvas placed under a rectangle of an earlier root is
        // checked against that root's new place.
        const bool kept = keptLayoutHolds(c, screen);
        if (kept) ++rootsKept_;
        else ++rootsLaidOut_;
        if (!kept) layRoot(c, screen, true);
        if (checkCache_) {
            // lay it out afresh, reusing nothing, and compare with what was kept or reused
            auto cmds = c.cmds_;
            auto hits = c.hits_;
            layRoot(c, screen, false);
            bool same = cmds.size() == c.cmds_.size() && hits.size() == c.hits_.size();
            for (size_t i = 0; same && i < cmds.size(); ++i) same = sameCmd(cmds[i], c.cmds_[i]);
            for (size_t i = 0; same && i < hits.size(); ++i)
                same = hits[i].element == c.hits_[i].element && hits[i].rect == c.hits_[i].rect &&
                       hits[i].clip == c.hits_[i].clip && hits[i].interactable == c.hits_[i].interactable;
            if (!same) {
                ++cacheMisses_;
                Log::warn("ui: the kept layout of '" + c.object().name +
                          "' differs from a fresh one: a field changed without telling the layout");
            }
        }
        // Appended in drawing order, which makes the last entry the topmost one for hitTest().
        hits_.insert(hits_.end(), c.hits_.begin(), c.hits_.end());
        if (!out) continue;
        if (!look) {
            // Here the commands are added after whatever the caller's list already holds.
            out->insert(out->end(), c.cmds_.begin(), c.cmds_.end());
            continue;
        }
        // the same layout of the same root where the last look wrote it is there already
        // (every layout of a root has a generation of its own)
        LookSpan& span = lookSpans_[ri];
        const size_t n = c.cmds_.size();
        // A root that starts elsewhere is written again even if unchanged: if the first root grows
        // from 10 to 12 commands, the second no longer starts at 10.
        if (span.canvas != &c || span.gen != c.layoutGen_ || span.at != written || span.count != n ||
            written + n > out->size()) {
            for (size_t i = 0; i < n; ++i) {
                if (written + i < out->size()) (*out)[written + i] = c.cmds_[i];
                else out->push_back(c.cmds_[i]);
            }
            span = {&c, c.layoutGen_, written, n};
        }
        written += n;
    }
    // Cuts off what a longer earlier look left at the end.
    if (out && look) out->resize(written);
}

UiSystem::Parts UiSystem::partsOf(const GameObject* obj) {
    // one walk over the components finds every UI part this object plays
    Parts p;
    for (auto& comp : obj->components()) {
        const Component::UiPart part = comp->attachedUiPart();
        if (part == Component::UiPart::Element || part == Component::UiPart::List) p.elements = true;
        if (part == Component::UiPart::None || comp->destroyPending()) continue;
        // The first live rectangle and the first live flow count. Whether they are enabled is left
        // to visitParts.
        if (part == Component::UiPart::Rect && !p.rect) p.rect = static_cast<UiRect*>(comp.get());
        else if (part == Component::UiPart::Flow && !p.flowFound) {
            p.flowFound = true;
            p.flow = static_cast<FlowLayout*>(comp.get());
        } else if (part == Component::UiPart::Group) {
            p.groups = true;
        }
    }
    return p;
}

void UiSystem::visit(GameObject* obj, const UiContext& parent, bool placed) {
    if (!obj->activeSelf() || obj->destroyPending()) return;
    const Parts parts = partsOf(obj);
    // The canvas's own object is not cached as a rectangle; keeping the whole root covers that
    // case.
    UiRect* r = obj == &root_->object() ? nullptr : parts.rect;
    if (!r) {
        visitParts(obj, parts, parent, placed);
        return;
    }
    if (reuseSubtree(*r, parent, placed)) return;
    // something in a marker's tree changed (a panel shown, a longer text): what it covers is
    // learnt again, so a tree grown onto the screen is not passed over by its old size
    if (r->treeChanged_ && r->followsWorld_) r->extentKnown_ = false;
    r->treeChanged_ = false;
    r->placed_ = placed;
    // The context and the way of placing are stored as the keys that reuseSubtree() compares next
    // time.
    r->in_ = parent;
    UiCanvas& c = *root_;
    // The walk is depth first, so everything appended between these marks and the ones after
    // visitParts belongs to this subtree.
    r->cmdsFrom_ = uint32_t(c.cmds_.size());
    r->hitsFrom_ = uint32_t(c.hits_.size());
    r->belowFrom_ = uint32_t(c.below_.size());
    visitParts(obj, parts, parent, placed);
    r->cmdsTo_ = uint32_t(c.cmds_.size());
    r->hitsTo_ = uint32_t(c.hits_.size());
    r->belowTo_ = uint32_t(c.below_.size());
    r->layoutGen_ = c.layoutGen_;
}

void UiSystem::visitParts(GameObject* obj, const Parts& parts, const UiContext& parent, bool placed) {
    UiContext ctx = parent;
    UiRect* rect = parts.rect;
    FlowLayout* flow = parts.flow;
    const bool groups = parts.groups;
    // `placed` means the parent, a flow, a stacked list or the root, has already decided the
    // rectangle, so the anchors are not applied.
    if (!placed && rect && rect->enabled()) {
        ctx.rect = UiRect::place(parent.rect, parent.scale, rect->anchorMin, rect->anchorMax, rect->pivot,
                                 rect->position, rect->size);
        // a hidden rectangle was not laid out this frame: its last place means nothing now
        if (UiRect* b = rect->below.get(); b && b != rect) {
            const bool shown = b->object().activeInHierarchy();
            // Recorded even while hidden, so that its appearing later breaks the kept layout.
            root_->below_.push_back({rect->below, shown, b->rect_});
            if (shown) {
                float floor = b->rect_.y + b->rect_.w + rect->belowGap * parent.scale;
                if (ctx.rect.y < floor) {
                    bool stretched = rect->anchorMin.y != rect->anchorMax.y;
                    // A stretched rectangle keeps its lower edge, others move down whole. With a
                    // floor of 160, one at y 120 and 200 high becomes 160 high and still ends at
                    // 320; otherwise it stays 200 high and ends at 360.
                    if (stretched) ctx.rect.w = std::max(0.0f, ctx.rect.w - (floor - ctx.rect.y));
                    ctx.rect.y = floor;
                }
            }
        }
        // Comes after the floor, so staying inside the parent wins over staying below the other
        // rectangle.
        if (rect->fit) fitInside(ctx, parent.rect, rect->pivot);
    }
    // the object's own scale (button press, window pop) around its centre
    glm::vec3 ls = obj->localScale();
    // Only x is read. A scale that is not finite counts as 1 and a negative one as 0.
    float k = std::isfinite(ls.x) ? std::max(0.0f, ls.x) : 1.0f;
    if (k != 1.0f) {
        glm::vec2 at{ctx.rect.x + ctx.rect.z * 0.5f, ctx.rect.y + ctx.rect.w * 0.5f};
        ctx.rect = {at.x - ctx.rect.z * k * 0.5f, at.y - ctx.rect.w * k * 0.5f, ctx.rect.z * k, ctx.rect.w * k};
        ctx.scale *= k;
    }
    if (flow && !flow->enabled()) flow = nullptr;
    std::vector<std::pair<GameObject*, glm::vec4>> flowed;
    // The rows decide the height. This comes before the rectangle is stored, so whatever is placed
    // below it later sees the real height.
    if (flow) ctx.rect.w = flowRows(*flow, obj, ctx, flowed, flow->rows_);
    if (rect) {
        rect->rect_ = ctx.rect;
        rect->scale_ = ctx.scale;
    }
    for (size_t i = 0; groups && i < obj->components().size(); ++i) {
        Component* comp = obj->components()[i].get();
        if (comp->attachedUiPart() != Component::UiPart::Group || comp->destroyPending()) continue;
        auto* g = static_cast<CanvasGroup*>(comp);
        if (!g->enabled()) continue;
        // Groups add up on the way down: 0.5 inside 0.5 gives 0.25. The two flags can only be
        // switched off, so a child group cannot undo what an outer one forbids.
        ctx.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        ctx.interactable = ctx.interactable && g->interactable;
        ctx.blocksPointer = ctx.blocksPointer && g->blocksPointer;
    }

    // a marker whose whole tree lies off screen, has shrunk below a pixel or faded out with
    // the pointer let through: nothing of it could be seen or tapped
    const bool world = passOverUnseen_ && rect && rect->followsWorld_ && rect->enabled();
    const glm::vec2 centre{ctx.rect.x + ctx.rect.z * 0.5f, ctx.rect.y + ctx.rect.w * 0.5f};
    if (world) {
        if ((ctx.alpha <= 0.002f && !ctx.blocksPointer) || rect->unseenFrom(centre, ctx.scale, root_->screen_)) {
            ++unseenPassedOver_;
            return;
        }
    }
    // Where the lists end now, so that all this tree adds can be dropped again.
    const size_t cmdsAt = root_->cmds_.size(), hitsAt = root_->hits_.size(), belowAt = root_->below_.size();
    // covered_ gathers the corners of everything visited. A marker starts afresh from its own
    // rectangle to learn its extent alone, so the outer bounds are put aside.
    const glm::vec4 outer = covered_;
    if (world) covered_ = {ctx.rect.x, ctx.rect.y, ctx.rect.x + ctx.rect.z, ctx.rect.y + ctx.rect.w};
    else
        covered_ = {std::min(covered_.x, ctx.rect.x), std::min(covered_.y, ctx.rect.y),
                    std::max(covered_.z, ctx.rect.x + ctx.rect.z), std::max(covered_.w, ctx.rect.y + ctx.rect.w)};
    visitContent(obj, parts, ctx, flow, flowed);
    if (world) {
        if (ctx.scale > 0) {
            // Made relative to the centre and to scale 1, the form unseenFrom() multiplies back.
            // At scale 0 there is nothing to learn.
            rect->extent_ = (covered_ - glm::vec4(centre, centre)) / ctx.scale;
            rect->extentKnown_ = true;
        }
        // the first layout learns what it covers: out of sight, it is passed over like the next
        if (rect->unseenFrom(centre, ctx.scale, root_->screen_)) {
            root_->cmds_.resize(cmdsAt);
            root_->hits_.resize(hitsAt);
            root_->below_.resize(belowAt);
            ++unseenPassedOver_;
            // A tree that is dropped does not widen the bounds of what surrounds it.
            covered_ = outer;
            return;
        }
        covered_ = {std::min(outer.x, covered_.x), std::min(outer.y, covered_.y), std::max(outer.z, covered_.z),
                    std::max(outer.w, covered_.w)};
    }
}

void UiSystem::visitContent(GameObject* obj, const Parts& parts, const UiContext& ctx, FlowLayout* flow,
                            const std::vector<std::pair<GameObject*, glm::vec4>>& flowed) {
    const bool elements = parts.elements;
    ScrollList* list = nullptr;
    // The object's own elements come before its children, so children are drawn over them and are
    // hit first.
    for (size_t i = 0; elements && i < obj->components().size(); ++i) {
        Component* c = obj->components()[i].get();
        const Component::UiPart part = c->attachedUiPart();
        if (part != Component::UiPart::Element && part != Component::UiPart::List) continue;
        auto* e = static_cast<UiElement*>(c);
        if (!e->enabled()) continue;
        if (part == Component::UiPart::List) list = static_cast<ScrollList*>(e);
        // An element too faint to draw can still take the pointer, since the hit test below does
        // not look at alpha.
        if (ctx.alpha > 0.002f) e->emit(ctx, root_->cmds_);
        if (ctx.blocksPointer && e->blocksPointer() && ctx.rect.z > 0 && ctx.rect.w > 0)
            root_->hits_.push_back({e, ctx.rect, ctx.clip, ctx.interactable && e->widgetInteractable()});
    }

    if (flow) {
        for (auto& [ch, r] : flowed) {
            UiContext c = ctx;
            c.rect = r;
            visit(ch, c, true);
        }
        // A flow takes over the placing of the children, so the list code below does not run for
        // them.
        return;
    }
    if (!list) {
        for (GameObject* ch : obj->children()) visit(ch, ctx, false);
        return;
    }
    // children of a list scroll inside it and are clipped to it
    UiContext inner = ctx;
    inner.clip = intersect(ctx.clip, ctx.rect);
    float pad = list->padding * ctx.scale;
    // Scrolling moves the start of the content up, out of the clip.
    float top = ctx.rect.y + pad - list->scroll_;
    float cursor = 0, contentBottom = 0;
    for (GameObject* ch : obj->children()) {
        if (!ch->activeSelf()) continue;
        UiRect* cr = partOf<UiRect>(ch, Component::UiPart::Rect);
        if (list->stack) {
            UiContext c = inner;
            glm::vec4 r = ctx.rect;
            if (cr) {
                glm::vec4 across = UiRect::place(ctx.rect, ctx.scale, cr->anchorMin, cr->anchorMax, cr->pivot,
                                                 cr->position, cr->size);
                // In a stack the anchors decide only x and width; y comes from the cursor and the
                // height from the child's size. A child without a rectangle gets the list's full
                // width and height.
                r.x = across.x;
                r.z = across.z;
                r.w = std::max(0.0f, cr->size.y * ctx.scale);
            }
            r.y = top + cursor;
            c.rect = r;
            visit(ch, c, true);
            // The cursor includes the gap after each child and contentBottom leaves the last one
            // out. Heights 100 and 50 with spacing 10 move the cursor to 110 and 170, and the
            // content ends at 160.
            cursor += r.w + list->spacing * ctx.scale;
            contentBottom = cursor - list->spacing * ctx.scale;
        } else {
            UiContext c = inner;
            // Children that are not stacked keep their own anchors within a rectangle moved up by
            // the scroll.
            c.rect.y -= list->scroll_;
            visit(ch, c, false);
            // Must follow visit(), which stores the child's rectangle. It and `top` are both moved
            // by the scroll, so their difference does not depend on it.
            if (cr && ch->activeSelf()) contentBottom = std::max(contentBottom, cr->rect_.y + cr->rect_.w - top);
        }
    }
    float content = contentBottom + 2 * pad;
    // Content ending at 500 with padding 20 in a view 300 high can scroll 540 - 300 = 240. The
    // range is known only once the children are placed, so the scroll is held to it at the end.
    list->maxScroll_ = std::max(0.0f, content - ctx.rect.w);
    list->scroll_ = std::clamp(list->scroll_, 0.0f, list->maxScroll_);
}

UiElement* UiSystem::hitTest(glm::vec2 p, bool* blocked) const {
    if (blocked) *blocked = false;
    // Goes from the topmost entry down, and the first live one under the point decides. If that is
    // no widget or cannot be used, the result is null but `blocked` is true, so nothing beneath it
    // is reached.
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        UiElement* e = it->element.get();
        if (!e || !inRect(it->rect, p)) continue;
        if (hasClip(it->clip) && !inRect(it->clip, p)) continue;
        if (blocked) *blocked = true;
        return (e->isWidget() && it->interactable) ? e : nullptr;
    }
    return nullptr;
}

UiSystem::Track* UiSystem::track(int64_t id) {
    for (auto& t : tracks_)
        if (t.id == id) return &t;
    return nullptr;
}

void UiSystem::handleInput(const std::vector<Scene*>& scenes) {
    auto& in = services_.input;
    // only a press, a release or typing needs the layout now (a held finger drags what it
    // holds without a hit test); short of that, when nothing else laid the UI out for a few
    // frames, it is refreshed for whoever reads widget rectangles (the counters flights aim at)
    bool hitTesting = !in.typedText.empty() || in.backspace || !in.typedBeforePress.empty() || in.backspaceBeforePress;
    for (const auto& p : in.pointers) hitTesting = hitTesting || p.pressed || p.released;
    if (hitTesting) {
        // A layout that is still current is used once instead of making another, and the flag is
        // spent by it.
        if (!std::exchange(layoutCurrent_, false)) layout(scenes, nullptr, true);
    } else {
        // a refresh nobody looks at leaves the markers over the world where they were
        if (++framesSinceLayout_ > kIdleLayoutFrames && !layoutCurrent_) layout(scenes, nullptr, false);
        layoutCurrent_ = false;
    }
    // Clicks are gathered here and run at the end, so no listener can change the tracks or hits
    // while the pointers are being handled.
    std::vector<Ref<UiElement>> activate;

    // pointers that vanished without a release let go of what they held
    std::erase_if(tracks_, [&](Track& t) {
        for (auto& p : in.pointers)
            if (p.id == t.id) return false;
        // The button springs back without a click.
        if (auto* b = dynamic_cast<Button*>(t.pressed.get())) b->setPressed(false);
        return true;
    });

    // what was typed before the press goes to the field that had the focus then
    if (TextInput* f = focus_.get();
        f && f->isActiveAndEnabled() && f->interactable && (!in.typedBeforePress.empty() || in.backspaceBeforePress))
        f->applyTyping(in.typedBeforePress, in.backspaceBeforePress);

    for (auto& p : in.pointers) {
        if (p.pressed) {
            bool blocked = false;
            UiElement* hit = hitTest(p.position, &blocked);
            // Any blocked press belongs to the UI, even on a panel or a disabled widget.
            if (blocked && !in.capturedByUi(p.id)) in.uiCaptured.push_back(p.id);
            std::erase_if(tracks_, [&](const Track& t) { return t.id == p.id; });
            Track t{p.id, {}, {}, p.position, p.position};
            if (hit) {
                t.list = dynamic_cast<ScrollList*>(hit);
                // The nearest list above the widget is remembered too, so a drag that starts on a
                // button can scroll. A list hit directly is not stored as pressed.
                if (!t.list) t.list = hit->object().getInParent<ScrollList>();
                if (!dynamic_cast<ScrollList*>(hit)) t.pressed = hit;
                if (auto* b = dynamic_cast<Button*>(hit)) b->setPressed(true);
            }
            auto* input = dynamic_cast<TextInput*>(hit);
            // A press anywhere else, even on nothing, takes the focus from the field that had it.
            if (focus_ && focus_.get() != input) focus_->setFocused(false);
            focus_ = input;
            if (input) input->setFocused(true);
            tracks_.push_back(std::move(t));
        }
        // Looked up after the insertion above, which may move the tracks. A press and a release in
        // the same frame both pass through here.
        Track* t = track(p.id);
        if (!t) continue;
        if ((p.down || p.released) && t->list) {
            float moved = glm::length(p.position - t->start);
            // Beyond the threshold the touch is a drag until it ends: the widget is let go, so
            // lifting the finger does not click it.
            if (!t->dragging && moved > kDragThreshold) {
                t->dragging = true;
                if (auto* b = dynamic_cast<Button*>(t->pressed.get())) b->setPressed(false);
                t->pressed.reset();
            }
            // y grows downwards, so a finger moving up from 300 to 280 scrolls by 20. `last` must
            // still hold the previous position here.
            if (t->dragging && t->list) t->list->scrollBy(t->last.y - p.position.y);
        }
        t->last = p.position;
        if (p.released) {
            UiElement* held = t->pressed.get();
            if (auto* b = dynamic_cast<Button*>(held)) b->setPressed(false);
            // A click needs the release to land on the element that was pressed, with nothing else
            // on top of it there.
            if (held && !t->dragging && hitTest(p.position) == held) activate.push_back(held);
            std::erase_if(tracks_, [&](const Track& x) { return x.id == p.id; });
        }
    }

    if (TextInput* f = focus_.get()) {
        // A field that was hidden or disabled loses the focus before the text typed after the
        // press can reach it.
        if (!f->isActiveAndEnabled() || !f->interactable) {
            f->setFocused(false);
            focus_.reset();
        } else if (!in.typedText.empty() || in.backspace) {
            f->applyTyping(in.typedText, in.backspace);
        }
    }

    // listeners may load scenes or destroy widgets: each target is checked as it comes up
    for (auto& r : activate) {
        UiElement* e = r.get();
        if (!e) continue;
        if (auto* b = dynamic_cast<Button*>(e)) b->click();
        else if (auto* tg = dynamic_cast<Toggle*>(e)) tg->callOperation("Toggle");
    }
}

void UiSystem::draw(const std::vector<Scene*>& scenes, std::vector<gfx::UiCmd>& out) { layout(scenes, &out, true); }

const std::vector<gfx::UiCmd>& UiSystem::look(const std::vector<Scene*>& scenes) {
    // The list is kept between calls, so roots that did not change need no copying. The next call
    // rewrites the list behind the returned reference.
    layout(scenes, &look_, true, true);
    return look_;
}

void registerUiKitTypes(TypeRegistry& t) {
    t.component<UiCanvas>("UiCanvas");
    t.component<UiRect>("UiRect");
    t.component<CanvasGroup>("CanvasGroup");
    t.component<FlowLayout>("FlowLayout");
    t.component<Panel>("Panel");
    t.component<Image>("Image");
    // A second name for the same component type as "Image".
    t.component<Image>("Icon");
    t.component<Label>("Label");
    t.component<Button>("Button");
    t.component<ProgressBar>("ProgressBar");
    t.component<Toggle>("Toggle");
    t.component<TextInput>("TextInput");
    t.component<ScrollList>("ScrollList");
}

}  // namespace pa
