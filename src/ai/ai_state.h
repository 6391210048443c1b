#pragma once
// A worker's behaviour as small state objects: one runs per frame and names the next.

namespace pa {

template <class T>
class IAIState {
public:
    virtual ~IAIState() = default;
    // One frame for the owner. Returns this to stay, or a new state (allocated with new)
    // that the owner takes over; the owner then deletes this one.
    virtual IAIState<T>* DoState(T& owner) = 0;
};

}  // namespace pa
