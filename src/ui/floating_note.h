#pragma once
// A short line that pops up over a place for a moment and fades, saying what just happened
// there (what the seed stall sold and what it cost).
#include <string>

#include "platform/ui.h"

namespace pa {

class FloatingNote : public Component {
public:
    Ref<Label> _text;
    float _seconds = 2.5f;  // fully shown
    template <class V>
    void fields(V& v) {
        v("_text", _text);
        v("_seconds", _seconds);
    }
    void Show(const std::string& text);
    const std::string& Text() const;

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
