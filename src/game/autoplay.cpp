#include "game/autoplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "ai/timed_workers.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace pa {

AutoPlayer::AutoPlayer(Engine& engine) : engine_(engine) {
    // A new player's loop: farm both fields through their cycle, chop, sell, then spend: a
    // worker first, then the tools.
    route_ = {
        {"Seed Stand", 1, false, ""},
        {"Seed Gift", 2, false, ""},
        // a ride and a new look, each for a short advert
        {"Parked Bamboo Scooter", 5, false, "Ride"},
        {"Parked Bamboo Scooter", 2, false, "Looks"},
        {"Parked Bamboo Scooter", 5, false, "Sunny Straw"},
        {"Parked Bamboo Scooter", 1.5, false, "Close"},
        {"Wheat Field", 30, true, ""},
        {"Shop", 3, false, ""},
        {"Upgrade Board", 3, false, "Upgrade"},  // the first takings buy the first tool level
        {"Tree Grove", 14, true, ""},
        {"Carrot Field", 30, true, ""},
        {"Rock Spot", 12, true, ""},
        {"Shop", 3, false, ""},
        {"Warehouse", 4, false, "Hire"},
        {"Upgrade Board", 3, false, "Upgrade"},
        {"Warehouse", 3, false, "Faster"},
        // a full warehouse idles its farmhand: more room once the coins are spare
        {"Warehouse", 3, false, "Bigger", false, "Wizard"},
        // Timber Isle's carrots: the next farmhand, bought before the coins go to new land;
        // its levels, like every later warehouse's, wait for the last island's farmhand
        {"Carrot Seed Stand", 1, false, ""},
        {"Carrot Warehouse", 4, false, "Hire"},
        {"Carrot Warehouse", 3, false, "Faster", false, "Cabbage Farmhand"},
        {"Carrot Warehouse", 3, false, "Bigger", false, "Cabbage Farmhand"},
        // back over the bridge, clear of the mill's silo
        {"Bridge to Timber Isle", 0, false, ""},
        // new land: a spot is worth the walk once its badge is earned and coins are at hand
        {"Extension Spot 2", 7, false, "", true},
        {"Extension Spot 4", 7, false, "", true},
        // by the south bridge (where its spot stood): a straight walk from there crosses it
        {"Flowers 8", 0, false, ""},
        {"Bamboo Seed Stand", 1, false, ""},  // bamboo earns the badge that opens the last island
        {"Bamboo Field", 30, true, ""},
        {"Timber Grove", 12, true, ""},
        {"Saw", 4, true, ""},
        // a chopper for a short advert, and a look at it bringing logs to the saw
        {"Saw Yard", 40, false, "Chopper\n5 min"},
        {"Extension Spot 3", 7, false, "", true},
        {"Quarry", 12, true, ""},
        {"Grinder", 4, true, ""},
        // the miner for a short advert, like the chopper
        {"Stone Chopper", 5, false, "Miner\n5 min"},
        // Stone Isle's potatoes; its farmhand waits for Bamboo Isle
        {"Potato Seed Stand", 1, false, ""},
        {"Potato Warehouse", 4, false, "Hire", false, "Feeding Spot"},
        {"Potato Warehouse", 3, false, "Faster", false, "Cabbage Farmhand"},
        {"Potato Warehouse", 3, false, "Bigger", false, "Cabbage Farmhand"},
        // bamboo feeds the pandas and earns the badge that opens Frost Isle
        {"Bamboo Seed Stand", 1, false, ""},
        {"Bamboo Field", 30, true, ""},
        // the bamboo warehouse's farmhand keeps the pandas fed between rounds
        {"Bamboo Warehouse", 4, false, "Hire"},
        // its speed waits for the last island's farmhand: till then the coins go to Frost
        // Isle's spot, then to that farmhand
        {"Bamboo Warehouse", 3, false, "Faster", false, "Cabbage Farmhand"},
        {"Bamboo Warehouse", 3, false, "Bigger", false, "Cabbage Farmhand"},
        {"Feeding Spot", 2, false, ""},
        {"Panda Spot", 4, false, ""},
        {"Extension Spot 5", 7, false, "", true},
        {"Ice Field", 16, false, ""},
        {"Wizard", 5, false, "Wizard\n5 min"},
        {"Magic Circle", 45, false, ""},
        // Frost Isle's cabbages: the last farmhand and the last levels to buy
        {"Cabbage Seed Stand", 1, false, ""},
        {"Cabbage Warehouse", 4, false, "Hire"},
        {"Cabbage Warehouse", 3, false, "Faster"},
        {"Cabbage Warehouse", 3, false, "Bigger"},
        {"Shop", 3, false, ""},
    };
    const char* offers[] = {"Back to the farm", "Boost", "Watch", "x2", "Collect all", "Open"};
    for (size_t i = 0; i < std::size(offers); ++i) offers_[i] = label(offers[i]);
    great_ = label("Great!");
    nice_ = label("Nice!");
    close_ = label("Close");
    badges_ = label("Badges");
    upgrade_ = label("Upgrade");
    hire_ = label("Hire");
    for (const Stop& stop : route_) {
        StopKeys k;
        k.landmark = &seen_[stop.landmark];
        if (!stop.once.empty()) k.once = &seen_[stop.once];
        if (!stop.tapLabel.empty()) k.tap = label(stop.tapLabel);
        stopKeys_.push_back(k);
    }
}

AutoPlayer::LabelId AutoPlayer::label(std::string_view text) {
    for (LabelId i = 0; i < labels_.size(); ++i)
        if (labels_[i].text == text) return i;
    Label l;
    l.text = std::string(text);
    l.hash = std::hash<std::string_view>{}(text);
    labels_.push_back(std::move(l));
    // only texts someone asks for are indexed (a handful of labels, against every text shown)
    const size_t h = labels_.back().hash;
    if (const auto at = std::lower_bound(askedHashes_.begin(), askedHashes_.end(), h);
        at == askedHashes_.end() || *at != h) {
        askedHashes_.insert(at, h);
        indexed_ = false;
    }
    if (!text.empty()) {
        uint64_t& first = askedFirst_[std::min<size_t>(text.size(), 63)];
        const uint64_t bit = uint64_t(1) << (static_cast<unsigned char>(text[0]) & 63);
        if (!(first & bit)) indexed_ = false;
        first |= bit;
    }
    return LabelId(labels_.size() - 1);
}

GameObject* AutoPlayer::find(Ref<GameObject>& seen, const std::string& name) {
    Scene* s = engine_.activeScene();
    if (!s) return nullptr;
    if (!seen) seen = s->find(name);
    return seen.get();
}

GameObject* AutoPlayer::player() {
    Scene* s = engine_.activeScene();
    if (!s) return nullptr;
    if (!player_) {
        auto all = s->findAllWithTag("Player");
        if (!all.empty()) player_ = all.front();
    }
    return player_.get();
}

void AutoPlayer::walkTo(InputState& input, const glm::vec3& target) {
    GameObject* p = player();
    if (!p) return;
    // round buildings and fences as a person would: along the walkable paths, asked again a
    // few times a second or when the goal moves
    const double now = engine_.services().clock.time();
    if (glm::length(target - pathGoal_) > 0.2f || now - pathAt_ > 0.5 || path_.empty()) {
        Scene* scene = engine_.activeScene();
        path_ = scene ? FindWalkPath(*scene, p->position(), target) : std::vector<glm::vec3>{};
        pathGoal_ = target;
        pathAt_ = now;
        pathIndex_ = 1;  // the first corner is where the farmer stood
    }
    while (pathIndex_ + 1 < path_.size() &&
           glm::length(glm::vec2(path_[pathIndex_].x - p->position().x, path_[pathIndex_].z - p->position().z)) < 0.4f)
        ++pathIndex_;
    const glm::vec3 next = pathIndex_ < path_.size() ? path_[pathIndex_] : target;
    glm::vec3 d = next - p->position();
    glm::vec2 flat(d.x, d.z);
    float len = glm::length(flat);
    // the camera looks along +Z, so stick up is world +Z and stick right is world -X
    input.keyAxis = len > 1e-3f ? glm::vec2(-flat.x, flat.y) / std::max(len, 1.0f) : glm::vec2(0);
    steered_ = true;
}

bool AutoPlayer::seen(const gfx::UiCmd& c, glm::vec2 at) const {
    // shrunk below a pixel (an icon far from the farmer) or beyond the screen's edges
    const float size = c.kind == gfx::UiKind::Text ? c.size.y : std::max(c.size.x, c.size.y);
    return size >= 1.0f && at.x >= 0 && at.y >= 0 && at.x < screenSize_.x && at.y < screenSize_.y;
}

bool AutoPlayer::priceShownNear(const std::vector<gfx::UiCmd>& screen, const glm::vec3& place) const {
    const glm::vec2 at = engine_.services().view.worldToScreen(place);
    for (const auto& c : screen)
        if (c.kind == gfx::UiKind::Text && c.color.a >= 0.5f && c.text.size() > 1 && c.text[0] == '/' &&
            seen(c, c.pos) &&
            glm::length(c.pos - at) < 0.3f * std::max(1.0f, glm::max(screenSize_.x, screenSize_.y)))
            return true;
    return false;
}

const AutoPlayer::ShownText* AutoPlayer::textShown(const std::vector<gfx::UiCmd>& screen, LabelId text,
                                                     size_t* count) {
    const std::hash<std::string_view> hash;
    // by hash, then text, then drawing order: a look-up compares texts only on equal hashes
    const auto before = [](const ShownText& a, const ShownText& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        const int c = a.text.compare(b.text);
        return c != 0 ? c < 0 : a.index < b.index;
    };
    if (!indexed_ || screenVersion_ == 0 || screenVersion_ != indexedVersion_) {
        texts_.clear();
        for (uint32_t i = 0; i < screen.size(); ++i) {
            const auto& c = screen[i];
            if (c.kind != gfx::UiKind::Text || c.text.empty() || c.color.a < 0.5f || !seen(c, c.pos)) continue;
            const uint64_t first = askedFirst_[std::min<size_t>(c.text.size(), 63)];
            if (!((first >> (static_cast<unsigned char>(c.text[0]) & 63)) & 1)) continue;
            const size_t h = hash(c.text);
            if (std::binary_search(askedHashes_.begin(), askedHashes_.end(), h)) texts_.push_back({h, c.text, i});
        }
        std::sort(texts_.begin(), texts_.end(), before);
        indexed_ = true;
        indexedVersion_ = screenVersion_;
        ++indexGen_;
    }
    Label& l = labels_[text];
    if (l.foundIn != indexGen_) {
        const ShownText key{l.hash, l.text, 0};
        const auto sameText = [](const ShownText& a, const ShownText& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.text < b.text;
        };
        const auto [from, to] = std::equal_range(texts_.begin(), texts_.end(), key, sameText);
        l.from = uint32_t(from - texts_.begin());
        l.count = uint32_t(to - from);
        l.foundIn = indexGen_;
    }
    if (count) *count = l.count;
    return l.count == 0 ? nullptr : &texts_[l.from];
}

// Taps a button whose label is `label`.
bool AutoPlayer::tapWhere(InputState& input, const std::vector<gfx::UiCmd>& screen, LabelId label) {
    // several buttons with the same label (the upgrade rows): take them in turn, each label
    // its own turns, so taps on other buttons in between skip no row
    size_t matching = 0;
    const auto* first = textShown(screen, label, &matching);
    if (!first) return false;
    press(input, screen[first[labels_[label].turns++ % unsigned(matching)].index].pos);
    return true;
}

bool AutoPlayer::tapWorkButton(InputState& input, const std::vector<gfx::UiCmd>& screen) {
    const glm::vec2 size = input.screenSize;
    // the same screen has the same button: searched once per look
    if (screenVersion_ == 0 || screenVersion_ != workButtonIn_ || size != workButtonSize_) {
        workButton_ = -1;
        for (size_t i = 0; i < screen.size(); ++i) {
            const auto& c = screen[i];
            if (c.kind != gfx::UiKind::Icon && c.kind != gfx::UiKind::Rect) continue;
            if (c.size.x < 60 || c.color.a < 0.5f) continue;
            const glm::vec2 centre = c.pos + c.size * 0.5f;
            if (centre.y < size.y * 0.7f || std::abs(centre.x - size.x * 0.5f) > size.x * 0.12f) continue;
            if (!seen(c, centre)) continue;  // a marker below the screen's edge
            workButton_ = int(i);
            break;
        }
        workButtonIn_ = screenVersion_;
        workButtonSize_ = size;
    }
    if (workButton_ < 0) return false;
    const auto& c = screen[size_t(workButton_)];
    press(input, c.pos + c.size * 0.5f);
    return true;
}

void AutoPlayer::press(InputState& input, glm::vec2 at) {
    pressing_ = true;
    pressAt_ = at;
    Pointer p;
    p.id = 0;
    p.position = at;
    p.down = p.pressed = true;
    input.pointers.push_back(p);
}

bool AutoPlayer::tapIcon(InputState& input, const std::vector<gfx::UiCmd>& screen, const std::string& icon,
                         glm::vec2 regionMax) {
    for (const auto& c : screen) {
        if (c.kind != gfx::UiKind::Icon || c.text != icon || c.color.a < 0.5f) continue;
        glm::vec2 centre = c.pos + c.size * 0.5f;
        if (!seen(c, centre)) continue;
        if (centre.x > input.screenSize.x * regionMax.x || centre.y > input.screenSize.y * regionMax.y) continue;
        press(input, centre);
        return true;
    }
    return false;
}

std::string AutoPlayer::screenText(const std::vector<gfx::UiCmd>& screen) {
    // the readable texts, as textShown counts them (its index holds only the texts asked for)
    std::string all;
    for (const auto& c : screen)
        if (c.kind == gfx::UiKind::Text && c.color.a >= 0.5f && seen(c, c.pos)) {
            all.append(c.text);
            all.push_back('\n');
        }
    return all;
}

bool AutoPlayer::shows(const std::vector<gfx::UiCmd>& screen, LabelId text) {
    return textShown(screen, text, nullptr) != nullptr;
}

void AutoPlayer::drive(InputState& input, const std::vector<gfx::UiCmd>& screen, float dt, uint64_t screenVersion) {
    dt_ = dt;
    steered_ = false;
    const bool wasPressing = pressing_;
    play(input, screen, screenVersion);
    // a tap is made with the other thumb: the walk goes on through the press and the release,
    // so taps cost no walking at any frame rate
    if (!steered_ && (wasPressing || pressing_)) input.keyAxis = stick_;
    else stick_ = input.keyAxis;
}

bool AutoPlayer::movedOn(const glm::vec3& here) const {
    // walking, not pressed against something: faster than 3 m/s since the last frame, measured
    // as a speed so a longer frame does not count a slide along a wall as walking
    return glm::length(here - lastPos_) > 3.0f * (dt_ > 0 ? dt_ : 1.0f / 60);
}

void AutoPlayer::play(InputState& input, const std::vector<gfx::UiCmd>& screen, uint64_t screenVersion) {
    screenVersion_ = screenVersion;
    input.beginFrame();
    input.keyAxis = {0, 0};
    const double now = engine_.services().clock.time();
    if (pressing_) {  // finish last frame's tap
        for (auto& p : input.pointers)
            if (p.id == 0) {
                p.down = false;
                p.released = true;
                p.position = pressAt_;
            }
        pressing_ = false;
        return;
    }
    screenSize_ = input.screenSize;
    // an offer paid by a short advert: a player who likes free things takes it
    if (now - lastAdTap_ > 2.0)
        for (LabelId offer : offers_)
            if (tapWhere(input, screen, offer)) {
                lastAdTap_ = lastTap_ = now;
                Log::info("autoplay: took the advert offer '" + labels_[offer].text + "' at " + std::to_string(int(now)) + " s");
                return;
            }
    // the note of what the workers made while the game was closed
    if (now - lastTap_ > 1.0 && tapWhere(input, screen, great_)) {
        lastTap_ = now;
        return;
    }
    // a pop-up announcing a badge: look, close it, then look the badge up in the badges window
    if (now - lastNice_ > 1.0 && tapWhere(input, screen, nice_)) {
        lastTap_ = lastNice_ = now;
        lookAtBadges_ = now + 1.0;
        Log::info("autoplay: a new badge at " + std::to_string(int(now)) + " s");
        return;
    }
    if (lookAtBadges_ > 0 && now > lookAtBadges_ && !shows(screen, nice_)) {
        lookAtBadges_ = -1;
        if (tapIcon(input, screen, "Star", {0.2f, 0.4f})) {
            lastTap_ = now;
            badgesOpenedAt_ = now;
            Log::info("autoplay: looking at the badges at " + std::to_string(int(now)) + " s");
            return;
        }
    }
    if (badgesOpenedAt_ > 0 && now - badgesOpenedAt_ > 2.5) {
        badgesOpenedAt_ = -1;
        if (shows(screen, badges_) && tapWhere(input, screen, close_)) {
            lastTap_ = now;
            return;
        }
    }
    // a new player goes where the tutorial points, while it points anywhere
    if (followTutorial(input, screen, now)) return;
    if (route_.empty()) return;
    const Stop& stop = route_[stop_ % route_.size()];
    const StopKeys& keys = stopKeys_[stop_ % route_.size()];
    GameObject* target = find(*keys.landmark, stop.landmark);
    GameObject* p = player();
    GameObject* after = stop.once.empty() ? nullptr : find(*keys.once, stop.once);
    if (!target || !p || !target->activeInHierarchy() ||
        (!stop.once.empty() && (!after || !after->activeInHierarchy()))) {  // nothing to go to (yet): next stop
        stop_++;
        return;
    }
    if (goal_ != stop.landmark) Log::info("autoplay: heading to " + stop.landmark);
    goal_ = stop.landmark;
    const glm::vec3 to = visitPoint(*target);
    glm::vec3 here = p->position();
    float dist = glm::length(glm::vec2(to.x - here.x, to.z - here.z));
    if (arrived_ < 0) {
        if (dist > 1.2f) {
            walkTo(input, to);
            // walked into something and stopped: count it as arrived
            if (movedOn(here)) stuckSince_ = now;
            lastPos_ = here;
            if (now - stuckSince_ < 3.0) return;
        }
        arrived_ = now;
        spotSince_ = now;
        Log::info("autoplay: at " + stop.landmark + " at " + std::to_string(int(now)) + " s");
    }
    if (stop.pay) {
        // closed (no price on its sign): move on; open: stand in its middle while it takes coins
        if (now - arrived_ > 0.5 && !priceShownNear(screen, target->position())) arrived_ = now - stop.stay;
        else if (dist > 0.3f) walkTo(input, to);
    }
    if (now - arrived_ < stop.stay) {
        workPlace(input, screen, target, keys.tap, stop.tapButtons, now);
        return;
    }
    // after an offer of a worker for an advert: say who works for it
    if (stop.tapLabel.find("5 min") != std::string::npos)
        if (Scene* s = engine_.activeScene())
            for (TimedWorker* hired : s->findComponents<TimedWorker>())
                if (hired->isActive)
                    Log::info("autoplay: " + hired->object().name + " works until " +
                              std::to_string(int(hired->activeTime)) + " s");
    arrived_ = -1;
    stuckSince_ = now;
    stop_++;
}

glm::vec3 AutoPlayer::visitPoint(GameObject& place) {
    // the trigger is looked for again only when something in the scene came or went
    const uint64_t structure = place.scene().structureVersion();
    if (triggerOf_.get() != &place || triggerStructure_ != structure) {
        trigger_.reset();
        for (Collider* c : place.getAll<Collider>())
            if (c->isTrigger) {
                trigger_ = c;
                break;
            }
        triggerOf_ = &place;
        triggerStructure_ = structure;
    }
    if (Collider* c = trigger_.get()) return place.transformPoint(c->center);
    return place.position();
}

const std::vector<AutoPlayer::Spot>& AutoPlayer::spotsOf(GameObject& place) {
    // found again when something in the scene came or went, or the place's children (or its
    // drops) changed; names change only as objects move in the tree
    const uint64_t structure = place.scene().structureVersion();
    if (spotsOf_ == &place && spotsLife_ == place.life() && spotsStructure_ == structure &&
        spotsChildren_ == place.children() && (spotsDropsOf_ ? spotsDrops_ == spotsDropsOf_->children() : true))
        return spots_;
    spotsOf_ = &place;
    spotsLife_ = place.life();
    spotsStructure_ = structure;
    spotsChildren_ = place.children();
    spotsDropsOf_ = place.findChild("Drops", false);  // a fairy's mushrooms
    spotsDrops_.clear();
    if (spotsDropsOf_) spotsDrops_ = spotsDropsOf_->children();
    spots_.clear();
    const auto take = [this](const std::vector<GameObject*>& parts) {
        for (GameObject* c : parts) {
            const std::string& n = c->name;
            const bool plot = n.rfind("Plot", 0) == 0, dropped = n.rfind("Dropped", 0) == 0, orb = n.rfind("Orb", 0) == 0;
            if (plot || dropped || orb || n.rfind("Tree", 0) == 0 || n.rfind("Rock", 0) == 0 || n.rfind("Ice", 0) == 0)
                spots_.push_back({c, plot      ? SpotKind::Plot
                                     : dropped ? SpotKind::Dropped
                                     : orb     ? SpotKind::Orb
                                               : SpotKind::Other});
        }
    };
    take(spotsChildren_);
    take(spotsDrops_);
    return spots_;
}

void AutoPlayer::workPlace(InputState& input, const std::vector<gfx::UiCmd>& screen, GameObject* place, LabelId tap,
                           bool tapButtons, double now) {
    GameObject* p = player();
    if (!p) return;
    const glm::vec3 here = p->position();
    if (place) {
        // work the place over: walk from plot to plot (or tree to tree), as a player does
        const std::vector<Spot>& spots = spotsOf(*place);
        if (!spots.empty()) {
            const Spot& spot = spots[size_t(spotIndex_) % spots.size()];
            glm::vec3 sp = spot.object->position();
            // stand beside a tree or rock, on top of a plot
            // (in front of it, on the camera's side, so the work stays in view)
            // (a fairy's dropped mushroom is picked up by walking over it)
            const bool onTop = spot.kind == SpotKind::Plot || spot.kind == SpotKind::Dropped;
            glm::vec3 aim = onTop ? sp : sp + glm::vec3(0, 0, -1.4f);
            if (glm::length(glm::vec2(aim.x - here.x, aim.z - here.z)) > 0.35f && now - spotSince_ < 4.0) {
                walkTo(input, aim);
            } else if (now - spotSince_ > (spot.kind == SpotKind::Plot  ? 1.2
                                           : spot.kind == SpotKind::Orb ? 8.0  // five wand shots
                                                                        : 3.0)) {
                ++spotIndex_;
                spotSince_ = now;
            }
        }
    }
    if (now - lastTap_ > 0.7) {
        bool tapped = tapButtons ? tapWorkButton(input, screen) : false;
        if (!tapped && tap != kNoLabel) tapped = tapWhere(input, screen, tap);
        if (tapped) lastTap_ = now;
    }
}

GameObject* AutoPlayer::markedPlace() {
    // the tutorial's ring on the ground: the one shown waypoint ("Waypoint 2.1")
    Scene* s = engine_.activeScene();
    if (!s) return nullptr;
    if (GameObject* m = mark_.get(); m && m->activeInHierarchy() && !m->destroyPending()) return m;
    mark_.reset();
    for (auto& o : s->objects()) {
        const std::string& n = o->name;
        if (n.rfind("Waypoint ", 0) != 0 || n.size() < 10 || !std::isdigit(static_cast<unsigned char>(n[9]))) continue;
        if (o->activeInHierarchy() && !o->destroyPending()) {
            mark_ = o.get();
            return o.get();
        }
    }
    return nullptr;
}

bool AutoPlayer::followTutorial(InputState& input, const std::vector<gfx::UiCmd>& screen, double now) {
    if (tutorialOver_) return false;
    GameObject* mark = markedPlace();
    GameObject* p = player();
    if (!mark || !p) {
        // between two guides the mark is gone for a moment; for good once the tutorial is done
        if (now - markSeen_ > 3.0) {
            tutorialOver_ = true;
            Log::info("autoplay: no more marks to follow at " + std::to_string(int(now)) + " s; on to the route");
            return false;
        }
        return true;
    }
    markSeen_ = now;
    if (goal_ != mark->name) {
        // the step was done the moment the farmer got there (a window opened): take it in
        const glm::vec3 here = p->position();
        if (glm::length(glm::vec2(here.x - lastMark_.x, here.z - lastMark_.z)) < 3.0f &&
            (markArrived_ < 0 || now - markArrived_ < 1.0))
            lingerUntil_ = now + 2.5;
        lastMark_ = mark->position();
        boughtUpgrade_ = false;
        goal_ = mark->name;
        Log::info("autoplay: following the arrow to " + mark->name);
        markArrived_ = -1;
        stuckSince_ = now;
        markPlace_.reset();
    }
    if (now < lingerUntil_) {
        // a row it cannot pay yet ("3 more coins needed") bought nothing: the next row gets
        // its turn
        if (boughtUpgrade_ && now - lastTap_ > 0.3 && now - lastTap_ < 0.7 &&
            screenText(screen).find(" more coins needed\n") != std::string::npos)
            boughtUpgrade_ = false;
        // one upgrade per visit to the board, so the coins still pay for a farmhand soon
        if (!boughtUpgrade_ && now - lastTap_ > 0.7 && tapWhere(input, screen, upgrade_)) {
            boughtUpgrade_ = true;
            lastTap_ = now;
            return true;
        }
        workPlace(input, screen, nullptr, hire_, false, now);
        return true;
    }
    const glm::vec3 to = mark->position();
    const glm::vec3 here = p->position();
    const float dist = glm::length(glm::vec2(to.x - here.x, to.z - here.z));
    if (markArrived_ < 0) {
        if (dist > 0.6f) {
            walkTo(input, to);
            if (movedOn(here)) stuckSince_ = now;
            lastPos_ = here;
            if (now - stuckSince_ < 3.0) return true;
        }
        markArrived_ = now;
        spotSince_ = now;
        markPlace_ = placeAt(mark->position());
        Log::info("autoplay: at " + mark->name + " at " + std::to_string(int(now)) + " s");
    }
    // a place without plots or trees (a pad, a spot): stay on the ring
    GameObject* place = markPlace_.get();
    if (!place && dist > 0.4f) walkTo(input, to);
    workPlace(input, screen, place, hire_, true, now);
    // a step that takes long on a pad: step off and back on now and then
    if (now - markArrived_ > 40.0 && !place) markArrived_ = -1;
    return true;
}

GameObject* AutoPlayer::placeAt(const glm::vec3& at) {
    // the plots, trees or rocks a ring marks, looked for on arrival (a new island's places
    // are still growing into their spots before)
    GameObject* found = nullptr;
    float best = 5.0f;
    Scene* s = engine_.activeScene();
    if (!s) return nullptr;
    for (auto& o : s->objects()) {
        if (!o->activeInHierarchy() || o->destroyPending()) continue;
        bool workable = false;
        for (GameObject* c : o->children()) {
            const std::string& n = c->name;
            workable |= n.rfind("Plot", 0) == 0 || n.rfind("Tree", 0) == 0 || n.rfind("Rock", 0) == 0;
        }
        const float d = glm::length(glm::vec2(o->position().x - at.x, o->position().z - at.z));
        if (workable && d < best) {
            best = d;
            found = o.get();
        }
    }
    return found;
}

}  // namespace pa
