#pragma once
// The built-in player: looks at the world as a person sees it (where the landmarks stand,
// what the screen shows) and plays through the same input a person uses: the stick
// direction and taps on on-screen buttons. It never reads or writes game state.
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine.h"
#include "platform/render_list.h"

namespace pa {

class AutoPlayer {
public:
    explicit AutoPlayer(Engine& engine);
    // Sets this frame's input from what the last frame showed. `screenVersion` changes
    // whenever the screen does (0: unknown, looked at afresh every call).
    void drive(InputState& input, const std::vector<gfx::UiCmd>& screen, float dt, uint64_t screenVersion = 0);
    const std::string& goal() const { return goal_; }

    struct Stop {
        std::string landmark;  // a scene object's name
        float stay;            // seconds to work there
        bool tapButtons;       // tap the work button when it shows
        std::string tapLabel;  // or a button with this label text
        bool pay = false;      // an extension spot: stand on it while its sign shows a price
        std::string once;      // only once this object is in the world (a later island's)
    };

private:
    // A text looked for on screen, hashed once. Where it shows is kept for the screen's index
    // it was found in: the screen changes at a look, five times a game second, while the
    // player asks for about ten labels every frame.
    struct Label {
        std::string text;
        size_t hash = 0;
        unsigned turns = 0;     // taps on it: same-labelled buttons take turns
        uint64_t foundIn = 0;   // the index generation `from` and `count` belong to
        uint32_t from = 0, count = 0;
    };
    using LabelId = uint32_t;
    static constexpr LabelId kNoLabel = ~LabelId(0);
    LabelId label(std::string_view text);
    // What a stop names, found once: the places in `seen_` and the label to tap.
    struct StopKeys {
        Ref<GameObject>* landmark = nullptr;
        Ref<GameObject>* once = nullptr;
        LabelId tap = kNoLabel;
    };

    void play(InputState& input, const std::vector<gfx::UiCmd>& screen, uint64_t screenVersion);
    bool movedOn(const glm::vec3& here) const;
    GameObject* find(Ref<GameObject>& seen, const std::string& name);
    GameObject* player();
    // Where a place takes visitors: its trigger, else its middle.
    glm::vec3 visitPoint(GameObject& place);
    bool tapWhere(InputState& input, const std::vector<gfx::UiCmd>& screen, LabelId label);
    // The big work button (bottom centre).
    bool tapWorkButton(InputState& input, const std::vector<gfx::UiCmd>& screen);
    void walkTo(InputState& input, const glm::vec3& target);
    void press(InputState& input, glm::vec2 at);
    // Taps an icon shown within the top-left part of the screen up to regionMax (fractions).
    bool tapIcon(InputState& input, const std::vector<gfx::UiCmd>& screen, const std::string& icon,
                 glm::vec2 regionMax);
    bool shows(const std::vector<gfx::UiCmd>& screen, LabelId text);
    // Every readable text on screen, in drawing order, one a line.
    std::string screenText(const std::vector<gfx::UiCmd>& screen);
    // The readable texts on screen (drawn at least half opaque), each with where it shows in
    // drawing order; read once per new screen instead of once per text looked for.
    // Null when it does not show.
    struct ShownText {
        size_t hash;
        std::string_view text;
        uint32_t index;
    };
    const ShownText* textShown(const std::vector<gfx::UiCmd>& screen, LabelId text, size_t* count);
    // While the tutorial marks a place (its ring on the ground, the arrow and the marker
    // leading to it), goes there and works it until the mark moves on. False when no mark
    // has shown for a while: the route takes over.
    bool followTutorial(InputState& input, const std::vector<gfx::UiCmd>& screen, double now);
    GameObject* markedPlace();
    GameObject* placeAt(const glm::vec3& at);
    // Works the place around `at`: walks from plot to plot or tree to tree of `place`, taps
    // the work button and the button labelled `tap` (if any).
    void workPlace(InputState& input, const std::vector<gfx::UiCmd>& screen, GameObject* place, LabelId tap,
                   bool tapButtons, double now);
    // The plots, trees, rocks, ... of a place, in the order they are worked.
    enum class SpotKind : uint8_t { Plot, Dropped, Orb, Other };  // where to stand, how long to stay
    struct Spot {
        GameObject* object;
        SpotKind kind;
    };
    const std::vector<Spot>& spotsOf(GameObject& place);
    // Whether a person sees the command at that point: not beyond the screen's edges, not shrunk
    // below a pixel. What is not seen is neither read nor tapped.
    bool seen(const gfx::UiCmd& c, glm::vec2 at) const;
    // A price ("/400") shown on screen near a place in the world: its spot is open.
    bool priceShownNear(const std::vector<gfx::UiCmd>& screen, const glm::vec3& place) const;

    Engine& engine_;
    uint64_t screenVersion_ = 0, indexedVersion_ = 0;
    bool indexed_ = false;
    uint64_t indexGen_ = 0;  // a new number for every index of the screen's texts
    std::vector<ShownText> texts_;
    std::vector<size_t> askedHashes_;  // of every text looked up, sorted
    // the first bytes (low six bits) of the texts asked for, one mask per length (63: longer):
    // most texts shown (counts, prices) are passed over without hashing
    uint64_t askedFirst_[64] = {};
    std::vector<Label> labels_;
    LabelId offers_[6]{}, great_ = 0, nice_ = 0, close_ = 0, badges_ = 0, upgrade_ = 0, hire_ = 0;
    // the work button on the screen last searched: its index there, or -1
    uint64_t workButtonIn_ = 0;
    glm::vec2 workButtonSize_{0};
    int workButton_ = -1;
    std::vector<Stop> route_;
    std::vector<StopKeys> stopKeys_;  // one per stop of the route
    size_t stop_ = 0;
    std::string goal_ = "start";
    double arrived_ = -1;
    double lastTap_ = -10;
    double lastAdTap_ = -10;
    bool pressing_ = false;
    bool steered_ = false;  // this frame's stick was set by a walk
    float dt_ = 0;          // this frame's step
    glm::vec2 stick_{0};    // the last stick set outside a tap
    glm::vec2 pressAt_{0};
    double stuckSince_ = 0;
    glm::vec3 lastPos_{0};
    std::vector<glm::vec3> path_;  // the walk to the current goal
    glm::vec3 pathGoal_{0};
    double pathAt_ = -1;
    size_t pathIndex_ = 1;
    int spotIndex_ = 0;
    std::map<std::string, Ref<GameObject>> seen_;  // landmarks remembered once seen
    // a place's trigger, kept while its scene's objects and components stay the same
    Ref<GameObject> triggerOf_;
    uint64_t triggerStructure_ = 0;
    Ref<Collider> trigger_;
    // a place's spots, kept while its scene's structure and its children stay the same
    GameObject* spotsOf_ = nullptr;
    Life spotsLife_;
    uint64_t spotsStructure_ = 0;
    GameObject* spotsDropsOf_ = nullptr;
    std::vector<GameObject*> spotsChildren_, spotsDrops_;
    std::vector<Spot> spots_;
    Ref<GameObject> player_;
    double spotSince_ = 0;
    glm::vec2 screenSize_{1280, 720};
    double lookAtBadges_ = -1;
    double lastNice_ = -10;
    double badgesOpenedAt_ = -1;
    // following the tutorial's marks
    Ref<GameObject> mark_;
    Ref<GameObject> markPlace_;
    double markSeen_ = 0;
    double markArrived_ = -1;
    double lingerUntil_ = -1;
    glm::vec3 lastMark_{1e9f};
    bool boughtUpgrade_ = false;  // a step done on arrival: look at what opened before walking on
    bool tutorialOver_ = false;
};

}  // namespace pa
