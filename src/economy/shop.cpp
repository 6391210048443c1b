/*
 * Turns a player's entry into a trigger area into a sale. SellItem adds saved leftovers to the
 * stock held, prices the full lots and starts a flight per resource, while delayed ChangeInventory
 * routines take the goods out. When the last flight lands, OnUIAnimationCompleted calls AddMoney,
 * which schedules the coins. Since goods and coins are counted before the inventory changes,
 * _pendingDrain, _pendingCredit and _scheduledCredit record what is still owed, and FlushPending
 * settles them together before a save or on quitting.
 */
#include "economy/shop.h"
#include "analytics/reports.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "economy/shop_ui.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "ui/audio_manager.h"
#include "ui/vibration_manager.h"

namespace pa {

namespace {
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

bool isPlayer(Collider& c) { return c.object().tag == "Player"; }

std::string lower(std::string s) {
    // tolower is undefined for most negative values, and a plain char may be negative for
    // non-ASCII bytes, hence the cast.
    for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

int64_t SaturatingAdd(int64_t a, int64_t b) {
    // The limit is tested by subtraction before adding, because signed overflow is undefined. With
    // b = 5, an a above kMax64 - 5 yields kMax64; the next line mirrors this for negative b.
    if (b > 0 && a > kMax64 - b) return kMax64;
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

int64_t SaturatingLotValue(int64_t price, int64_t lots) {
    if (price <= 0 || lots <= 0) return 0;
    // Dividing first avoids forming a product that overflows; the check above has already ruled
    // out a zero price. Price 4 and 3 lots give 12, while more than kMax64 / 4 lots give kMax64.
    if (lots > kMax64 / price) return kMax64;
    return price * lots;
}

std::string ShopSaleMethod(const std::string& resource) {
    static const std::pair<const char*, const char*> table[] = {
        {"bamboo", "bamboo_sell"}, {"triangle", "yellow_mush_sell"}, {"squar", "red_mush_sell"},
        {"fair", "magic_mush_sell"}, {"hex", "white_mush_sell"},    {"ice", "ice_mush_sell"},
        {"rock", "stone_mush_sell"}, {"stone", "stone_mush_sell"},
    };
    const std::string r = lower(resource);
    // Rows are tried in order and the first word found anywhere in the lowered name wins, so
    // "Rock/Stone" stops at the rock row.
    for (auto& [word, method] : table)
        if (r.find(word) != std::string::npos) return method;
    return {};
}

void Shop::reportSale(const std::string& resource, int64_t takings) const {
    const std::string method = ShopSaleMethod(resource);  // empty for goods without a kind: still reported
    // the takings of this visit so far plus the coins held (the credit comes after the flight)
    const int64_t left = SaturatingAdd(collectedMoney, _inventory ? _inventory->GetCount("Coin") : 0);
    // The report takes 32-bit numbers, so both sums are capped before the cast, which could
    // otherwise turn a large sum negative.
    const int64_t cap = std::numeric_limits<int32_t>::max();
    analytics::CurrencyGet(int32_t(std::min(takings, cap)), int32_t(std::min(left, cap)), method);
}

void Shop::Load() {
    auto text = Register();
    if (!text || text->empty()) return;
    ShopStorage saved;
    std::string why;
    bool ok = fromJsonText(*text, saved, &why);
    // The size is checked before anything is merged, so a refused save adds nothing to _storage.
    if (ok && saved.Storage.size() > kMaxSavedRecords) {
        ok = false;
        why = std::to_string(saved.Storage.size()) + " entries, more than the " + std::to_string(kMaxSavedRecords) +
              " a save may have";
    }
    if (!ok) {
        KeepUnreadable(why);
        Log::error("Shop " + SaveId() + ": starting without the saved leftovers");
        return;
    }
    for (auto& e : saved.Storage) {
        if (e.Resource.empty() || e.Count <= 0) continue;
        // Entries naming the same resource add up: 3 and 4 become 7. Summing in 64 bits lets the
        // total be capped before it is narrowed to 32.
        int64_t sum = SaturatingAdd(_storage[e.Resource], e.Count);
        _storage[e.Resource] = int32_t(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    }
}

std::string Shop::Save() {
    ShopStorage s;
    // Only leftovers are written here; goods and coins in transit are not, so they have to be
    // settled into the inventory through FlushPending.
    for (auto& [r, c] : _storage) s.Storage.push_back({r, c});
    return toJsonText(s);
}

void Shop::onStart() {
    _started = true;
    // Without _items the list stays empty, which keeps the loops over _resources from
    // dereferencing the null pointer.
    _resources = _items ? _items->Keys() : std::vector<std::string>{};
    if (!_items) Log::error("Shop " + object().name + " has no ShopItems: it buys nothing");
    if (GameObject* root = listRoot()) root->setLocalScale(glm::vec3(0.0f));
    if (_animation) _animation->SetEffectResource(_currency);
}

GameObject* Shop::listRoot() const {
    if (!_itemsLayout) return nullptr;
    return _itemsLayout->parent() ? _itemsLayout->parent() : _itemsLayout.get();
}

void Shop::onTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    // Coming back within kHideListDelay cancels the hide scheduled by onTriggerExit, which would
    // otherwise close the list while the player stands in the shop.
    cancelInvoke("HideListOfItems");
    SellItem();
    // a sale teaches the shop; its coins may still be on their way
    if (collectedMoney > 0 && tutorial) tutorial->Achieve(phase);
    if (collectedMoney > 0 && shopAdsEvent)
        shopAdsEvent->Invoke(int(std::min<int64_t>(collectedMoney, std::numeric_limits<int>::max())));
}

void Shop::onTriggerExit(Collider& other) {
    if (!isPlayer(other)) return;
    invoke("HideListOfItems", kHideListDelay, [this] { HideListOfItems(); });
}

void Shop::SellItem() {
    // A sale may come before the normal start; _resources would then still be empty and nothing
    // would be bought.
    if (!_started) onStart();
    collectedMoney = 0;
    if (!_inventory) {
        Log::error("Shop " + object().name + " has no inventory: nothing sold");
        return;
    }
    for (const std::string& r : _resources) {
        const ShopItemData data = (*_items)[r];
        if (data.Count <= 0) {
            Log::warn("Shop: the lot size of " + r + " is " + std::to_string(data.Count) + "; not buying it");
            continue;
        }
        // Goods counted by an earlier visit but not yet taken out are not the player's to sell again.
        int64_t pending = 0;
        if (auto it = _pendingDrain.find(r); it != _pendingDrain.end()) pending = it->second;
        // If 30 are held and an earlier visit has already counted those 30, a quick second entry
        // sees 0 and cannot sell them twice. The clamp covers stock that has dropped below the
        // pending amount in the meantime.
        const int64_t held = std::max<int64_t>(0, int64_t(_inventory->GetCount(r)) - pending);
        int64_t a = held;
        if (auto it = _storage.find(r); it != _storage.end()) {
            a += it->second;
            // The leftovers now live in the running total; whatever is not sold is written back at
            // the end of this pass.
            _storage.erase(it);
        }
        int64_t remainder = a;
        // A total of exactly one lot stays for the next visit.
        if (a > data.Count) {
            // With lots of 10 at 5 coins, 23 held and 4 left over make 27: 2 lots, 10 coins, and 7
            // kept. A total of 20 sells both lots and keeps nothing.
            const int64_t lots = a / data.Count;
            const int64_t takings = SaturatingLotValue(data.Price, lots);
            collectedMoney = SaturatingAdd(collectedMoney, takings);
            _pendingCredit = SaturatingAdd(_pendingCredit, takings);
            _onSoldItem.Invoke();
            reportSale(r, takings);
            remainder = a - lots * data.Count;
        }
        if (a > 0) {
            ++resourcesCount;
            if (held > 0) _pendingDrain[r] += held;
            // This runs even when held is 0 and only leftovers were counted: without a flight
            // generator, the routine is what brings resourcesCount back down.
            startRoutine(ChangeInventory(r, -held, kDrainDelay, false), "ChangeInventory");
            if (_uiResoureceGenerator) {
                // The flight can outlast the shop, so the callback checks this life token before
                // touching the object.
                const Life life = this->life();
                _uiResoureceGenerator->GenerateResoureceUI(r, [this, life] {
                    if (life && life->alive) OnUIAnimationCompleted();
                });
            }
        }
        if (remainder > 0)
            _storage[r] = int32_t(std::min<int64_t>(remainder, std::numeric_limits<int32_t>::max()));
    }
    if (collectedMoney <= 0) ShowListOfItems();
    // what left the counters without coins yet must not seem lost
    if (FloatingNote* n = _note.get())
        if (std::string kept = WaitingNote(_resources, _storage); !kept.empty()) n->Show(kept);
}

std::string Shop::WaitingNote(const std::vector<std::string>& order, const std::map<std::string, int32_t>& kept) {
    std::string out;
    // Following the given order rather than the map's keeps the note in the shop's own sequence;
    // kept resources absent from that order are not mentioned.
    for (const std::string& r : order) {
        auto it = kept.find(r);
        if (it == kept.end() || it->second <= 0) continue;
        // "Rock/Stone" reads as "stones", "Seed/Wood" as "wood seeds"
        const size_t slash = r.find('/');
        std::string kind = r.substr(slash == std::string::npos ? 0 : slash + 1);
        for (auto& c : kind) c = char(std::tolower(static_cast<unsigned char>(c)));
        const bool seed = r.rfind("Seed/", 0) == 0;
        const bool many = it->second != 1;
        if (seed) kind += many ? " seeds" : " seed";
        else if (many && kind != "wheat" && kind != "bamboo" && kind != "wood") kind += "s";
        out += (out.empty() ? "" : ", ") + std::to_string(it->second) + " " + kind;
    }
    return out.empty() ? out : "Kept for the next lot: " + out;
}

void Shop::OnUIAnimationCompleted() {
    // The counter spans visits. With three flights under way, two landings leave it at 1 and pay
    // nothing; the third pays everything in _pendingCredit, including takings from a visit made
    // meanwhile.
    --resourcesCount;
    // Every uncredited visit is paid, even when the latest one sold nothing.
    if (resourcesCount <= 0 && _pendingCredit >= 1) AddMoney();
}

void Shop::AddMoney() {
    const int64_t credit = _pendingCredit;
    // Cleared before the effects start, so a further call finds nothing to pay. The sum moves on
    // to _scheduledCredit, where FlushPending can still find it during the delay.
    _pendingCredit = 0;
    if (credit <= 0) return;
    if (_animation) {
        _animation->SetEffectCount(int32_t(std::min<int64_t>(credit, std::numeric_limits<int32_t>::max())));
        _animation->PlayAddToInventoryEffect();
    }
    if (AudioManager* audio = AudioManager::Current(services()); audio && !_cash.empty()) audio->PlaySound(_cash, true, false);
    VibrationManager::Haptic(services());
    if (_coinsGenerator) _coinsGenerator->Generate();
    _scheduledCredit = SaturatingAdd(_scheduledCredit, credit);
    startRoutine(ChangeInventory(_currency, credit, kCreditDelay, true), "ChangeInventory");
}

// Moves count into the inventory after the delay; drains pass a negative count. The name is taken
// by value because the coroutine must own it beyond the caller's loop. The matching record is
// reduced in the same step as the inventory change, so FlushPending cannot apply an amount a
// second time.
Routine Shop::ChangeInventory(std::string resource, int64_t count, float delay, bool credit) {
    co_await Wait::seconds(delay);
    if (credit) {
        _scheduledCredit -= count;
    } else if (auto it = _pendingDrain.find(resource); it != _pendingDrain.end()) {
        it->second += count;
        if (it->second <= 0) _pendingDrain.erase(it);
    }
    if (_inventory && count != 0) _inventory->AddResource(resource, count);
    // Without a flight the goods have "arrived" once they leave the inventory.
    if (!credit && !_uiResoureceGenerator) OnUIAnimationCompleted();
}

void Shop::FlushPending() {
    // The pending routines would run later; a killed app must neither keep the goods nor lose the coins.
    stopRoutines("ChangeInventory");
    if (_inventory) {
        for (auto& [r, left] : _pendingDrain)
            if (left > 0) _inventory->AddResource(r, -left);
        // Coins waiting for flights and coins already scheduled are separate sums, so both are
        // paid. Drains and credits share one routine name, and the stop above therefore cancels
        // both kinds.
        const int64_t owed = SaturatingAdd(_scheduledCredit, _pendingCredit);
        if (owed > 0) _inventory->AddResource(_currency, owed);
    }
    _pendingDrain.clear();
    _pendingCredit = 0;
    _scheduledCredit = 0;
    resourcesCount = 0;
}

void Shop::onSave() {
    // Must be read before FlushPending, which clears these records.
    const bool pending = !_pendingDrain.empty() || _pendingCredit > 0 || _scheduledCredit > 0;
    FlushPending();
    // The inventory may have been written earlier in this same save.
    if (pending && _inventory) _inventory->Save();
}

void Shop::ShowListOfItems() {
    GameObject* root = listRoot();
    if (!root) return;
    // Entries are built on the first showing only; later calls just scale the existing list back
    // in.
    if (_itemsLayout->children().empty()) {
        if (!_itemPrefab || !services().engine) {
            Log::warn("Shop " + object().name + ": no price-list entry template; the list stays empty");
        } else {
            for (const std::string& r : _resources) {
                GameObject* o = services().engine->instantiate(_itemPrefab, glm::vec3(0), glm::quat(1, 0, 0, 0),
                                                               _itemsLayout.get());
                Item* item = o ? o->get<Item>() : nullptr;
                if (!item) continue;
                const ShopItemData d = (*_items)[r];
                if (_resourcesIcons) item->SetIcon((*_resourcesIcons)[r]);
                item->SetPrice(d.Price);
                item->SetCount(d.Count);
            }
            arrangeListOfItems();
        }
    }
    scene().tweens().scale(root, glm::vec3(1.0f), 0.25f);
}

void Shop::arrangeListOfItems() {
    // entries side by side, centred on the list
    constexpr float kGap = 12.0f;
    std::vector<UiRect*> rects;
    float width = 0;
    for (GameObject* ch : _itemsLayout->children())
        if (auto* r = ch->get<UiRect>()) {
            rects.push_back(r);
            width += r->size.x;
        }
    if (rects.empty()) return;
    width += kGap * float(rects.size() - 1);
    // Three entries 100 wide with two gaps of 12 span 324, so their left edges fall at -162, -50
    // and 62. The left-middle pivot set below makes x a left edge.
    float x = -width * 0.5f;
    for (UiRect* r : rects) {
        r->setAnchors(glm::vec2(0.5f), glm::vec2(0.5f));
        r->setPivot(glm::vec2(0, 0.5f));
        r->setPosition(glm::vec2(x, 0));
        x += r->size.x + kGap;
    }
}

void Shop::HideListOfItems() {
    if (GameObject* root = listRoot()) scene().tweens().scale(root, glm::vec3(0.0f), 0.25f);
}

}  // namespace pa
