#pragma once
// A small general-purpose area-and-controller scheme: walkers carry controllers, areas
// carry IActivityArea roles, and a trigger on the area tells the walker's controllers.
// Categories of interchangeable areas and a customer queue sit on top.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace pa {

class IActivityArea {
public:
    virtual ~IActivityArea() = default;
    virtual int32_t ID() const = 0;
    virtual bool IsAvailable() const = 0;
    virtual void SetIsAvailable(bool available) = 0;
    // The place a walker heads for; null when there is none.
    virtual GameObject* ActivityTransform() const = 0;
};

class IActivityController {
public:
    virtual ~IActivityController() = default;
    virtual bool IsDoingThisActivity() const = 0;
    virtual void OnActivityAreaEnter(IActivityArea* area) = 0;
    virtual void OnActivityAreaExit(IActivityArea* area) = 0;
};

namespace detail {
// An interface pointer to a scene component, with the component's life so it reads null
// once the component is gone.
template <class I>
struct RoleRef {
    I* ptr = nullptr;
    Life life;
    static RoleRef of(I* p) {
        RoleRef r;
        r.ptr = p;
        if (auto* c = dynamic_cast<Component*>(p)) r.life = c->life();
        return r;
    }
    I* get() const { return (ptr && (!life || life->alive)) ? ptr : nullptr; }
};
}  // namespace detail

// On a walker: forwards area enter/exit to every controller on its object.
class ActivitiesController : public Component {
public:
    void OnActivityAreaEnter(IActivityArea* area);
    void OnActivityAreaExit(IActivityArea* area);
    size_t ControllerCount() const { return _controllers.size(); }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    std::vector<detail::RoleRef<IActivityController>> _controllers;
};

// On an area with a trigger collider: tells an entering walker's controllers about each
// area role on this object. Any collider counts, whatever its tag.
class ActivityAreaTrigger : public Component {
protected:
    void onCreate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    std::vector<detail::RoleRef<IActivityArea>> _areas;
};

// A category of interchangeable areas (e.g. every silo); areas subscribe at run time.
class ActivityAreaSO : public Asset {
public:
    float _customerPopularity = 0.5f;
    std::string AreaIcon;  // material id

    template <class V>
    void fields(V& v) {
        v("_customerPopularity", _customerPopularity);
        v("AreaIcon", AreaIcon);
    }

    void onEnable() override;

    int32_t AvailableAreasCounts() const;
    void SubscribeActivity(IActivityArea* area);
    void UnsubscribeActivity(IActivityArea* area);
    IActivityArea* FindAvailableActivity() const;
    bool Contains(IActivityArea* area) const;
    float CustomerPopularity() const { return _customerPopularity; }
    size_t SubscribedCount() const;

private:
    void prune();
    std::vector<detail::RoleRef<IActivityArea>> _activityAreas;
};

class IQueueActivity {
public:
    using TargetUpdated = std::function<void(int32_t spotIndex, GameObject* spot)>;
    virtual ~IQueueActivity() = default;
    virtual bool HasCustomer() const = 0;
    virtual ActivityAreaSO* ActivityCategory() const = 0;
    virtual int32_t CurrentOrder() const = 0;
    virtual GameObject* ExitLocation() const = 0;
    virtual GameObject* ServiceLocation() const = 0;
    virtual void RegisterCustomer() = 0;
    virtual void OnCustomerStartActivity() = 0;
    virtual void OnCustomerFinishActivity() = 0;
    virtual void UpdateTarget(TargetUpdated onTargetUpdated) = 0;
};

// Customers waiting in a line of spots for one service place.
class QueueActivity : public Component, public IQueueActivity {
public:
    std::vector<Ref<GameObject>> _queue;  // waiting spots, front first
    ActivityAreaSO* _activityCategory = nullptr;
    Ref<GameObject> _serviceLocation;
    Ref<GameObject> _exitLocation;

    template <class V>
    void fields(V& v) {
        v("_queue", _queue);
        v("_activityCategory", _activityCategory);
        v("ServiceLocation", _serviceLocation);
        v("ExitLocation", _exitLocation);
    }

    bool HasCustomer() const override { return _hasCustomer; }
    ActivityAreaSO* ActivityCategory() const override { return _activityCategory; }
    int32_t CurrentOrder() const override { return _currentOrder; }
    GameObject* ExitLocation() const override { return _exitLocation.get(); }
    GameObject* ServiceLocation() const override { return _serviceLocation.get(); }
    int32_t CurrentQueueLength() const { return _currentCustomersCount - (_hasCustomer ? 1 : 0); }
    int32_t CurrentCustomersCount() const { return _currentCustomersCount; }
    int32_t MaxQueueLength() const { return _maxQueueLength; }
    // The spot the next customer is sent to; null past the last spot.
    GameObject* ActivityTransform() const;

    void RegisterCustomer() override;
    void UpdateTarget(TargetUpdated onTargetUpdated) override;
    void OnCustomerStartActivity() override;
    void OnCustomerFinishActivity() override;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void setAvailable(bool on);
    GameObject* spot(int32_t index) const;

    int32_t _maxQueueLength = 0;
    detail::RoleRef<IActivityArea> _area;
    bool _hasCustomer = false;
    int32_t _currentCustomersCount = 0;
    int32_t _currentOrder = 0;
    std::deque<TargetUpdated> _queueTargetsActions;
};

}  // namespace pa
