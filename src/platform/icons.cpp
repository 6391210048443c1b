/*
 * Reads icon descriptions from JSON and turns them into flat lists of coloured shapes at a given
 * place and size. Loading runs from file to document to icon to part, and a failure deep down
 * travels back as false plus a reason, which is logged with the icon's name. Layout is a separate
 * step that needs only a finished icon, either a stored one or the built-in tile, and scales its
 * grid units to pixels.
 */
#include "platform/icons.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/content.h"
#include "platform/log.h"

namespace pa {
namespace {

using nlohmann::json;

// Accepts exactly "#rrggbb" and leaves out untouched on failure. "#9AA7C7" gives red 0x9A = 154,
// so 154 / 255 = 0.604; alpha is set to 1.
bool parseColor(const json& j, glm::vec4& out) {
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    if (s.size() != 7 || s[0] != '#') return false;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(s.c_str() + 1, &end, 16);
    // strtoul stops at the first character that is not a hex digit, so "#12345g" ends early and is
    // refused.
    if (end != s.c_str() + 7) return false;
    out = {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, 1.0f};
    return true;
}

bool parseVec2(const json& j, glm::vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

// A missing key counts as success and keeps the value already in out, which is how optional
// members get their defaults. Only a present value of another type fails.
bool number(const json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) return false;
    out = it->get<float>();
    return true;
}

bool parsePart(const json& j, IconPart& p, std::string& why) {
    static const std::pair<const char*, IconPart::Shape> shapes[] = {
        {"rect", IconPart::Shape::Rect},         {"circle", IconPart::Shape::Circle},
        {"triangle", IconPart::Shape::Triangle}, {"star", IconPart::Shape::Star},
        {"crescent", IconPart::Shape::Crescent}, {"ring", IconPart::Shape::Ring}};
    // The comma expression stores the reason and then returns false; the same form is used for the
    // failures below.
    if (!j.is_object()) return why = "a part is not an object", false;
    const std::string shape = j.value("shape", std::string{});
    auto s = std::find_if(std::begin(shapes), std::end(shapes), [&](auto& e) { return shape == e.first; });
    if (s == std::end(shapes)) return why = "unknown shape \"" + shape + "\"", false;
    p.shape = s->second;
    // The contains test must come first, because operator[] on a const json may not be given a key
    // it lacks.
    if (!j.contains("at") || !parseVec2(j["at"], p.at)) return why = "\"at\" must be [x, y]", false;
    // "r" takes precedence: when it is present, "size" is not even looked at.
    if (j.contains("r")) {
        if (!j["r"].is_number()) return why = "\"r\" must be a number", false;
        p.radius = j["r"].get<float>();
    } else if (!j.contains("size") || !parseVec2(j["size"], p.size)) {
        return why = "a part needs \"size\" [w, h] or \"r\"", false;
    }
    if (!number(j, "corner", p.corner) || !number(j, "rot", p.rot) || !number(j, "width", p.width))
        return why = "\"corner\", \"rot\" and \"width\" must be numbers", false;
    float alpha = 1.0f;
    if (!number(j, "alpha", alpha)) return why = "\"alpha\" must be a number", false;
    if (!j.contains("color") || !parseColor(j["color"], p.color)) return why = "\"color\" must be \"#rrggbb\"", false;
    // Must follow parseColor, which sets alpha to 1 and would overwrite the authored value. The
    // edge colour keeps alpha 1.
    p.color.a = alpha;
    if (j.contains("edge")) {
        if (!parseColor(j["edge"], p.edge)) return why = "\"edge\" must be \"#rrggbb\"", false;
        p.edged = true;
    }
    return true;
}

// A list entry is either an outlined group with "parts" or a bare part, which gets a group of its
// own. On failure the icon may be partly filled, so the caller must drop it.
bool parseIcon(const json& j, Icon& icon, std::string& why) {
    if (!j.is_array()) return why = "an icon is a list of parts", false;
    for (const json& e : j) {
        IconGroup g;
        if (e.is_object() && e.contains("parts")) {
            if (!e.contains("outline") || !parseColor(e["outline"], g.outline))
                return why = "a group needs \"outline\": \"#rrggbb\"", false;
            if (!e["parts"].is_array()) return why = "\"parts\" must be a list", false;
            g.outlined = true;
            for (const json& pj : e["parts"]) {
                IconPart p;
                if (!parsePart(pj, p, why)) return false;
                g.parts.push_back(p);
            }
        } else {
            IconPart p;
            if (!parsePart(e, p, why)) return false;
            g.parts.push_back(p);
        }
        icon.groups.push_back(std::move(g));
    }
    return true;
}

// A ring is a circle here; layoutIcon makes it hollow. A shape missing from the switch would also
// come out as a circle.
IconShapeKind kindOf(IconPart::Shape s) {
    switch (s) {
        case IconPart::Shape::Rect: return IconShapeKind::RoundRect;
        case IconPart::Shape::Triangle: return IconShapeKind::Triangle;
        case IconPart::Shape::Star: return IconShapeKind::Star;
        case IconPart::Shape::Crescent: return IconShapeKind::Crescent;
        case IconPart::Shape::Circle:
        case IconPart::Shape::Ring: break;
    }
    return IconShapeKind::Circle;
}

}  // namespace

// One bad icon does not stop the rest: the good ones are stored even when the result is false.
bool IconSet::parse(const json& doc, const std::string& source) {
    if (!doc.is_object() || !doc.contains("icons") || !doc["icons"].is_object()) {
        Log::error("icons: " + source + " has no \"icons\" object");
        return false;
    }
    bool ok = true;
    for (auto it = doc["icons"].begin(); it != doc["icons"].end(); ++it) {
        Icon icon;
        std::string why;
        if (!parseIcon(it.value(), icon, why)) {
            Log::error("icons: " + source + " icon \"" + it.key() + "\": " + why + "; it draws as a plain tile");
            ok = false;
            continue;
        }
        // Reached only after a complete parse, so no half-read icon is stored; an icon of the same
        // name is replaced.
        icons_[it.key()] = std::move(icon);
    }
    return ok;
}

bool IconSet::loadFile(const std::string& path) {
    std::string err;
    auto doc = readJsonFile(path, &err);
    if (!doc) {
        Log::error("icons: " + path + " " + err + "; icons draw as plain tiles");
        return false;
    }
    return parse(*doc, path);
}

const Icon* IconSet::find(const std::string& name) const {
    auto it = icons_.find(name);
    return it == icons_.end() ? nullptr : &it->second;
}

std::vector<std::string> IconSet::names() const {
    std::vector<std::string> out;
    for (auto& [name, icon] : icons_) out.push_back(name);
    return out;
}

// Built on the first call and shared afterwards, so the reference stays valid between calls. Its
// 1.8 units cover 90% of the two-unit grid.
const Icon& IconSet::fallbackTile() {
    static const Icon tile = [] {
        IconGroup g;
        g.outlined = true;
        g.outline = {0x56 / 255.0f, 0x62 / 255.0f, 0x7F / 255.0f, 1.0f};
        IconPart p;
        p.size = {1.8f, 1.8f};
        p.corner = 0.38f;
        p.color = {0x9A / 255.0f, 0xA7 / 255.0f, 0xC7 / 255.0f, 1.0f};
        g.parts.push_back(p);
        Icon i;
        i.groups.push_back(g);
        return i;
    }();
    return tile;
}

// Appends to out without clearing it. Part positions are relative to the centre, with 1 unit being
// half the side: at side 64, x = 0.5 lands 16 pixels to the right.
void layoutIcon(const Icon& icon, glm::vec2 centre, float side, glm::vec4 tint, std::vector<IconShape>& out) {
    const float u = side * 0.5f;  // grid units to pixels
    // The 1.5 pixel floor takes over below a side of about 27; at 64 the outline is 3.52 pixels
    // wide.
    const float ow = std::max(1.5f, side * 0.055f);
    auto at = [&](const IconPart& p) { return centre + p.at * u; };
    auto half = [&](const IconPart& p) {
        // A radius of zero or more gives equal half extents; a negative one means the part is
        // measured by its size.
        return p.radius >= 0 ? glm::vec2(p.radius * u) : glm::vec2(p.size.x * u * 0.5f, p.size.y * u * 0.5f);
    };
    for (const IconGroup& g : icon.groups) {
        // All backing shapes of a group go in before any of its fills, so the outline surrounds
        // the group as a whole instead of crossing neighbouring parts. This relies on out being
        // drawn in order.
        if (g.outlined) {
            const glm::vec4 oc = g.outline * tint;
            for (const IconPart& p : g.parts) {
                IconShape s{kindOf(p.shape), at(p), half(p), 0, oc, 0, glm::vec4(0), p.rot};
                if (p.shape == IconPart::Shape::Rect) {
                    // The corner radius grows with the extents to keep the border even round the
                    // corners: at side 64, a corner of 0.38 becomes 12.16 + 3.52 = 15.68.
                    s.half += glm::vec2(ow);
                    s.radius = p.corner * u + ow;
                } else {
                    s.radius = ow;
                }
                out.push_back(s);
            }
        }
        for (const IconPart& p : g.parts) {
            IconShape s{kindOf(p.shape), at(p), half(p), 0, p.color * tint, 0, glm::vec4(0), p.rot};
            if (p.shape == IconPart::Shape::Rect) s.radius = p.corner * u;
            if (p.shape == IconPart::Shape::Ring) {
                // only the band: a clear fill with an outline of the ring's width
                s.color = glm::vec4(0);
                s.outline = p.width * u;
                s.outlineColor = p.color * tint;
            } else if (p.edged) {
                s.outline = ow;
                s.outlineColor = p.edge * tint;
            }
            out.push_back(s);
        }
    }
}

}  // namespace pa
