#pragma once
#include <algorithm>
#include <cmath>
// The UI kit: widgets are components on scene objects, laid out in rectangles anchored in
// their parent's rectangle, and drawn as gfx::UiCmd lists. Backend-free: a headless run
// drives it with synthetic pointers.
//
// Coordinates: pixels with the origin at the top-left, y down. Anchors and pivots are
// fractions of the parent rectangle in the same orientation ((0,0) = top-left). Offsets and
// sizes are reference pixels of a 1080 px short side, scaled by InputState::uiScale.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/fields.h"
#include "platform/render_list.h"
#include "platform/scene.h"

namespace pa {

class TypeRegistry;
class UiSystem;

// Where a widget landed this frame, handed to it when it draws.
struct UiContext {
    glm::vec4 rect{0};   // x, y, w, h in pixels
    float scale = 1;     // pixels per reference pixel, including object scale
    float alpha = 1;     // product of the canvas groups above
    bool interactable = true;
    bool blocksPointer = true;
    glm::vec4 clip{0};   // scissor, all zero = none
};

// A named operation on a scene object, as content binds button clicks.
// Content names the target by its content id ("#id"), looked up in the caller's scene when
// it runs; code may set `object` instead.
struct UiCall {
    std::string target;
    std::string operation;
    Ref<GameObject> object;
    template <class V>
    void fields(V& v) {
        v("target", target);
        v("operation", operation);
    }
    // Calls the operation on the first component of the target that knows it.
    bool run(const Scene& scene) const;
};
void runUiCalls(const Scene& scene, const std::vector<UiCall>& calls);

class UiRect;
class UiElement;

// What a pointer can reach, in drawing order, as the last layout left it.
struct UiHit {
    Ref<UiElement> element;
    glm::vec4 rect;
    glm::vec4 clip;
    bool interactable;
};

// A root of UI: the whole window; canvases draw in sortOrder (ties keep scene order).
// A root keeps what its last layout made (draw commands, pointer targets) and lays out
// again only once something in its tree changed: fields go through setters (or `changed()`),
// and objects tell the canvases above them when they show, hide, scale, move in the tree or go.
class UiCanvas : public Component {
public:
    int sortOrder = 0;
    template <class V>
    void fields(V& v) {
        v("sortOrder", sortOrder);
    }
    UiPart uiPart() const override { return UiPart::Canvas; }
    void uiTreeChanged() override { layoutDirty_ = true; }
    static constexpr const char* kRegistry = "UiCanvas";

protected:
    void onEnable() override {
        layoutDirty_ = true;
        scene().registry(kRegistry).push_back(this);
    }
    void onDisable() override {
        auto& list = scene().registry(kRegistry);
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    bool wantsUpdate() const override { return false; }

private:
    friend class UiSystem;
    // a rectangle of another tree this one was placed under (`UiRect::below`), as it stood
    struct Below {
        Ref<UiRect> rect;
        bool active;
        glm::vec4 at;
    };
    bool layoutDirty_ = true;
    bool laidOut_ = false;
    uint64_t layoutGen_ = 0;  // names the layout that cmds_, hits_ and below_ hold
    glm::vec4 screen_{0};
    float screenScale_ = 0;
    std::vector<gfx::UiCmd> cmds_;
    std::vector<UiHit> hits_;
    std::vector<Below> below_;
};

// Writes a field and says whether it changed (the setters below mark the layout then).
template <class T, class U>
bool uiAssign(T& field, U&& v) {
    if (field == v) return false;
    field = std::forward<U>(v);
    return true;
}

class UiRect : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0};   // pivot offset from the anchor point, reference pixels
    glm::vec2 size{100};     // size (or growth of the anchor box when stretched)
    // Shrinks uniformly (contents too) until it fits inside its parent, then stays inside.
    bool fit = false;
    // Its top edge stays under the bottom of this rectangle (laid out earlier in the frame,
    // as a HUD bar on a canvas of lower sort order is), `belowGap` reference pixels apart.
    Ref<UiRect> below;
    float belowGap = 16;
    template <class V>
    void fields(V& v) {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("position", position);
        v("size", size);
        v("fit", fit);
        v("below", below);
        v("belowGap", belowGap);
    }
    UiPart uiPart() const override { return UiPart::Rect; }
    void uiTreeChanged() override { treeChanged_ = true; }
    // Call after writing fields at run time, so the layout sees them (the setters do).
    void changed() { markUiChanged(); }
    void setPosition(glm::vec2 p) {
        if (uiAssign(position, p)) changed();
    }
    void setSize(glm::vec2 s) {
        if (uiAssign(size, s)) changed();
    }
    void setAnchors(glm::vec2 min, glm::vec2 max) {
        const bool moved = uiAssign(anchorMin, min);
        if (uiAssign(anchorMax, max) || moved) changed();
    }
    void setPivot(glm::vec2 p) {
        if (uiAssign(pivot, p)) changed();
    }

    // The last layout: pixels (x, y, w, h) and pixels per reference pixel.
    glm::vec4 rect() const { return rect_; }
    float pixelScale() const { return scale_; }
    bool contains(glm::vec2 p) const;
    // Follows a point of the world: while its whole tree lies off screen or has shrunk below a
    // pixel, the layout passes it over (nothing of it could be seen or tapped).
    void followWorld() { followsWorld_ = true; }
    // Whether its tree, laid out round this centre at this many pixels per reference pixel,
    // would be out of sight on this screen (known once it was laid out).
    bool unseenFrom(glm::vec2 centre, float scale, const glm::vec4& screen) const;
    // A rectangle anchored in parent, before the object's own scale.
    static glm::vec4 place(const glm::vec4& parent, float scale, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot,
                           glm::vec2 pos, glm::vec2 size);

    // Full-parent stretch, the common case for backgrounds.
    void stretch() {
        anchorMin = glm::vec2(0);
        anchorMax = glm::vec2(1);
        size = glm::vec2(0);
        position = glm::vec2(0);
        changed();
    }

protected:
    bool wantsUpdate() const override { return false; }

private:
    friend class UiSystem;
    glm::vec4 rect_{0};
    float scale_ = 1;
    // Where this subtree's output sits in its root's last layout (`layoutGen_` names that
    // layout) and what it was laid out in: an unchanged subtree in the same place is copied
    // from there instead of laid out again.
    bool treeChanged_ = true;
    bool placed_ = false;
    uint64_t layoutGen_ = 0;
    UiContext in_;
    uint32_t cmdsFrom_ = 0, cmdsTo_ = 0, hitsFrom_ = 0, hitsTo_ = 0, belowFrom_ = 0, belowTo_ = 0;
    // what its tree covered when last laid out, around its centre, in reference pixels
    bool followsWorld_ = false;
    bool extentKnown_ = false;
    glm::vec4 extent_{0};  // min x, min y, max x, max y, round its centre
};

// What get<UiRect>() finds, by the component's UI part instead of a cast per component: placing
// UI over the world asks this for every marker every frame.
inline UiRect* uiRectOf(const GameObject& o) {
    if (!o.hasUiLayer()) return nullptr;
    for (auto& c : o.components())
        if (c->attachedUiPart() == Component::UiPart::Rect && !c->destroyPending()) return static_cast<UiRect*>(c.get());
    return nullptr;
}

// UI that follows a point of the world (a marker over a worker or a stall). The layout places
// each of these just before it runs, instead of every frame: what nobody lays out, nobody sees.
class UiOverWorld : public Component {
public:
    virtual void placeOverWorld() = 0;
    static constexpr const char* kRegistry = "UiOverWorld";

protected:
    void onEnable() override { scene().registry(kRegistry).push_back(this); }
    void onDisable() override {
        auto& list = scene().registry(kRegistry);
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
};

// Places its children left to right in rows that wrap at its width, each row centred; its
// own height becomes the rows' height (it grows down from its top edge). Children keep their
// sizes; their anchors and positions are ignored.
class FlowLayout : public Component {
public:
    float spacing = 16;  // between items and between rows, reference pixels
    float padding = 16;  // inside its edges
    template <class V>
    void fields(V& v) {
        v("spacing", spacing);
        v("padding", padding);
    }
    UiPart uiPart() const override { return UiPart::Flow; }
    void changed() { markUiChanged(); }
    int rows() const { return rows_; }

protected:
    bool wantsUpdate() const override { return false; }

private:
    friend class UiSystem;
    int rows_ = 0;
};

// Fades and gates a whole subtree; values multiply (alpha) and combine (flags) downwards.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksPointer = true;
    template <class V>
    void fields(V& v) {
        v("alpha", alpha);
        v("interactable", interactable);
        v("blocksPointer", blocksPointer);
    }
    UiPart uiPart() const override { return UiPart::Group; }
    void changed() { markUiChanged(); }
    void setAlpha(float a) {
        if (uiAssign(alpha, a)) changed();
    }
    void setInteractable(bool on) {
        if (uiAssign(interactable, on)) changed();
    }
    void setBlocksPointer(bool on) {
        if (uiAssign(blocksPointer, on)) changed();
    }

protected:
    bool wantsUpdate() const override { return false; }
};

// Base of everything that draws or takes pointers.
class UiElement : public Component {
public:
    virtual void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) { (void)ctx, (void)out; }
    // Takes pointers (buttons, toggles, inputs, lists); graphics may only block them.
    UiPart uiPart() const override { return UiPart::Element; }
    virtual bool isWidget() const { return false; }
    virtual bool blocksPointer() const { return false; }
    virtual bool widgetInteractable() const { return true; }
    // Call after writing fields at run time, so the layout sees them (the setters do).
    void changed() { markUiChanged(); }

protected:
    bool wantsUpdate() const override { return false; }
};

class Panel : public UiElement {
public:
    glm::vec4 color{1.0f, 0.965f, 0.898f, 1.0f};  // cream
    float cornerRadius = 12;
    float outline = 4;
    glm::vec4 outlineColor{0.55f, 0.42f, 0.30f, 1.0f};
    float shadow = 6;
    bool raycastTarget = true;  // stops pointers reaching the world behind
    template <class V>
    void fields(V& v) {
        v("color", color);
        v("cornerRadius", cornerRadius);
        v("outline", outline);
        v("outlineColor", outlineColor);
        v("shadow", shadow);
        v("raycastTarget", raycastTarget);
    }
    void setColor(const glm::vec4& c) {
        if (uiAssign(color, c)) changed();
    }
    void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) override;
    bool blocksPointer() const override { return raycastTarget; }
};

// An icon drawn by name (see render_list.h), or a plain tinted rectangle without one.
class Image : public UiElement {
public:
    std::string icon;
    glm::vec4 color{1.0f};
    bool preserveAspect = true;
    template <class V>
    void fields(V& v) {
        v("icon", icon);
        v("color", color);
        v("preserveAspect", preserveAspect);
    }
    void setIcon(std::string_view name) {
        if (icon != name) {
            icon = name;
            changed();
        }
    }
    void setColor(const glm::vec4& c) {
        if (uiAssign(color, c)) changed();
    }
    void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) override;
};

enum class UiAlign : uint8_t { Left, Center, Right };
template <>
struct EnumNames<UiAlign> {
    static constexpr std::array<const char*, 3> names{"Left", "Center", "Right"};
};

class Label : public UiElement {
public:
    std::string text;
    float size = 44;  // font pixels at the reference short side
    glm::vec4 color{1.0f, 0.98f, 0.94f, 1.0f};
    UiAlign align = UiAlign::Center;
    float outline = 3;
    glm::vec4 outlineColor{0.18f, 0.17f, 0.17f, 1.0f};
    bool shrinkToFit = true;  // a long text gets a smaller font rather than spilling out
    template <class V>
    void fields(V& v) {
        v("text", text);
        v("size", size);
        v("color", color);
        v("align", align);
        v("outline", outline);
        v("outlineColor", outlineColor);
        v("shrinkToFit", shrinkToFit);
    }
    void setText(std::string_view t) {
        if (text != t) {
            text = t;
            changed();
        }
    }
    void setColor(const glm::vec4& c) {
        if (uiAssign(color, c)) changed();
    }
    void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) override;
    // The font size in pixels this label draws at in a rectangle of the given width.
    float fittedPixelSize(const UiContext& ctx) const;
};

class Button : public UiElement {
public:
    glm::vec4 normalColor{0.40f, 0.75f, 0.30f, 1.0f};   // green for go
    glm::vec4 pressedColor{0.32f, 0.62f, 0.24f, 1.0f};
    glm::vec4 disabledColor{0.66f, 0.67f, 0.68f, 1.0f};  // grey when refused
    float cornerRadius = 12;
    float outline = 4;
    glm::vec4 outlineColor{0.20f, 0.38f, 0.16f, 1.0f};
    float shadow = 6;
    bool interactable = true;
    std::string text;  // optional label, centred
    float textSize = 48;
    glm::vec4 textColor{1.0f, 0.98f, 0.94f, 1.0f};
    std::vector<UiCall> onClick;  // content bindings, run after the code listeners
    template <class V>
    void fields(V& v) {
        v("normalColor", normalColor);
        v("pressedColor", pressedColor);
        v("disabledColor", disabledColor);
        v("cornerRadius", cornerRadius);
        v("outline", outline);
        v("outlineColor", outlineColor);
        v("shadow", shadow);
        v("interactable", interactable);
        v("text", text);
        v("textSize", textSize);
        v("textColor", textColor);
        v("onClick", onClick);
    }

    void setText(std::string_view t) {
        if (text != t) {
            text = t;
            changed();
        }
    }
    void setInteractable(bool on) {
        if (uiAssign(interactable, on)) changed();
    }
    void setNormalColor(const glm::vec4& c) {
        if (uiAssign(normalColor, c)) changed();
    }

    // Code listeners; a listener owned by a component is skipped once that is destroyed.
    void addListener(std::function<void()> fn, const Life& owner = {});
    void clearListeners() { listeners_.clear(); }
    void click();
    bool callOperation(std::string_view name) override;

    bool pressed() const { return pressed_; }
    void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) override;
    bool isWidget() const override { return true; }
    bool blocksPointer() const override { return true; }
    bool widgetInteractable() const override { return interactable; }

    static constexpr float kPressScale = 0.92f;

private:
    friend class UiSystem;
    void setPressed(bool on);
    struct Listener {
        std::function<void()> fn;
        Life owner;
        bool owned;
    };
    std::vector<Listener> listeners_;
    bool pressed_ = false;
};

class ProgressBar : public UiElement {
public:
    float fill = 0;  // 0..1
    glm::vec4 backColor{0.45f, 0.36f, 0.28f, 1.0f};
    glm::vec4 fillColor{0.40f, 0.75f, 0.30f, 1.0f};
    float cornerRadius = 12;
    float outline = 3;
    glm::vec4 outlineColor{0.30f, 0.22f, 0.16f, 1.0f};
    template <class V>
    void fields(V& v) {
        v("fill", fill);
        v("backColor", backColor);
        v("fillColor", fillColor);
        v("cornerRadius", cornerRadius);
        v("outline", outline);
        v("outlineColor", outlineColor);
    }
    void setFill(float f) {
        // NaN never equals itself: store it once, the bar draws it as empty
        if (fill == f || (std::isnan(fill) && std::isnan(f))) return;
        fill = f;
        changed();
    }
    void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) override;
};

// A check box with an optional text to its right.
class Toggle : public UiElement {
public:
    bool isOn = false;
    bool interactable = true;
    std::string text;
    float textSize = 40;
    glm::vec4 textColor{0.35f, 0.25f, 0.18f, 1.0f};
    glm::vec4 boxColor{1.0f, 1.0f, 0.97f, 1.0f};
    glm::vec4 checkColor{0.40f, 0.75f, 0.30f, 1.0f};
    std::vector<UiCall> onChangedCalls;
    template <class V>
    void fields(V& v) {
        v("isOn", isOn);
        v("interactable", interactable);
        v("text", text);
        v("textSize", textSize);
        v("textColor", textColor);
        v("boxColor", boxColor);
        v("checkColor", checkColor);
        v("onChanged", onChangedCalls);
    }

    // Sets the value; listeners hear only real changes.
    void setIsOn(bool on);
    void setText(std::string_view t) {
        if (text != t) {
            text = t;
            changed();
        }
    }
    void setInteractable(bool on) {
        if (uiAssign(interactable, on)) changed();
    }
    void addListener(std::function<void(bool)> fn, const Life& owner = {});
    bool callOperation(std::string_view name) override;  // "Toggle"

    void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) override;
    bool isWidget() const override { return true; }
    bool blocksPointer() const override { return true; }
    bool widgetInteractable() const override { return interactable; }

private:
    struct Listener {
        std::function<void(bool)> fn;
        Life owner;
        bool owned;
    };
    std::vector<Listener> listeners_;
};

class TextInput : public UiElement {
public:
    std::string text;
    std::string placeholder;
    int maxLength = 64;  // in bytes of UTF-8
    float textSize = 40;
    bool interactable = true;
    template <class V>
    void fields(V& v) {
        v("text", text);
        v("placeholder", placeholder);
        v("maxLength", maxLength);
        v("textSize", textSize);
        v("interactable", interactable);
    }
    void setText(std::string_view t) {
        if (text != t) {
            text = t;
            changed();
        }
    }
    bool focused() const { return focused_; }
    void setFocused(bool on) {
        if (uiAssign(focused_, on)) changed();
    }
    // Appends typed text (cut at maxLength on a character boundary) and applies a backspace.
    void applyTyping(const std::string& typed, bool backspace);
    std::function<void(const std::string&)> onChanged;

    void emit(const UiContext& ctx, std::vector<gfx::UiCmd>& out) override;
    bool isWidget() const override { return true; }
    bool blocksPointer() const override { return true; }
    bool widgetInteractable() const override { return interactable; }

private:
    bool focused_ = false;
};

// Vertical scrolling of its children, clipped to its rectangle; with `stack`, children are
// placed one under the other (their horizontal anchors and heights still apply).
class ScrollList : public UiElement {
public:
    bool stack = true;
    float spacing = 16;
    float padding = 16;
    template <class V>
    void fields(V& v) {
        v("stack", stack);
        v("spacing", spacing);
        v("padding", padding);
    }
    UiPart uiPart() const override { return UiPart::List; }
    float scroll() const { return scroll_; }
    float maxScroll() const { return maxScroll_; }
    void setScroll(float px);
    void scrollBy(float px) { setScroll(scroll_ + px); }

    bool isWidget() const override { return true; }
    bool blocksPointer() const override { return true; }

private:
    friend class UiSystem;
    float scroll_ = 0;      // pixels
    float maxScroll_ = 0;   // from the last layout
};

// Lays out, hit-tests and draws every UI tree of the given scenes, once per frame.
class UiSystem {
public:
    explicit UiSystem(Services& services) : services_(services) {}

    // Before the scenes tick: layout and pointers (clicks run their listeners here).
    void handleInput(const std::vector<Scene*>& scenes);
    // Nothing has changed since the last draw (the game drew after the scenes ticked and
    // ticks nothing before the next input): the next input reads that layout, not a new one.
    void keepLayout() { layoutCurrent_ = true; }
    // After the scenes tick: layout again and the draw commands, appended to out.
    void draw(const std::vector<Scene*>& scenes, std::vector<gfx::UiCmd>& out);
    // The same into a list of the system's own, valid until the next look: a root whose
    // layout did not change since the last look, and that sits where that look put it, is
    // not copied again.
    const std::vector<gfx::UiCmd>& look(const std::vector<Scene*>& scenes);
    // Both, for tests and simple loops.
    void frame(const std::vector<Scene*>& scenes, std::vector<gfx::UiCmd>& out) {
        handleInput(scenes);
        draw(scenes, out);
    }

    // Pixels per reference pixel for the current window.
    float pixelScale() const;
    // The element a pointer at p would reach (after the last layout); null = the world.
    UiElement* hitTest(glm::vec2 p, bool* blocked = nullptr) const;

    // Tests: every kept root layout is also laid out afresh and compared; a difference (a
    // field written without telling the layout) is logged and counted.
    void checkKeptLayouts(bool on) { checkCache_ = on; }
    int64_t keptLayoutMismatches() const { return cacheMisses_; }
    // Roots laid out afresh and roots whose kept layout served, over the system's life.
    int64_t rootsLaidOut() const { return rootsLaidOut_; }
    int64_t rootsKept() const { return rootsKept_; }
    // Unchanged subtrees copied from the last layout of a root laid out again.
    int64_t subtreesReused() const { return subtreesReused_; }
    // Trees over the world passed over because nothing of them showed (off screen, shrunk, faded).
    int64_t unseenPassedOver() const { return unseenPassedOver_; }
    // Tests: every tree over the world is laid out, seen or not, as the window would clip it.
    // Set before the first layout.
    void passOverUnseen(bool on) { passOverUnseen_ = on; }
    // Layout passes (draws, input that hit-tests, refreshes of a stale layout).
    int64_t layouts() const { return layouts_; }

    static constexpr float kDragThreshold = 12;  // pixels before a press becomes a scroll

private:
    static constexpr int kIdleLayoutFrames = 6;
    int framesSinceLayout_ = kIdleLayoutFrames;
    bool layoutCurrent_ = false;
    bool checkCache_ = false;
    int64_t cacheMisses_ = 0;
    int64_t rootsLaidOut_ = 0;
    int64_t rootsKept_ = 0;
    int64_t subtreesReused_ = 0;
    int64_t unseenPassedOver_ = 0;
    bool passOverUnseen_ = true;
    glm::vec4 covered_{0};  // min and max corners of what the current tree over the world covers
    int64_t layouts_ = 0;
    struct Track {
        int64_t id;
        Ref<UiElement> pressed;
        Ref<ScrollList> list;
        glm::vec2 start, last;
        bool dragging = false;
    };
    // `overWorld`: place the markers over the world first (every layout someone sees or taps)
    void layout(const std::vector<Scene*>& scenes, std::vector<gfx::UiCmd>* out, bool overWorld, bool look = false);
    void visit(GameObject* obj, const UiContext& parent, bool isRoot);
    bool keptLayoutHolds(const UiCanvas& c, const UiContext& screen) const;
    void layRoot(UiCanvas& c, const UiContext& screen, bool reuse);
    bool reuseSubtree(UiRect& r, const UiContext& parent, bool placed);
    struct Parts {
        UiRect* rect = nullptr;
        FlowLayout* flow = nullptr;
        bool flowFound = false, groups = false, elements = false;
    };
    static Parts partsOf(const GameObject* obj);
    void visitParts(GameObject* obj, const Parts& parts, const UiContext& parent, bool isRoot);
    // its elements and children, in the context its own parts made
    void visitContent(GameObject* obj, const Parts& parts, const UiContext& ctx, FlowLayout* flow,
                      const std::vector<std::pair<GameObject*, glm::vec4>>& flowed);
    // the root's previous layout while it is laid out again, for unchanged subtrees to reuse
    std::vector<gfx::UiCmd> prevCmds_;
    std::vector<UiHit> prevHits_;
    std::vector<UiCanvas::Below> prevBelow_;
    uint64_t prevGen_ = 0;
    uint64_t nextGen_ = 0;
    bool reuse_ = false;
    // where the visit of the current root writes
    UiCanvas* root_ = nullptr;
    // kept between layouts for their storage
    struct Root {
        UiCanvas* canvas;
        size_t order;
    };
    std::vector<Root> roots_;
    // the last look: its commands, and which layout of which root lies where in them
    struct LookSpan {
        const UiCanvas* canvas;
        uint64_t gen;
        size_t at, count;
    };
    std::vector<gfx::UiCmd> look_;
    std::vector<LookSpan> lookSpans_;
    std::vector<std::pair<UiCanvas*, int>> collected_;  // the roots in scene order, as last found
    std::vector<GameObject*> canvasObjects_;
    Track* track(int64_t id);

    Services& services_;
    std::vector<UiHit> hits_;
    std::vector<Track> tracks_;
    Ref<TextInput> focus_;
};

void registerUiKitTypes(TypeRegistry& t);

}  // namespace pa
