#pragma once
// Things that move or tint themselves: billboards, spinners, wind sway and chop shake,
// an arcing projectile and a colour curve.
#include <functional>

#include "core/catalogues.h"
#include "platform/content.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "platform/variables.h"

namespace pa {

class Billboard : public Component {
public:
    const char* typeName() const override { return "Billboard"; }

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
    const char* typeName() const override { return "Rotator"; }

protected:
    void update() override;
};

class Rotate : public Component {
public:
    glm::vec3 angle{0};
    const char* typeName() const override { return "Rotate"; }

protected:
    void onStart() override;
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
    const char* typeName() const override { return "Shaker"; }

    void InitWind(float freq, float amp);
    void Shake();
    float amplitude() const { return _curAmp; }
    float frequency() const { return _curFreq; }

protected:
    void onCreate() override;
    void update() override;

private:
    void WindUpdate();
    void setParams(float freq, float amp, glm::vec3 dir);
    Routine Shaking();
    glm::quat _lastTilt{1, 0, 0, 0};
    float _curFreq = 0, _curAmp = 0, _time = 0;
    glm::vec3 _curDir{1, 0, 0};
};

class Projectile : public Component {
public:
    AnimationCurve _heightCurve{{{0, 0}, {0.5f, 1}, {1, 0}}, CurveMode::Smooth};
    float _maxHeight = 2.0f;
    template <class V>
    void fields(V& v) {
        v("_heightCurve", _heightCurve);
        v("_maxHeight", _maxHeight);
    }
    const char* typeName() const override { return "Projectile"; }
    void Move(glm::vec3 startPosition, glm::vec3 endPosition, float duration, std::function<void()> onFinished);

protected:
    bool wantsUpdate() const override { return false; }

private:
    Routine Moving(glm::vec3 start, glm::vec3 end, float duration, std::function<void()> onFinished);
};

class BaseAnim : public Component {
public:
    AnimationCurve Curve{{{0, 0}, {1, 1}}, CurveMode::Linear};
    bool PlayOnAwake = true;
    bool mIsPlaying = false;
    virtual void Play() { mIsPlaying = true; }
    virtual void Stop() { mIsPlaying = false; }
};

class ColorAnim : public BaseAnim {
public:
    float DelayTime = 0;
    bool DoR = false, DoG = false, DoB = false, DoA = true;
    float mStartTime = 0;
    template <class V>
    void fields(V& v) {
        v("Curve", Curve);
        v("PlayOnAwake", PlayOnAwake);
        v("DelayTime", DelayTime);
        v("DoR", DoR);
        v("DoG", DoG);
        v("DoB", DoB);
        v("DoA", DoA);
    }
    const char* typeName() const override { return "ColorAnim"; }
    void Play() override;

protected:
    void onEnable() override;
    void update() override;

private:
    void begin();
    void apply(float v);
};

}  // namespace pa
