#pragma once
// Icons as data: each named icon is a list of primitive shapes on a -1..1 grid (y down),
// read from content. Laying one out gives pixel-space shapes any backend can draw, so the
// engine knows shapes and colours, never what an icon stands for.
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace pa {

enum class IconShapeKind : uint8_t { RoundRect, Circle, Triangle, Star, Crescent };

struct IconPart {
    enum class Shape : uint8_t { Rect, Circle, Triangle, Star, Crescent, Ring };
    Shape shape = Shape::Rect;
    glm::vec2 at{0};
    glm::vec2 size{0};     // full extent; used when radius < 0
    float radius = -1;     // circles and rings given by radius
    float corner = 0;      // rect corner radius
    float rot = 0;         // radians about the part's centre
    float width = 0;       // ring width
    glm::vec4 color{1};
    bool edged = false;    // a thin outline of the icon's stroke width
    glm::vec4 edge{0};
};

// Parts drawn together; with an outline colour every part's outline is drawn first, so
// the parts read as one silhouette.
struct IconGroup {
    bool outlined = false;
    glm::vec4 outline{0};
    std::vector<IconPart> parts;
};

struct Icon {
    std::vector<IconGroup> groups;
};

// One shape in pixels, ready for a backend.
struct IconShape {
    IconShapeKind kind = IconShapeKind::RoundRect;
    glm::vec2 centre{0}, half{0};
    float radius = 0;  // corner radius (rect) or growth (other shapes)
    glm::vec4 color{0};
    float outline = 0;
    glm::vec4 outlineColor{0};
    float rot = 0;
};

class IconSet {
public:
    // `{"icons": {name: [entry, ...]}}`; an entry is a part or `{"outline": "#rrggbb",
    // "parts": [...]}`. A broken icon is logged and left out (it draws as the fallback tile).
    bool parse(const nlohmann::json& doc, const std::string& source);
    bool loadFile(const std::string& path);

    const Icon* find(const std::string& name) const;
    size_t size() const { return icons_.size(); }
    std::vector<std::string> names() const;

    // The rounded tile drawn for a name the set does not know.
    static const Icon& fallbackTile();

private:
    std::map<std::string, Icon> icons_;
};

// Shapes of `icon` drawn in a square of `side` pixels around `centre`, tinted.
void layoutIcon(const Icon& icon, glm::vec2 centre, float side, glm::vec4 tint, std::vector<IconShape>& out);

}  // namespace pa
