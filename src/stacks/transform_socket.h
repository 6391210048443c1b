#pragma once
// Copies its world placement to another object each frame.
#include "platform/object.h"

namespace pa {

class TransformSocket : public Component {
public:
    Ref<GameObject> _socketTransform;
    bool updateRotation = true;
    template <class V>
    void fields(V& v) {
        v("_socketTransform", _socketTransform);
        v("updateRotation", updateRotation);
    }

protected:
    void lateUpdate() override;
};

}  // namespace pa
