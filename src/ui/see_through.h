#pragma once
// Fades a building or a canopy while it stands between the camera and the farmer, so the
// farmer never disappears under a roof or a crown (the renderer drops that share of pixels).
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"
#include "platform/variables.h"

namespace pa {

class SeeThrough : public Component {
public:
    GameObjectVariable* _player = nullptr;  // whom the camera must keep seeing
    glm::vec3 _center{0, 2, 0};            // the box that can hide him, local
    glm::vec3 _size{3, 3, 3};
    float _fadedAlpha = 0.3f;
    float _fadeSpeed = 4.0f;                // alpha per second
    Ref<GameObject> _fade;                  // whose renderers fade: this object, or its parent
    std::vector<Ref<CanvasGroup>> _labels;  // fade with it (the name board over the roof)
    template <class V>
    void fields(V& v) {
        v("_player", _player);
        v("_center", _center);
        v("_size", _size);
        v("_fadedAlpha", _fadedAlpha);
        v("_fadeSpeed", _fadeSpeed);
        v("_fade", _fade);
        v("_labels", _labels);
    }

    // Whether the sight line from the camera to the farmer's middle crosses the box.
    bool Covering() const;
    float Alpha() const { return alpha_; }
    static constexpr float kFlat = 0.1f;  // renderers this thin stay solid

protected:
    void lateUpdate() override;
    // the fade is all the picture's: a run nobody sees leaves it out of the frame
    bool wantsUpdate() const override;

private:
    GameObject* fadeRoot();
    float alpha_ = 1.0f;
};

}  // namespace pa
