#include "platform/desktop/still_casters.h"

#include <algorithm>

namespace pa::desktop {

StillCasters::Plan StillCasters::plan(const std::vector<gfx::DrawItem>& items, const std::vector<Caster>& casters,
                                      const glm::mat4& light, bool keep, std::vector<uint8_t>& held) {
    // how long each item has stood still
    const size_t n = items.size();
    const bool sameList = lastModel_.size() == n;
    stillFor_.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const bool still = sameList && lastModel_[i] == items[i].model;
        stillFor_[i] = still ? uint16_t(std::min<int>(stillFor_[i] + 1, 60000)) : uint16_t(0);
    }
    lastModel_.resize(n);
    for (size_t i = 0; i < n; ++i) lastModel_[i] = items[i].model;
    const bool sameBox = light == lastLight_;
    lastLight_ = light;
    ++sinceRemake_;

    held.assign(casters.size(), 0);
    bool holds = keep && ok_ && light == stillLight_;
    int settled = 0;  // casters that came to rest since the still map was drawn
    if (holds) {
        // the still map holds while each caster in it is still cast, from the same place
        size_t c = 0;
        for (size_t i = 0; i < casters.size(); ++i) {
            const Caster& k = casters[i];
            if (c < still_.size() && still_[c].item < k.item) break;  // one of them is gone
            if (c < still_.size() && still_[c].item == k.item) {
                if (still_[c].slot != k.slot || still_[c].model != k.model) break;
                held[i] = 1;
                ++c;
            } else if (k.item < n && stillFor_[k.item] >= kStillFrames) {
                ++settled;
            }
        }
        holds = c == still_.size();
    }
    if (holds && (settled == 0 || sinceRemake_ < kStillFrames)) return Plan::Still;
    if (!keep || !sameBox) {
        ok_ = false;  // the box moves: every caster each frame, as without a still map
        held.assign(casters.size(), 0);
        return Plan::All;
    }
    // the view has settled: what stood still for a while goes into a new still map
    sinceRemake_ = 0;
    still_.clear();
    for (size_t i = 0; i < casters.size(); ++i) {
        const Caster& k = casters[i];
        held[i] = k.item < n && stillFor_[k.item] >= kStillFrames;
        if (held[i]) still_.push_back(k);
    }
    stillLight_ = light;
    ok_ = true;
    return Plan::Remake;
}

}  // namespace pa::desktop
