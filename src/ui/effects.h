#pragma once
// Small motion and feedback pieces: billboards, spinners, plant sway and chop shake, coin
// particles with their pool, an arcing projectile, a colour curve, tab highlighting, the
// progress display and a few scene utilities.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "platform/content.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/variables.h"
#include "ui/flight.h"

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

// A pool of inactive copies. An object is handed out only while it is not in the pool,
// and returned only once, so no copy is ever shared by two users.
class ObjectPool {
public:
    using Factory = std::function<GameObject*()>;
    explicit ObjectPool(Factory create, int32_t maxCount = 0) : create_(std::move(create)), maxCount(maxCount) {}
    // Copies of a template made through the engine.
    ObjectPool(Services& services, Scene& scene, const Template* poolObject);

    GameObject* Instantiate();
    GameObject* Instantiate(glm::vec3 position, glm::quat rotation);
    // False (and nothing changes) for an object not from this pool or already back in it.
    bool Destroy(GameObject* o);

    size_t pooled() const { return poolObjects.size(); }
    size_t made() const { return owned_.size(); }

    const Template* poolObject = nullptr;

private:
    Factory create_;
    std::vector<Ref<GameObject>> poolObjects;
    std::vector<Ref<GameObject>> owned_;
    std::set<const GameObject*> inPool_;
    glm::vec3 templatePosition_{0};
    glm::quat templateRotation_{1, 0, 0, 0};
    bool haveTemplatePose_ = false;

public:
    int32_t maxCount = 0;
};

// A coin or resource token that hops out and then flies to its counter.
class Particle : public Component {
public:
    static constexpr int maxCollisionCount = 3;
    std::string _resource = "Coin";
    MovetoUIAnimation* _movetoUI = nullptr;
    ResourcesIcons* _icons = nullptr;
    std::string _icon;
    AnimationCurveSO* movementAnimationCurve = nullptr;
    AnimationCurveSO* heightAnimationCurve = nullptr;
    std::weak_ptr<ObjectPool> objectPool;

    template <class V>
    void fields(V& v) {
        v("_resource", _resource);
        v("_movetoUI", _movetoUI);
        v("_icons", _icons);
        v("movementAnimationCurve", movementAnimationCurve);
        v("heightAnimationCurve", heightAnimationCurve);
    }
    const char* typeName() const override { return "Particle"; }

    void Resource(const std::string& r);
    void AddForce();
    void Play() { AddForce(); }

protected:
    bool wantsUpdate() const override { return false; }

private:
    Routine Animation();
    void returnToPool();
};

class ParticlesGenerator : public Component {
public:
    const Template* _particle = nullptr;
    Range radius{1, 1};
    Range _particlesCount{5, 8};
    Range _force{1, 1};
    std::string _resource = "Coin";

    template <class V>
    void fields(V& v) {
        v("_particle", _particle);
        v("radius", radius);
        v("_particlesCount", _particlesCount);
        v("_force", _force);
        v("_resource", _resource);
    }
    const char* typeName() const override { return "ParticlesGenerator"; }

    void Generate();
    ObjectPool* pool() const { return _objectPool.get(); }
    // Tests and code-built generators supply their own copies.
    void setPool(std::shared_ptr<ObjectPool> p) { _objectPool = std::move(p); }
    bool callOperation(std::string_view name) override;  // "Generate"

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    std::shared_ptr<ObjectPool> _objectPool;
};

class ResourceNotifierParticle : public Component {
public:
    EventSO<>* notificationEvent = nullptr;
    int32_t lastValue = 0;
    template <class V>
    void fields(V& v) {
        v("notificationEvent", notificationEvent);
    }
    const char* typeName() const override { return "ResourceNotifierParticle"; }
    void OnNotification();

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

private:
    Ref<ParticlesGenerator> _particlesGenerator;
    bool _listening = false;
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

class SelectedBtn : public Component {
public:
    Ref<Label> btnText;
    Ref<Image> underLineImage;
    glm::vec4 _color{0.55f, 0.45f, 0.35f, 1};
    template <class V>
    void fields(V& v) {
        v("btnText", btnText);
        v("underLineImage", underLineImage);
        v("_color", _color);
    }
    const char* typeName() const override { return "SelectedBtn"; }
    void OnSelectBtn();
    void OnDiselectBtn();
    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }
};

class ChangeScrollRectContentRuntime : public Component {
public:
    Ref<ScrollList> myContent;
    std::vector<Ref<GameObject>> contnets;
    template <class V>
    void fields(V& v) {
        v("myContent", myContent);
        v("contnets", contnets);
    }
    const char* typeName() const override { return "ChangeScrollRectContentRuntime"; }
    // Shows contnets[index] in the list and hides the others.
    void ChangeScrollRectContent(int index);
    bool callOperation(std::string_view name) override;  // "ChangeScrollRectContent0".."9"

protected:
    bool wantsUpdate() const override { return false; }
};

class DIsableAndEnableObject : public Component {
public:
    Ref<GameObject> Panal;
    template <class V>
    void fields(V& v) {
        v("Panal", Panal);
    }
    const char* typeName() const override { return "DIsableAndEnableObject"; }

protected:
    void onEnable() override;
    bool wantsUpdate() const override { return false; }
};

class EnableObjectAfterTime : public Component {
public:
    Ref<GameObject> panal;
    bool activeStatues = true;
    float timeToActivateAfter = 0.5f;
    template <class V>
    void fields(V& v) {
        v("panal", panal);
        v("activeStatues", activeStatues);
        v("timeToActivateAfter", timeToActivateAfter);
    }
    const char* typeName() const override { return "EnableObjectAfterTime"; }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
};

// Our physics reports trigger overlaps only, so "touching a box" is a trigger entry.
class DestroyOnCollision : public Component {
public:
    const char* typeName() const override { return "DestroyOnCollision"; }

protected:
    void onTriggerEnter(Collider& other) override;
    bool wantsUpdate() const override { return false; }
};

// A fill and a count above a machine.
class SawingProgressUI : public Component {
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
    const char* typeName() const override { return "SawingProgressUI"; }

    void StartProgress(int32_t count);
    void UpdateCount(int32_t count);
    void UpdateProgress(float progress);
    float GetCurrentProgress() const;
    void StopProgress();

protected:
    void lateUpdate() override;

private:
    void tweenWidth(float w);
    float _fill = 0;  // kept when there is no bar
};

// Every feedback type: flights, counters, notices, effects.
void registerFeedbackTypes(TypeRegistry& types);

}  // namespace pa
