#pragma once
// A fill and a count above a machine, following it on screen.
#include <cstdint>

#include "platform/ui.h"

namespace pa {

// A fill and a count above a machine.
class SawingProgressUI : public UiOverWorld {
public:
    Ref<ProgressBar> _progress;
    Ref<Label> _count;
    Ref<UiRect> _imageParent;
    float _openWidth = 250;    // reference pixels while working
    float _closedWidth = 125;  // and while idle
    Ref<GameObject> worldAnchor;  // follows this object on screen when set
    glm::vec3 worldOffset{0, 2.2f, 0};

    template <class V>
    void fields(V& v) {
        v("_progress", _progress);
        v("_count", _count);
        v("_imageParent", _imageParent);
        v("_openWidth", _openWidth);
        v("_closedWidth", _closedWidth);
        v("worldAnchor", worldAnchor);
        v("worldOffset", worldOffset);
    }

    void StartProgress(int32_t count);
    void UpdateCount(int32_t count);
    void UpdateProgress(float progress);
    float GetCurrentProgress() const;
    void StopProgress();

    void placeOverWorld() override;

private:
    void tweenWidth(float w);
    float _fill = 0;  // kept when there is no bar
};

}  // namespace pa
