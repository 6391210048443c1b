/*
 * Declares two screen components that hold no per-frame update: both return false from wantsUpdate
 * and act when a method or a named operation is called. The button is handed an Activity when the
 * player enters an area, keeps a Ref to it, and gives it back through activity(). Starting,
 * leaving and pointer hovering are separate calls on the same object. The progress bar has its own
 * start and stop calls and shares no state with the button.
 */
#pragma once
// The screen button that offers a hand-started activity of the area the player stands in,
// with the activity's icon for its upgrade level and a pulsing outline for the tutorial.
#include <functional>

#include "activities/activity.h"
#include "activities/upgrades.h"
#include "core/event_channels.h"
#include "core/tutorial_channel.h"
#include "platform/ui.h"

namespace pa {

class Window;

class ActivityButton : public Component {
public:
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    ActionButtonIcons* _icons = nullptr;
    ActivityEventSO* onPlayerEnter = nullptr;
    ActivityEventSO* onPlayerStartActivity = nullptr;
    EventSO<>* onPlayerExit = nullptr;
    Ref<Image> _image;
    Ref<Image> outline;
    glm::vec4 outlineColor{1.0f, 0.85f, 0.3f, 1.0f};
    EventSO<>* onEnterTutorialArea = nullptr;
    EventSO<>* onExitTutorialArea = nullptr;

    // Pairs each configured member with the name a visitor sees. The runtime state further down,
    // such as _activity, _window and the listening flags, is left out, so it begins from the
    // defaults below.
    template <class V>
    void fields(V& v) {
        v("tutorial", tutorial);
        v("_icons", _icons);
        v("onPlayerEnter", onPlayerEnter);
        v("onPlayerStartActivity", onPlayerStartActivity);
        v("onPlayerExit", onPlayerExit);
        v("_image", _image);
        v("outline", outline);
        v("outlineColor", outlineColor);
        v("onEnterTutorialArea", onEnterTutorialArea);
        v("onExitTutorialArea", onExitTutorialArea);
    }

    void OnPlayerEnterArea(Activity* targetActivity);
    void OnPlayerExitArea();
    void OnPlayerStartActivity(Activity* activity);
    void DoActivity();
    void StartHooveringButton();
    void StopHooveringButton();
    // Lets a caller that holds only a name reach the button; the result tells whether the name was
    // one of its operations.
    bool callOperation(std::string_view name) override;  // "DoActivity"

    Activity* activity() const { return _activity.get(); }
    bool ishoovering() const { return _ishoovering; }
    bool shown() const;

protected:
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Hoover();
    void open();
    void close();
    void removeTutorialListeners();

    Ref<Activity> _activity;
    Ref<Window> _window;
    Ref<Button> _button;
    // The three flags are plain state beside the Refs; all start false, so a new button counts as
    // not hovered and not listening.
    bool _ishoovering = false;
    bool _listening = false;
    bool _tutorialListening = false;
};

// A fill bar for a timed service.
class ActivityProgressBar : public Component {
public:
    Ref<ProgressBar> _image;
    template <class V>
    void fields(V& v) {
        v("_image", _image);
    }
    void OnStartActivity();
    void StartService(float time);
    void OnStopActivity();
    bool callOperation(std::string_view name) override;  // "OnStartActivity", "OnStopActivity"

protected:
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
