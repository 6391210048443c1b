#include "game/places.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/scene.h"
#include "ui/audio_manager.h"

namespace pa {

void PlayerTrigger::onTriggerEnter(Collider& other) {
    if (other.object().tag != tag) return;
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
    int64_t afford = price > 0 ? std::min(want, coins / price) : want;
    if (afford <= 0) {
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
    for (const auto& s : _seeds) got += TopUp(s);
    if (got > 0)
        if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound("Coin", true, false);
}

}  // namespace pa
