/*
 * Pushes position, and rotation while updateRotation is set; an unset link skips both.
 */
#include "stacks/transform_socket.h"

namespace pa {

void TransformSocket::lateUpdate() {
    GameObject* t = _socketTransform.get();
    if (!t) return;
    t->setPosition(object().position());
    if (updateRotation) t->setRotation(object().rotation());
}

}  // namespace pa
