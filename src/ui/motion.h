#pragma once
// Things that move themselves: billboards, spinners, wind sway and chop shake.
#include <functional>

#include "core/catalogues.h"
#include "platform/content.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "platform/variables.h"

namespace pa {

class Billboard : public Component {
protected:
    void lateUpdate() override;
};

class Rotator : public Component {
public:
    float speed = 360.0f;
    template <class V>
    void fields(V& v) {
        v("speed", speed);
    }

protected:
    void update() override;
};

// Wind sway and chop shake. The values go to the renderer's material parameters; the
// object also tilts itself by them, as no shader of ours bends vertices.
class Shaker : public Component {
public:
    GameObjectVariable* Player = nullptr;
    Ref<MeshRenderer> _renderer;
    bool _isShaking = false;
    glm::vec3 _direction{1, 0, 0};
    float _freq = 1.0f;
    float _amp = 0.05f;
    bool _wind = true;

    template <class V>
    void fields(V& v) {
        v("Player", Player);
        v("_renderer", _renderer);
        v("_freq", _freq);
        v("_amp", _amp);
        v("_wind", _wind);
    }

    void InitWind(float freq, float amp);
    void Shake();
    float amplitude() const { return _curAmp; }
    float frequency() const { return _curFreq; }

protected:
    void onCreate() override;
    void update() override;
    // the sway turns meshes only: a run nobody sees leaves it out of the frame
    bool wantsUpdate() const override;

private:
    void WindUpdate();
    void setParams(float freq, float amp, glm::vec3 dir);
    Routine Shaking();
    glm::quat _lastTilt{1, 0, 0, 0};
    float _curFreq = 0, _curAmp = 0, _time = 0;
    glm::vec3 _curDir{1, 0, 0};
};

}  // namespace pa
