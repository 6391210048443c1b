#pragma once
// Switches to a close-up virtual camera for a piece of work and back, and calls back once
// the camera blend has had time to finish.
#include <functional>

#include "platform/object.h"

namespace pa {

class VirtualCamera;

class ActivityCameraHandler : public Component {
public:
    Ref<GameObject> _virtualCamera;
    float _zoominTime = 0.6f;   // authored; the blend time of the close-up camera rules
    float _zoomoutTime = 0.6f;
    int _closeUpPriority = 100;  // above every follow camera while zoomed in

    template <class V>
    void fields(V& v) {
        v("_virtualCamera", _virtualCamera);
        v("_zoominTime", _zoominTime);
        v("_zoomoutTime", _zoomoutTime);
        v("_closeUpPriority", _closeUpPriority);
    }

    void Zoomin(std::function<void()> onZoomin = {});
    // Also cancels a zoom-in callback still waiting for its blend.
    void Zoomout(std::function<void()> onZoomout = {});
    bool zoomedIn() const { return _zoomedIn; }
    bool callOperation(std::string_view name) override;  // "Zoomin", "Zoomout"

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    float blendTime() const;
    VirtualCamera* camera() const;
    int _restPriority = 10;
    bool _zoomedIn = false;
};

}  // namespace pa
