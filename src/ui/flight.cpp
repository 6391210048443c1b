/*
 * Shows gains travelling to or from on-screen counters and runs each gain's credit callback when
 * its flight ends, or sooner on request. Counters publish their pixel centres in a shared location
 * table; a single flight reads it every frame as its target, while an icon burst reads it once as
 * its starting point. Each gain is registered before its flight first waits, so that landing,
 * flushing, saving, quitting and destruction can all reach the same record and call run() on it.
 * Counters redraw on the inventory's update event, not on a landing.
 */
#include "ui/flight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/beat.h"
#include "platform/log.h"
#include "ui/audio_manager.h"
#include "ui/screen_projector.h"

namespace pa {

namespace {
// Sign and number, built without the operator+ that trips a false -Wrestrict in GCC 12.
std::string signedCount(char sign, int32_t n) {
    std::string s(1, sign);
    s += std::to_string(n);
    return s;
}
}  // namespace

// ---- gains in flight ----

namespace {
// The list holds weak pointers only, so it never keeps a gain alive. A function-local static is
// built on first use, whichever caller comes first.
std::vector<std::weak_ptr<PendingGain>>& pendingGains() {
    static std::vector<std::weak_ptr<PendingGain>> list;
    return list;
}
void prunePending() {
    std::erase_if(pendingGains(), [](const std::weak_ptr<PendingGain>& w) {
        auto p = w.lock();
        return !p || p->credited;
    });
}
}  // namespace

// The caller must keep the returned pointer for as long as the gain is in flight: once the last
// owner lets go, the list entry expires and a flush can no longer credit it.
std::shared_ptr<PendingGain> trackPendingGain(std::function<void()> credit) {
    prunePending();
    auto g = std::make_shared<PendingGain>();
    g->credit = std::move(credit);
    pendingGains().push_back(g);
    return g;
}

void flushPendingFlights(Scene& scene) {
    (void)scene;  // gains live in shared data (the inventory), whichever scene flies them
    // Iterates over a copy because run() calls outside code, which may register a new gain and
    // reallocate the list under the loop.
    auto list = pendingGains();
    for (auto& w : list)
        if (auto g = w.lock()) g->run();
    prunePending();
}

size_t pendingFlightCount() {
    prunePending();
    return pendingGains().size();
}

// ---- flight to the counter ----

void MovetoUIAnimation::play(const std::string& sound) {
    if (sound.empty() || !services) return;
    if (AudioManager* a = AudioManager::Instance(*services)) a->PlaySound(sound, true, false);
}

// Adapts an object to the getter and setter form. If the object disappears, the getter yields the
// origin and the setter does nothing, so the flight still runs its full time and credits the gain.
Routine MovetoUIAnimation::MoveToUI(Ref<GameObject> transform, float duration, std::string resourceName, float delay,
                                    std::function<void()> onComplete) {
    return MoveToUI([transform] { return transform ? transform->position() : glm::vec3(0); },
                    [transform](glm::vec3 p) {
                        if (GameObject* o = transform.get()) o->setPosition(p);
                    },
                    duration, std::move(resourceName), delay, std::move(onComplete));
}

Routine MovetoUIAnimation::MoveToUI(Getter getter, Setter setter, float duration, std::string resourceName,
                                    float delay, std::function<void()> onComplete) {
    // registered before the first wait, so a pause during the delay still credits it
    std::shared_ptr<PendingGain> gain = trackPendingGain(std::move(onComplete));
    if (delay > 0) co_await Wait::seconds(delay);
    play(_flyingSound);

    if (!_locations || !_locations->ContainsKey(resourceName)) {
        // no counter to fly to: the gain must not be lost
        Log::warn("No counter location for \"" + resourceName + "\"; collected at once");
        gain->run();
        play(_collectedSound);
        co_return;
    }

    // Stands in when there are no services. It is static because proj is a reference that must
    // stay valid across every wait below.
    static const LiveView unaimed;
    const LiveView& proj = services ? services->view : unaimed;
    // The flight plane is fixed here, through the start point and facing as the camera does now.
    // Later frames renew only the ray, so a turning camera does not tilt the plane.
    const glm::vec3 normal = proj.forward();
    const glm::vec3 start = getter();
    const glm::vec3 planePoint = start;
    glm::vec3 target = start;
    float time = 0;
    // A duration of zero or less skips the loop, which also keeps the division by duration safe;
    // the gain is then credited without the object moving.
    while (time < duration) {
        co_await Wait::endOfFrame();
        time += services ? services->clock.dt() : 1.0f / 60.0f;
        // the counter and the camera may both move: aim again every frame
        const ScreenRay ray = proj.screenToRay((*_locations)[resourceName]);
        // Ray and plane intersection. With the ray origin at 0, normal (0,0,1), plane point z = 10
        // and direction (0.6,0,0.8), denom is 0.8, t is 12.5 and the target is (7.5,0,10). A ray
        // nearly parallel to the plane, or a hit behind its origin, keeps the previous target.
        const float denom = glm::dot(normal, ray.direction);
        if (std::abs(denom) > 1e-6f) {
            const float t = glm::dot(planePoint - ray.origin, normal) / denom;
            if (t >= 0) target = ray.origin + ray.direction * t;
        }
        // Interpolates from the fixed start, not from the last position, so arrival depends on
        // time alone even when the target moves.
        setter(start + (target - start) * std::clamp(time / duration, 0.0f, 1.0f));
    }
    gain->run();
    play(_collectedSound);
}

// ---- icon burst ----

size_t UIResoureceGenerator::liveIcons() const {
    size_t n = 0;
    for (auto& [id, list] : _generatedObjects) n += list.size();
    return n;
}

void UIResoureceGenerator::GenerateResoureceUI(const std::string& resourceName, std::function<void()> onCompleted) {
    const uint64_t id = _nextId++;
    // Both maps are filled before the routine starts: Burst needs the icon list, and creditAll()
    // finds the gain through _completions.
    _generatedObjects[id] = {};
    auto done = trackPendingGain(std::move(onCompleted));
    _completions[id] = done;
    startRoutine(Burst(id, resourceName, done), "Burst");
}

Routine UIResoureceGenerator::Burst(uint64_t id, std::string resourceName, std::shared_ptr<PendingGain> done) {
    // With no icons to make, the list stays empty, the wait after the loop is already satisfied
    // and the gain is credited straight away.
    const int n = int(_count.Value(services().random));
    glm::vec2 from{0};
    const bool located = _locations && _locations->ContainsKey(resourceName);
    if (located) from = (*_locations)[resourceName];
    else if (n > 0) Log::warn("No counter location for \"" + resourceName + "\"; icons start at the corner");
    const std::string icon = _icons ? (*_icons)[resourceName] : std::string{};
    Beat gap;  // icons leave at their pace at any frame rate: a slow device is credited as soon
    for (int i = 0; i < n; ++i) {
        GameObject* o = scene().createObject(resourceName + " icon", &object());
        auto* r = o->addComponent<UiRect>();
        r->setSize(glm::vec2(iconSize));
        auto* img = o->addComponent<Image>();
        img->setIcon(icon);
        placeUiAtPixel(*r, from);
        // Listed before its flight starts, so that IconFlight can find and remove the entry when
        // it ends.
        _generatedObjects[id].emplace_back(o);
        startRoutine(IconFlight(id, Ref<GameObject>(o), from, _duration.Value(services().random)), "IconFlight");
        co_await Wait::seconds(gap.next(scene().time(), _gapTime.Value(services().random)));
    }
    // Looks up with find() because operator[] would recreate an erased entry. The gain is credited
    // after the last icon has gone, not the first.
    co_await Wait::until([this, id] {
        auto it = _generatedObjects.find(id);
        return it == _generatedObjects.end() || it->second.empty();
    });
    // The bookkeeping goes first, so the callback sees this burst as finished. The done parameter
    // keeps the gain alive after its map entry is erased.
    _generatedObjects.erase(id);
    _completions.erase(id);
    done->run();
}

// Time advances after placing, so the first step draws fraction 0. With a duration of 1 and frames
// of 0.25 the icon is drawn at 0, 0.25, 0.5 and 0.75, then removed.
Routine UIResoureceGenerator::IconFlight(uint64_t id, Ref<GameObject> icon, glm::vec2 start, float duration) {
    float time = 0;
    while (time < duration) {
        co_await Wait::endOfFrame();
        GameObject* o = icon.get();
        // An icon destroyed elsewhere ends the flight early but still reaches the cleanup below;
        // otherwise its burst would wait on the list entry.
        if (!o) break;
        const glm::vec3 dest = _destination ? _destination->position() : object().position();
        const glm::vec2 target = services().view.worldToScreen(dest);
        if (auto* r = o->get<UiRect>()) placeUiAtPixel(*r, start + (target - start) * std::clamp(time / duration, 0.0f, 1.0f));
        time += services().clock.dt();
    }
    auto it = _generatedObjects.find(id);
    if (it != _generatedObjects.end())
        std::erase_if(it->second, [&](const Ref<GameObject>& r) { return r == icon || !r; });
    if (GameObject* o = icon.get()) scene().destroy(o);
}

void UIResoureceGenerator::creditAll() {
    // Copied because a callback may start another burst and insert into the map. Entries stay in
    // place until their own bursts erase them.
    auto list = _completions;
    for (auto& [id, g] : list) g->run();
}

// A burst credits itself only once its icons are gone, so quitting, saving and destruction each
// bring that credit forward.
void UIResoureceGenerator::onQuit() { creditAll(); }
void UIResoureceGenerator::onBeforeSave() { creditAll(); }
void UIResoureceGenerator::onDestroy() { creditAll(); }

// ---- plus-count badge ----

void AddToInventoryAnimation::onStart() {
    _startPosition = object().position();
    _worldPosition = _startPosition;
    _started = true;
    if (CanvasGroup* g = group()) g->setAlpha(0);
}

CanvasGroup* AddToInventoryAnimation::group() { return object().get<CanvasGroup>(); }

float AddToInventoryAnimation::alpha() const {
    auto* g = object().get<CanvasGroup>();
    return g ? g->alpha : 1.0f;
}

void AddToInventoryAnimation::SetEffectResource(const std::string& resource) {
    if (_icons) _icon = (*_icons)[resource];
}

void AddToInventoryAnimation::PlayAddToInventoryEffect() {
    // The effect can be played before onStart has run, so the resting position is captured here if
    // needed.
    if (!_started) {
        _startPosition = object().position();
        _started = true;
    }
    auto& tw = scene().tweens();
    // a second badge restarts the whole effect instead of being cut short by the first
    tw.kill(this);
    _worldPosition = _startPosition;
    if (Image* i = _iconImage.get()) i->setIcon(_icon);
    if (Label* l = _iconCount.get()) l->setText(signedCount('+', _count));
    // The badge rises one unit in one second. It fades in over the first 0.2 s and out from 0.8 s
    // to 1.0 s, ending with the rise. Fading in from the current alpha avoids a jump on a restart.
    const float fromY = _startPosition.y;
    tw.value(life(), this, fromY, fromY + 1.0f, 1.0f, [this](float y) { _worldPosition.y = y; });
    if (CanvasGroup* g = group()) {
        Ref<CanvasGroup> ref(g);
        const float a0 = g->alpha;
        tw.value(life(), this, a0, 1.0f, 0.2f, [ref](float a) {
            if (ref) ref->setAlpha(a);
        });
        tw.value(life(), this, 1.0f, 0.0f, 0.2f, [ref](float a) {
              if (ref) ref->setAlpha(a);
          }).delay(0.8f);
    }
}

void AddToInventoryAnimation::placeOverWorld() {
    if (auto* r = uiRectOf(object())) placeUiAtPixel(*r, services().view.worldToScreen(_worldPosition));
}

void AddToInventoryAnimation::lateUpdate() {
    // Only a badge without a UI rectangle is moved in the world, and only while its tweens run; at
    // other times its position is left alone.
    if (!uiRectOf(object()) && scene().tweens().isTweening(this)) object().setPosition(_worldPosition);
}

// ---- counters ----

void ResourceCounter::onStart() {
    if (_icons)
        if (Image* i = _iconImage.get()) i->setIcon((*_icons)[resource]);
    if (inventory) inventory->onResourcesUpdate.Add(this, [this] { UpdateUI(); });
    UpdateUI();
}

void ResourceCounter::onDestroy() {
    // The subscription captures this, so it must be removed before the counter goes away.
    if (inventory) inventory->onResourcesUpdate.Remove(this);
}

void ResourceCounter::UpdateUI() {
    const int32_t n = inventory ? inventory->GetCount(resource, countAt_) : 0;
    if (hideWhileNone) {
        // Latches: once any amount has been held, the counter stays visible even when the count
        // returns to zero.
        _held = _held || n > 0;
        if (object().activeSelf() != _held) object().setActive(_held);
    }
    auto& tw = scene().tweens();
    // Stops an earlier roll before _rolled is read. If a roll from 10 to 20 has reached 14 when
    // the count becomes 25, the new one runs from 14 to 25.
    tw.kill(this);
    Label* l = _countText.get();
    // A negative _shown means nothing has been displayed yet, so the first value appears without a
    // pop or a roll.
    if (_shown >= 0 && n > _shown) {
        // a little pop when the count goes up
        GameObject& o = object();
        // The pop is keyed by the object, so the kill above misses it. Resetting the scale keeps
        // an interrupted pop from becoming the next one's resting size.
        tw.kill(&o);
        o.setLocalScale(glm::vec3(1));
        tw.scale(&o, glm::vec3(1.12f), 0.08f).loops(2, LoopMode::Yoyo);
        // and the number rolls up from what it showed, so a gain is seen arriving
        if (l) {
            Ref<ResourceCounter> self(this);
            tw.value(life(), this, float(_rolled), float(n), kRollSeconds, [self](float v) {
                  ResourceCounter* c = self.get();
                  if (!c) return;
                  c->_rolled = int32_t(std::lround(v));
                  if (Label* t = c->_countText.get()) t->setText(Extentions::ToScore(c->_rolled));
              }).ease(Ease::OutQuad).unscaled();
        }
    } else {
        // A lower or unchanged count is written at once, which also finishes a roll that was cut
        // short above.
        _rolled = n;
        if (l) l->setText(Extentions::ToScore(n));
    }
    _shown = n;
}

namespace {
// Resource names are short: compared with a few loads from both ends instead of a call.
bool sameName(const std::string& a, const std::string& b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    // Two loads that may overlap cover the whole name: for 11 characters, bytes 0 to 7 and 3 to
    // 10. This needs a length between one and two words, hence the ranges below; memcpy permits
    // unaligned addresses.
    const auto ends = [&](auto word) {
        decltype(word) x0, x1, y0, y1;
        std::memcpy(&x0, p, sizeof word);
        std::memcpy(&y0, q, sizeof word);
        std::memcpy(&x1, p + n - sizeof word, sizeof word);
        std::memcpy(&y1, q + n - sizeof word, sizeof word);
        return x0 == y0 && x1 == y1;
    };
    if (n >= 8 && n <= 16) return ends(uint64_t{});
    if (n >= 4 && n < 8) return ends(uint32_t{});
    // First, middle and last cover up to three characters, with repeats for shorter names. The
    // empty case must come first, as n - 1 would wrap.
    if (n < 4) return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
    return std::memcmp(p, q, n) == 0;
}
}  // namespace

void ResourceCounter::lateUpdate() {
    // layout may move the counter (resize, notch): keep the flights' target current. The
    // rectangle changes only with a layout, so most frames there is nothing new to tell:
    // its bits as last read are compared first (twelve counters ask every frame).
    if (!_locations) return;
    // rect_ is a raw pointer, so its life record must be checked before it is touched.
    UiRect* r = rectLife_ && rectLife_->alive ? rect_ : nullptr;
    if (r && !r->destroyPending()) {
        const glm::vec4 q = r->rect();
        if (std::memcmp(&q, &seenRect_, sizeof q) == 0 && seenIn_ == _locations && sameName(seenFor_, resource))
            return;
    }
    tellPlace();
}

void ResourceCounter::tellPlace() {
    UiRect* r = rectLife_ && rectLife_->alive ? rect_ : nullptr;
    if (!r || r->destroyPending()) {
        r = uiRectOf(object());
        rect_ = r;
        rectLife_ = r ? r->life() : Life{};
        if (!r) return;
    }
    // what this look read: the same again tells nothing new
    const glm::vec4 q = r->rect();
    // Recorded even if nothing is published below, so an unusable rectangle is not examined again
    // until it changes.
    seenRect_ = q;
    seenIn_ = _locations;
    if (!sameName(seenFor_, resource)) seenFor_ = resource;
    if (q.z > 0) {
        const glm::vec2 at = uiCenterPixel(*r);
        // A rectangle can change size around the same centre; the table is then left untouched.
        if (toldIn_ == _locations && at == toldAt_ && toldFor_ == resource) return;
        _locations->Set(resource, at);
        toldIn_ = _locations;
        toldFor_ = resource;
        toldAt_ = at;
    }
}

}  // namespace pa
