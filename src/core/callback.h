#pragma once
// A multicast callback list owned by one object (an asset or a component). Listeners are
// keyed by their owner; a listener whose owner has been destroyed is skipped.
#include <functional>
#include <memory>
#include <vector>

#include "platform/object.h"

namespace pa {

namespace detail {
template <class C>
concept HasLifeToken = requires(const C& c) {
    { c.life() } -> std::convertible_to<const Life&>;
};
}  // namespace detail

template <class... Args>
class Callback {
public:
    using Fn = std::function<void(Args...)>;

    // Owners with a life (components, assets, scene objects): skipped once destroyed.
    template <class C>
        requires detail::HasLifeToken<C>
    void Add(const C* owner, Fn fn) {
        entries_.push_back({static_cast<const void*>(owner), std::move(fn), owner ? owner->life() : Life{}, owner != nullptr});
    }
    // Any other owner: a plain key, called until removed.
    void Add(const void* owner, Fn fn) { entries_.push_back({owner, std::move(fn), Life{}, false}); }

    // Removes every listener of the owner.
    void Remove(const void* owner) {
        std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
    }
    void Clear() { entries_.clear(); }

    bool HasListeners() const {
        for (auto& e : entries_)
            if (live(e)) return true;
        return false;
    }
    size_t listenerCount() const { return entries_.size(); }

    // Runs the listeners as the list stood when the call began; changes made by a listener
    // apply to later calls.
    void Invoke(Args... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (live(e) && e.fn) e.fn(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        const void* owner;
        Fn fn;
        Life life;
        bool tracked;
    };
    static bool live(const Entry& e) { return !e.tracked || (e.life && e.life->alive); }
    std::vector<Entry> entries_;
};

}  // namespace pa
