#pragma once
// The give/take indicator over an activity area, hidden while the player works in it.
#include <cstdint>
#include <string>

#include "activities/activity.h"
#include "core/catalogues.h"
#include "core/event_channels.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "ui/screen_projector.h"

namespace pa {

// What an area gives and takes per use, hidden while the player works in it.
class ResourceIndicator : public UiOverWorld {
public:
    Ref<ActivityArea> _area;
    Ref<Image> resourceImage;
    Ref<Image> consumedResourceImage;
    Ref<Label> _countText;
    Ref<Label> _consumedCountText;
    ResourcesIcons* resourcesIcons = nullptr;
    std::string resource;
    std::string consumedResource;
    int32_t count = 1;
    ActivityEventSO* onPlayerEnterArea = nullptr;
    EventSO<>* onPlayerExitArea = nullptr;
    glm::vec3 worldOffset{0, 2.5f, 0};  // above the area, when it follows one on screen
    float fullSizeAt = 0;               // shrinks with the world below this (see viewScaleAt)
    float leastScale = 0.6f;

    template <class V>
    void fields(V& v) {
        v("_area", _area);
        v("resourceImage", resourceImage);
        v("consumedResourceImage", consumedResourceImage);
        v("_countText", _countText);
        v("_consumedCountText", _consumedCountText);
        v("resourcesIcons", resourcesIcons);
        v("resource", resource);
        v("consumedResource", consumedResource);
        v("count", count);
        v("onPlayerEnterArea", onPlayerEnterArea);
        v("onPlayerExitArea", onPlayerExitArea);
        v("worldOffset", worldOffset);
        v("fullSizeAt", fullSizeAt);
        v("leastScale", leastScale);
    }

    void UpdateText(int32_t n);
    void OnPlayerEnterArea(Activity* activity);
    void OnPlayerExitArea();
    bool shown() const { return _shown; }

protected:
    void onStart() override;
    void onDestroy() override;
    void placeOverWorld() override;

private:
    void show(bool on);
    void project(ActivityArea& area, UiRect& rect);
    bool _shown = true;
    uint64_t placedView_ = 0;
    bool stamped_ = false;
    OverWorldStamp placedBefore_, placedAfter_;
};

}  // namespace pa
