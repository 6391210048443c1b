#pragma once
// Event channels: data assets through which components that know nothing of each other
// announce and hear game events. A channel keeps no value and no history.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/content.h"

namespace pa {

class Activity;

namespace detail {
template <class C>
concept HasLife = requires(const C& c) {
    { c.life() } -> std::convertible_to<const Life&>;
};
using OpKey = std::array<unsigned char, 32>;
template <class M>
OpKey opKey(M m) {
    static_assert(sizeof(M) <= sizeof(OpKey));
    OpKey k{};
    std::memcpy(k.data(), &m, sizeof(M));
    return k;
}
inline OpKey nameKey(std::string_view name) {
    OpKey k{};
    k[0] = 0xff;  // never equal to a member-function key's first bytes in practice
    size_t h = std::hash<std::string_view>{}(name);
    std::memcpy(k.data() + 8, &h, sizeof(h));
    return k;
}
}  // namespace detail

// A listener is an owner and one of its operations; the same pair is the same listener.
template <class... Args>
class EventSO : public Asset {
public:
    template <class C>
    void AddListener(C* owner, void (C::*op)(Args...)) {
        add(owner, detail::opKey(op), [owner, op](Args... a) { (owner->*op)(a...); }, lifeOf(owner));
    }
    template <class C>
    void RemoveListener(C* owner, void (C::*op)(Args...)) {
        remove(owner, detail::opKey(op));
    }
    // For listeners that are not member operations: the name plays the operation's part.
    template <class C>
    void AddListener(C* owner, std::string_view opName, std::function<void(Args...)> fn) {
        add(owner, detail::nameKey(opName), std::move(fn), lifeOf(owner));
    }
    template <class C>
    void RemoveListener(C* owner, std::string_view opName) {
        remove(owner, detail::nameKey(opName));
    }

    // Calls the listeners as the list stood when the call began, in the order added.
    void Invoke(Args... args) {
        if (listeners_.empty()) return;
        ++version_;
        auto snapshot = listeners_;
        for (auto& l : snapshot)
            if (!l.life || l.life->alive) l.fn(args...);
    }

    size_t listenerCount() const { return listeners_.size(); }

private:
    struct Listener {
        const void* owner;
        detail::OpKey op;
        std::function<void(Args...)> fn;
        Life life;
    };
    template <class C>
    static Life lifeOf(C* owner) {
        if constexpr (detail::HasLife<C>) return owner ? owner->life() : Life{};
        else return Life{};
    }
    void add(const void* owner, detail::OpKey op, std::function<void(Args...)> fn, Life life) {
        listeners_.push_back({owner, op, std::move(fn), std::move(life)});
    }
    void remove(const void* owner, const detail::OpKey& op) {
        for (size_t i = listeners_.size(); i-- > 0;)
            if (listeners_[i].owner == owner && listeners_[i].op == op) {
                listeners_.erase(listeners_.begin() + long(i));
                return;
            }
    }
    std::vector<Listener> listeners_;
    uint64_t version_ = 0;
};

class ActivityEventSO : public EventSO<Activity*> {};
class StringEventSO : public EventSO<std::string> {};
class IntEventSO : public EventSO<int> {};

}  // namespace pa
