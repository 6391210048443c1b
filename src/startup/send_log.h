#pragma once
// On a button: reports a designer-named plain analytics event when pressed.
#include <string>

#include "platform/object.h"

namespace pa {

class SendLog : public Component {
public:
    std::string _log;
    template <class V>
    void fields(V& v) {
        v("_log", _log);
    }
    void SendLogEvent();
    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
