/*
 * Plays the part of an advertising SDK without a network. Calls from the game change per-format
 * state and queue timed entries in due_; pump() moves the clock, wakes the worker thread and waits
 * until it has handled the entries due by then, calling the handlers on that thread. A video
 * format goes round a cycle: a load draws an outcome, show() uses up the loaded advert and queues
 * its events, and a reload starts the next load. In house mode show() opens a card in the scene
 * instead, and the card reports its countdown and closing back. mutex_ guards the shared state and
 * is released around handler calls.
 */
#include "platform/ad_sdk_local.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/scene.h"
#include "platform/ui.h"

namespace pa {

// The names are string literals, so the pointer stays valid for the whole run; a value outside the
// enumeration gives "?".
const char* adEventName(AdEventKind k) {
    switch (k) {
        case AdEventKind::Loaded: return "loaded";
        case AdEventKind::LoadFailed: return "load failed";
        case AdEventKind::VideoStart: return "video start";
        case AdEventKind::VideoEnd: return "video end";
        case AdEventKind::VideoFailed: return "video failed";
        case AdEventKind::Reward: return "reward";
        case AdEventKind::Shown: return "shown";
        case AdEventKind::ShowFailed: return "show failed";
        case AdEventKind::Clicked: return "clicked";
        case AdEventKind::Closed: return "closed";
        case AdEventKind::AutoRefreshFailed: return "auto refresh failed";
    }
    return "?";
}

// Matches whole words exactly and leaves out unchanged when it returns false.
bool parseAdOutcome(const std::string& t, AdOutcome& out) {
    if (t == "reward") out = AdOutcome::Reward;
    else if (t == "closed") out = AdOutcome::Closed;
    else if (t == "fail") out = AdOutcome::Fail;
    else if (t == "notready") out = AdOutcome::NotReady;
    else if (t == "both") out = AdOutcome::RewardAndFail;
    else return false;
    return true;
}

// Leaves out untouched on failure, as words are gathered in a temporary first. "random" gives an
// empty script, which draw() takes as the sign to use random numbers. Spaces are not trimmed, so
// "reward, fail" is refused, and so is an empty text.
bool parseAdScript(const std::string& text, std::vector<AdOutcome>& out) {
    if (text == "random") {
        out.clear();
        return true;
    }
    std::vector<AdOutcome> words;
    std::stringstream ss(text);
    std::string w;
    while (std::getline(ss, w, ',')) {
        AdOutcome o;
        if (!parseAdOutcome(w, o)) return false;
        words.push_back(o);
    }
    if (words.empty()) return false;
    out = std::move(words);
    return true;
}

namespace {

// The full-screen card of a house advert: counts down, then earns its reward; the close
// button ends it at any time.
class HouseAdvertView : public Component {
public:
    LocalAdSdk* sdk = nullptr;
    AdFormat format = AdFormat::Rewarded;
    std::string placement;
    // Seconds left, in unscaled time.
    double remaining = 5;
    Ref<Label> countdown;
    Ref<Button> close;

    // The flag lets only the first press through, so each card sends one Closed event and queues
    // one reload. The SDK is told before the object is destroyed.
    void closePressed() {
        if (closed_) return;
        closed_ = true;
        if (sdk) sdk->houseClosed(format, placement, !finished_);
        scene().destroy(&object());
    }

protected:
    void update() override {
        if (finished_ || closed_) return;
        // Unscaled time keeps the countdown running at its own pace when the game's time scale
        // changes.
        remaining -= services().clock.unscaledDt();
        if (remaining <= 0) {
            // Set before the SDK is told; the test at the top then stops later frames from earning
            // a second reward while the card stays open.
            finished_ = true;
            if (countdown)
                countdown->setText(format == AdFormat::Rewarded ? "Reward earned!" : "Thanks for watching");
            if (close) close->setText("Back to the farm");
            if (sdk) sdk->houseCountdownDone(format, placement);
            return;
        }
        if (countdown) {
            // Rounded up, so 4.2 seconds left shows 5 and 0.3 shows 1; a zero is never shown.
            const int secs = int(std::ceil(remaining));
            countdown->setText((format == AdFormat::Rewarded ? "Reward in " : "") + std::to_string(secs));
        }
    }

private:
    bool finished_ = false;
    bool closed_ = false;
};

GameObject* child(Scene& s, GameObject* parent, const char* name, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot,
                  glm::vec2 pos, glm::vec2 size) {
    GameObject* o = s.createObject(name, parent);
    auto* r = o->addComponent<UiRect>();
    r->anchorMin = aMin;
    r->anchorMax = aMax;
    r->pivot = pivot;
    r->position = pos;
    r->size = size;
    return o;
}

}  // namespace

// The seed is read from config_, as the parameter has been moved from; this relies on config_
// being declared before random_. The XOR gives this generator a different seed from one that takes
// the configured value directly.
LocalAdSdk::LocalAdSdk(LocalAdSdkConfig config) : config_(std::move(config)), random_(config_.seed ^ 0xad5eedULL) {}

LocalAdSdk::~LocalAdSdk() { shutdown(); }

void LocalAdSdk::init(const std::string& appId, const std::string& appKey) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call must not reach the assignment below, because assigning over a running
    // std::thread ends the program. After shutdown() the SDK cannot be started again.
    if (inited_ || stop_) return;
    (void)appId;
    (void)appKey;  // a local SDK checks nothing; a real one would
    inited_ = true;
    thread_ = std::thread([this] { run(); });
}

bool LocalAdSdk::initialised() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inited_;
}

void LocalAdSdk::setDebug(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    debug_ = on;
}

void LocalAdSdk::setChannel(const std::string& channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    channel_ = channel;
}

void LocalAdSdk::setHandler(AdFormat format, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[int(format)] = std::move(handler);
}

// The caller holds mutex_. The rising order number settles ties, so entries for the same moment
// run in the order they were queued.
void LocalAdSdk::schedule(double at, Action action, AdEvent ev) {
    due_.push_back({at, nextOrder_++, action, std::move(ev)});
}

// Each format walks the script with its own index and starts over at the end: "reward,fail" gives
// reward, fail, reward and so on, one word for each load.
AdOutcome LocalAdSdk::draw(FormatState& st) {
    if (!config_.script.empty()) return config_.script[st.scriptIndex++ % config_.script.size()];
    // mostly watched to the end, now and then one of the other paths
    const float r = random_.value();
    // The limits are cumulative: for a value spread evenly over 0 to 1 they give 70% Reward, 10%
    // Closed, 8% Fail and 12% NotReady, so 0.75 means Closed. RewardAndFail comes only from a
    // script.
    if (r < 0.70f) return AdOutcome::Reward;
    if (r < 0.80f) return AdOutcome::Closed;
    if (r < 0.88f) return AdOutcome::Fail;
    return AdOutcome::NotReady;
}

// An empty name stands for the first registered placement, or stays empty when there is none. The
// caller holds mutex_.
std::string LocalAdSdk::placementOf(AdFormat f, const std::string& p) const {
    if (!p.empty()) return p;
    const auto& list = formats_[int(f)].placements;
    return list.empty() ? std::string() : list.front();
}

// Keeps at most one advert loaded or loading for each format; a call made meanwhile does nothing.
// The caller holds mutex_.
void LocalAdSdk::startLoad(AdFormat f, double at) {
    FormatState& st = formats_[int(f)];
    if (st.loading || st.loaded) return;
    st.loading = true;
    schedule(at, Action::LoadDone, {f, AdEventKind::Loaded, placementOf(f, {}), {}});
}

void LocalAdSdk::autoLoad(AdFormat format, const std::vector<std::string>& placements) {
    std::lock_guard<std::mutex> lock(mutex_);
    formats_[int(format)].placements = placements;
    // Before init() only the placements are stored; a load begins with a call made after it.
    if (inited_) startLoad(format, now_ + config_.loadSeconds);
}

bool LocalAdSdk::isReady(AdFormat format, const std::string& placement) const {
    std::lock_guard<std::mutex> lock(mutex_);
    (void)placement;
    // Readiness belongs to the format, so every placement of it gets the same answer.
    return inited_ && formats_[int(format)].loaded;
}

bool LocalAdSdk::show(AdFormat format, const std::string& placement) {
    std::unique_lock<std::mutex> lock(mutex_);
    FormatState& st = formats_[int(format)];
    if (!inited_ || !st.loaded || (format != AdFormat::Rewarded && format != AdFormat::Interstitial)) return false;
    // Used up at once, so a second show() returns false until the reload has finished.
    st.loaded = false;
    const std::string p = placementOf(format, placement);
    AdInfo info{{"placement", p}, {"network", "house"}, {"format", format == AdFormat::Rewarded ? "rv" : "inter"},
                {"channel", channel_}};
    // The outcome drawn at load time is not used in this mode: the reward depends on whether the
    // player lets the countdown finish.
    if (config_.mode == LocalAdSdkConfig::Mode::House && config_.houseScene) {
        if (format == AdFormat::Interstitial) schedule(now_, Action::Emit, {format, AdEventKind::Shown, p, info});
        schedule(now_, Action::Emit, {format, AdEventKind::VideoStart, p, info});
        // openHouseAdvert() takes mutex_ itself, and a std::mutex locked twice by one thread would
        // deadlock.
        lock.unlock();
        openHouseAdvert(format, p);
        return true;
    }
    const double t = now_, v = config_.videoSeconds;
    auto emit = [&](double at, AdEventKind k) { schedule(at, Action::Emit, {format, k, p, info}); };
    if (format == AdFormat::Interstitial) {
        // Only Fail changes an interstitial; the other outcomes play to the end. The reload comes
        // at the same time either way.
        if (st.outcome == AdOutcome::Fail) {
            emit(t + 0.1, AdEventKind::ShowFailed);
        } else {
            emit(t, AdEventKind::Shown);
            emit(t, AdEventKind::VideoStart);
            emit(t + v, AdEventKind::VideoEnd);
            emit(t + v + 0.3, AdEventKind::Closed);
        }
        schedule(t + v + 0.3, Action::Reload, {format, AdEventKind::Loaded, p, {}});
        return true;
    }
    emit(t, AdEventKind::VideoStart);
    // With t = 100 and a 5 second video, Reward and VideoEnd fall at 105, in that order, and
    // Closed and the reload at 105.3.
    double end = t + v + 0.3;
    switch (st.outcome) {
        case AdOutcome::Reward:
            emit(t + v, AdEventKind::Reward);
            emit(t + v, AdEventKind::VideoEnd);
            emit(end, AdEventKind::Closed);
            break;
        case AdOutcome::RewardAndFail:
            emit(t + v, AdEventKind::Reward);
            emit(t + v, AdEventKind::VideoFailed);
            emit(end, AdEventKind::Closed);
            break;
        case AdOutcome::Closed:
            // Left 40% of the way in, at 102 for the same 5 second video, with no Reward or
            // VideoEnd.
            end = t + v * 0.4;
            emit(end, AdEventKind::Closed);
            break;
        case AdOutcome::Fail:
        // A NotReady draw leaves the format unloaded, so show() has already returned false; the
        // label only completes the switch.
        case AdOutcome::NotReady:
            end = t + 0.5;
            emit(end, AdEventKind::VideoFailed);
            break;
    }
    schedule(end, Action::Reload, {format, AdEventKind::Loaded, p, {}});
    return true;
}

// Builds the card on the caller's thread without holding mutex_, which is taken only at the end to
// set house_.
void LocalAdSdk::openHouseAdvert(AdFormat f, const std::string& placement) {
    Scene& s = *config_.houseScene;
    HouseAdvertCard card;
    // Takes the configured cards in turn and starts again after the last.
    if (!config_.cards.empty()) card = config_.cards[nextCard_++ % config_.cards.size()];
    else card = {"Panda Acres", "Thanks for playing!", "", card.color};

    GameObject* root = s.createObject("House Advert");
    root->addComponent<UiCanvas>()->sortOrder = 1000;
    root->addComponent<UiRect>()->stretch();
    auto* dim = root->addComponent<Panel>();
    dim->color = {0.08f, 0.10f, 0.14f, 0.92f};
    dim->cornerRadius = dim->outline = dim->shadow = 0;

    GameObject* cardObj = child(s, root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {1240, 820});
    cardObj->get<UiRect>()->fit = true;  // a portrait screen is narrower than the card
    auto* cp = cardObj->addComponent<Panel>();
    cp->color = {1.0f, 0.965f, 0.898f, 1.0f};
    cp->cornerRadius = 36;
    cp->outline = 6;
    cp->shadow = 14;

    GameObject* band = child(s, cardObj, "Band", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 250});
    auto* bp = band->addComponent<Panel>();
    bp->color = card.color;
    bp->cornerRadius = 32;
    bp->outline = 0;
    bp->shadow = 0;
    auto* tag = child(s, band, "Tag", {0, 0}, {0, 0}, {0, 0}, {40, 30}, {400, 60})->addComponent<Label>();
    tag->text = "HOUSE ADVERT";
    tag->size = 40;
    tag->align = UiAlign::Left;
    auto* title = child(s, band, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-80, 120})->addComponent<Label>();
    title->text = card.title;
    title->size = 96;

    if (!card.icon.empty()) {
        auto* icon = child(s, cardObj, "Icon", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {90, 80}, {260, 260})->addComponent<Image>();
        icon->icon = card.icon;
    }
    // one label a line: the kit does not wrap
    std::vector<std::string> lines;
    std::stringstream body(card.text);
    for (std::string line; std::getline(body, line);) lines.push_back(line);
    // The icon covers 90 to 350 across, so text beside it starts at 400.
    const float x = card.icon.empty() ? 80.f : 400.f;
    // Lines are 64 apart and centred on 80, the icon's own offset: three lines sit at 16, 80 and
    // 144.
    const float top = 80 - 32.f * float(lines.size() - 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* text = child(s, cardObj, "Text", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {x, top + 64.f * float(i)}, {-x - 60, 60})
                         ->addComponent<Label>();
        text->text = lines[i];
        text->size = 50;
        text->color = {0.35f, 0.25f, 0.18f, 1.0f};
        text->outline = 0;
        text->align = UiAlign::Left;
    }

    auto* count = child(s, cardObj, "Countdown", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -60}, {700, 90})->addComponent<Label>();
    count->size = 64;
    count->color = {0.35f, 0.25f, 0.18f, 1.0f};
    count->outline = 0;

    auto* view = root->addComponent<HouseAdvertView>();
    view->sdk = this;
    view->format = f;
    view->placement = placement;
    view->remaining = config_.houseSeconds;
    view->countdown = count;
    const int secs = int(std::ceil(config_.houseSeconds));
    // The same wording as in update(), so the label is right before the view's first update.
    count->text = (f == AdFormat::Rewarded ? "Reward in " : "") + std::to_string(secs);

    GameObject* closeObj = child(s, root, "Close", {1, 0}, {1, 0}, {1, 0}, {-40, 40}, {420, 110});
    auto* close = closeObj->addComponent<Button>();
    close->text = "Skip";
    close->textSize = 48;
    close->normalColor = {0.45f, 0.45f, 0.50f, 1.0f};
    close->outlineColor = {0.25f, 0.25f, 0.28f, 1.0f};
    Ref<HouseAdvertView> v(view);
    // Holds a Ref and not a plain pointer, because closing destroys the view; a press after that
    // finds nothing and does nothing.
    close->addListener([v] {
        if (HouseAdvertView* hv = v.get()) hv->closePressed();
    }, view->life());
    view->close = close;
    std::lock_guard<std::mutex> lock(mutex_);
    house_ = root;
}

// Called by the card on the game's side. The events are only queued here and reach the handler
// during the next pump(), Reward ahead of VideoEnd.
void LocalAdSdk::houseCountdownDone(AdFormat format, const std::string& placement) {
    std::lock_guard<std::mutex> lock(mutex_);
    AdInfo info{{"placement", placement}, {"network", "house"}};
    if (format == AdFormat::Rewarded) schedule(now_, Action::Emit, {format, AdEventKind::Reward, placement, info});
    schedule(now_, Action::Emit, {format, AdEventKind::VideoEnd, placement, info});
}

void LocalAdSdk::houseClosed(AdFormat format, const std::string& placement, bool early) {
    std::lock_guard<std::mutex> lock(mutex_);
    (void)early;  // an early close simply never earned its reward event
    // Closed is queued before the reload, so the handler hears of the closing before the next load
    // begins, though both have the same time.
    schedule(now_, Action::Emit, {format, AdEventKind::Closed, placement, {{"placement", placement}}});
    schedule(now_, Action::Reload, {format, AdEventKind::Loaded, placement, {}});
    house_.reset();
}

bool LocalAdSdk::houseShowing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bool(house_);
}

void LocalAdSdk::loadBanner(const std::string& placement, int, int) {
    std::lock_guard<std::mutex> lock(mutex_);
    FormatState& st = formats_[int(AdFormat::Banner)];
    // An empty name keeps the earlier placement. The size is not used, as no banner is drawn here.
    if (!placement.empty()) st.placements = {placement};
    if (inited_) startLoad(AdFormat::Banner, now_ + config_.loadSeconds);
}

void LocalAdSdk::showBanner(const std::string& placement, BannerEdge) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The banner stays loaded, so it can be shown again without another load.
    if (inited_ && formats_[int(AdFormat::Banner)].loaded)
        schedule(now_ + 0.1, Action::Emit, {AdFormat::Banner, AdEventKind::Shown, placementOf(AdFormat::Banner, placement),
                                            {{"placement", placementOf(AdFormat::Banner, placement)}}});
}

void LocalAdSdk::hideBanner(const std::string&) {}

void LocalAdSdk::removeBanner(const std::string&) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lets the next loadBanner() start afresh; a load already under way is not cancelled and still
    // completes.
    formats_[int(AdFormat::Banner)].loaded = false;
}

void LocalAdSdk::loadNative(const std::string& placement, int, int) {
    std::lock_guard<std::mutex> lock(mutex_);
    FormatState& st = formats_[int(AdFormat::Native)];
    if (!placement.empty()) st.placements = {placement};
    if (inited_) startLoad(AdFormat::Native, now_ + config_.loadSeconds);
}

void LocalAdSdk::renderNative(const std::string& placement, const AdViewRect&) {
    std::lock_guard<std::mutex> lock(mutex_);
    FormatState& st = formats_[int(AdFormat::Native)];
    if (!inited_ || !st.loaded) return;
    // Unlike a banner, a native advert is used up by rendering, and no reload is queued: the game
    // must call loadNative() again.
    st.loaded = false;
    const std::string p = placementOf(AdFormat::Native, placement);
    schedule(now_ + 0.1, Action::Emit, {AdFormat::Native, AdEventKind::Shown, p, {{"placement", p}}});
}

void LocalAdSdk::removeNative(const std::string&) {}

// Blocks the caller until the worker has answered this call's number, or until shutdown. It must
// not be called from a handler: the worker would then wait for itself.
void LocalAdSdk::pump(double now) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!inited_ || stop_) {
        // The clock also moves before init(), so the first loads are timed from the present and
        // not from zero. Taking the larger value keeps it from running backwards.
        now_ = std::max(now_, now);
        return;
    }
    now_ = std::max(now_, now);
    const uint64_t seq = ++pumpSeq_;
    wake_.notify_one();
    done_.wait(lock, [&] { return doneSeq_ >= seq || stop_; });
}

void LocalAdSdk::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        // Comparing the two numbers means that a wake-up sent before this wait is not lost and
        // that a spurious one goes back to sleep.
        wake_.wait(lock, [&] { return stop_ || pumpSeq_ != doneSeq_; });
        if (stop_) break;
        const uint64_t seq = pumpSeq_;
        const double now = now_;
        // Searches again after each entry, since handling one can queue another that is already
        // due. With a 1 second load, a reload at 10 queues a finished load at 11, and a pump to 12
        // handles both.
        while (true) {
            // the earliest due entry (first scheduled among equals)
            auto it = std::min_element(due_.begin(), due_.end(), [](const Due& a, const Due& b) {
                return a.at < b.at || (a.at == b.at && a.order < b.order);
            });
            if (it == due_.end() || it->at > now) break;
            // Taken out before it is handled, because scheduling adds to due_ and would invalidate
            // the iterator.
            Due d = std::move(*it);
            due_.erase(it);
            FormatState& st = formats_[int(d.event.format)];
            if (d.action == Action::Reload) {
                // Counted from the entry's own time and not from now, so a long frame does not
                // push later events back.
                startLoad(d.event.format, d.at + config_.loadSeconds);
                continue;
            }
            if (d.action == Action::LoadDone) {
                st.loading = false;
                const bool videos = d.event.format == AdFormat::Rewarded || d.event.format == AdFormat::Interstitial;
                // The outcome is settled here and kept until show() plays it. Banners and native
                // adverts always load.
                st.outcome = videos ? draw(st) : AdOutcome::Reward;
                if (st.outcome == AdOutcome::NotReady) {
                    d.event.kind = AdEventKind::LoadFailed;
                    // The retry goes through a reload, so both delays add up: a failure at 20 with
                    // a 5 second retry and a 1 second load gives the next result at 26.
                    schedule(d.at + config_.retrySeconds, Action::Reload, {d.event.format, AdEventKind::Loaded, {}, {}});
                } else {
                    st.loaded = true;
                }
                d.event.placement = placementOf(d.event.format, {});
            }
            // A copy, so that setHandler() or shutdown() may replace the slot while the call is
            // running.
            Handler h = handlers_[int(d.event.format)];
            if (!h) continue;
            handlerThread_ = std::this_thread::get_id();
            // Released so that a handler, or the game's thread meanwhile, can call methods that
            // lock mutex_.
            lock.unlock();
            h(d.event);  // on this thread, as a real SDK's callbacks are
            lock.lock();
            if (stop_) break;
        }
        doneSeq_ = seq;
        done_.notify_all();
    }
    // Answers any pump still waiting when the thread ends.
    doneSeq_ = pumpSeq_;
    done_.notify_all();
}

std::thread::id LocalAdSdk::handlerThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handlerThread_;
}

// Final and repeatable; the destructor calls it too. It must not run on a handler's thread, which
// would then try to join itself.
void LocalAdSdk::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
        for (auto& h : handlers_) h = nullptr;
    }
    wake_.notify_all();
    done_.notify_all();
    // Joined with the lock released, because the worker needs mutex_ to leave its loop.
    if (thread_.joinable()) thread_.join();
}

}  // namespace pa
