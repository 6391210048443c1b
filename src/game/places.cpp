/*
 * Reacts to the farmer entering places and finds ground for him to stand on. A visit to the seed
 * stall runs TopUp once per seed kind, each paying from the coins the one before left, and Receipt
 * turns the combined result into the note on screen.
 */
#include "game/places.h"

#include <algorithm>
#include <cctype>

#include "platform/log.h"
#include "platform/scene.h"
#include "ui/audio_manager.h"

namespace pa {

void PlayerTrigger::onTriggerEnter(Collider& other) {
    if (other.object().tag != tag) return;
    // Counts the tagged colliders inside, so with two of them onEnter runs for the first to enter
    // and onExit for the last to leave.
    if (inside_++ == 0) runUiCalls(scene(), onEnter);
}

void PlayerTrigger::onTriggerExit(Collider& other) {
    if (other.object().tag != tag || inside_ == 0) return;
    if (--inside_ == 0) runUiCalls(scene(), onExit);
}

int32_t SeedStand::TopUp(const std::string& seed) {
    if (!_inventory) return 0;
    const int32_t have = _inventory->GetCount(seed);
    if (have >= _topUpTo) return 0;
    const int64_t want = int64_t(_topUpTo) - have;
    const int64_t coins = _inventory->GetCount(_currency);
    const int64_t price = std::max<int32_t>(0, _pricePerSeed);
    // Whole seeds only: with 20 coins, a price of 3 and 25 seeds wanted, 6 are bought for 18
    // coins. A price of 0 skips the division and fills up for nothing.
    int64_t afford = price > 0 ? std::min(want, coins / price) : want;
    if (afford <= 0) {
        // The gift needs both an empty purse and few seeds. With the defaults, 4 seeds and no
        // coins bring 12 more, while 6 seeds bring only the event.
        if (have < _freeBelow) {
            const int32_t gift = std::min<int32_t>(_freeAmount, _topUpTo - have);
            _inventory->AddResource(seed, gift);
            return gift;
        }
        if (_notEnoughCoins) _notEnoughCoins->Invoke();
        return 0;
    }
    _inventory->AddResource(_currency, -afford * price);
    _inventory->AddResource(seed, afford);
    return int32_t(afford);
}

void SeedStand::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Player") return;
    int32_t got = 0;
    const int64_t before = _inventory ? _inventory->GetCount(_currency) : 0;
    std::vector<std::pair<std::string, int32_t>> bought;
    for (const auto& s : _seeds)
        if (int32_t n = TopUp(s); n > 0) {
            bought.emplace_back(s, n);
            got += n;
        }
    // a visit teaches the stall, even with the bag full of seeds already
    if (tutorial) tutorial->Achieve(phase);
    if (got <= 0) return;
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound("Coin", true, false);
    // Measured from the inventory, so gifts cost nothing in the note: 5 wheat bought at 1 coin and
    // 12 carrot given read "+5 wheat seeds, +12 carrot seeds for 5 coins".
    const int64_t paid = _inventory ? before - _inventory->GetCount(_currency) : 0;
    if (FloatingNote* n = _note.get()) n->Show(Receipt(bought, paid, _currency));
}

std::string SeedStand::Receipt(const std::vector<std::pair<std::string, int32_t>>& bought, int64_t paid,
                               const std::string& currency) {
    std::string out;
    for (const auto& [seed, n] : bought) {
        // "Seed/Wheat" reads as "wheat seeds"
        std::string kind = seed.substr(seed.find('/') == std::string::npos ? 0 : seed.find('/') + 1);
        for (auto& c : kind) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!out.empty()) out += ", ";
        // A name already in lower case and without a slash is left as it is: 12 of "corn" give
        // "+12 corn", 1 of "Seed/Wheat" gives "+1 wheat seed".
        out += "+" + std::to_string(n) + " " + kind + (kind == seed ? "" : n == 1 ? " seed" : " seeds");
    }
    std::string money = currency == "Coin" ? "coin" : currency;
    if (paid > 0) out += " for " + std::to_string(paid) + " " + money + (paid == 1 ? "" : "s");
    else out += ", free";
    return out;
}

std::optional<glm::vec3> NearestWalkableGround(Scene& scene, const glm::vec3& want) {
    // the farmer's width from the edge, so he stands on the ground and not over the water
    constexpr float kInside = 0.5f;
    std::optional<glm::vec3> best;
    float bestDistance = 0;
    for (Collider* c : scene.findComponents<Collider>()) {
        if (c->isTrigger || c->dynamic || c->shape != Shape::Box || !c->isActiveAndEnabled()) continue;
        if (!(kWalkableGroundLayers & (1u << (c->object().layer & 31)))) continue;
        const Aabb b = c->worldBounds();
        glm::vec2 lo{b.min.x + kInside, b.min.z + kInside}, hi{b.max.x - kInside, b.max.z - kInside};
        // A box narrower than twice the inset would leave lo above hi, which clamp does not allow.
        // From 0 to 0.6 they start at 0.5 and 0.1, and both end at the centre, 0.3.
        lo = glm::min(lo, (glm::vec2(b.min.x, b.min.z) + glm::vec2(b.max.x, b.max.z)) * 0.5f);
        hi = glm::max(hi, lo);
        const glm::vec2 p = glm::clamp(glm::vec2(want.x, want.z), lo, hi);
        // Distance is measured on the ground plane; the height of want plays no part, and on a tie
        // the box found first stays.
        const float d = glm::length(p - glm::vec2(want.x, want.z));
        if (!best || d < bestDistance) {
            best = glm::vec3(p.x, b.max.y, p.y);
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace pa
