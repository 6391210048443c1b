/*
 * Offers a single button for the activity whose area the player stands in, and fills a progress
 * bar for timed work. Shared event channels drive the button: entering an area with an icon opens
 * the window, while leaving it, starting the work or pressing the button closes it. _activity
 * holds the current offer and is checked against its area's PlayerIn before use. A second pair of
 * channels makes the outline pulse during the tutorial.
 */
#include "activities/activity_button.h"

#include <cmath>

#include "activities/activity_camera.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/window.h"

namespace pa {


void ActivityButton::onStart() {
    _window = object().get<Window>();
    _button = object().getInChildren<Button>(true);
    if (!_window) Log::warn("ActivityButton " + object().name + " has no Window");
    if (Button* b = _button.get()) b->addListener([this] { DoActivity(); }, life());
    if (onPlayerEnter) onPlayerEnter->AddListener(this, &ActivityButton::OnPlayerEnterArea);
    if (onPlayerExit) onPlayerExit->AddListener(this, &ActivityButton::OnPlayerExitArea);
    if (onPlayerStartActivity) onPlayerStartActivity->AddListener(this, &ActivityButton::OnPlayerStartActivity);
    _listening = true;
    if (onEnterTutorialArea) onEnterTutorialArea->AddListener(this, &ActivityButton::StartHooveringButton);
    if (onExitTutorialArea) onExitTutorialArea->AddListener(this, &ActivityButton::StopHooveringButton);
    _tutorialListening = true;
    if (Image* o = outline.get()) o->setColor(outlineColor);
    // Puts the outline into its hidden resting state until a tutorial area is entered.
    StopHooveringButton();
}

void ActivityButton::onDestroy() {
    // The flag is set in onStart, so a button destroyed before it started removes nothing.
    if (_listening) {
        if (onPlayerEnter) onPlayerEnter->RemoveListener(this, &ActivityButton::OnPlayerEnterArea);
        if (onPlayerExit) onPlayerExit->RemoveListener(this, &ActivityButton::OnPlayerExitArea);
        if (onPlayerStartActivity) onPlayerStartActivity->RemoveListener(this, &ActivityButton::OnPlayerStartActivity);
    }
    removeTutorialListeners();
}

void ActivityButton::removeTutorialListeners() {
    // Reached both from the end of the tutorial and from onDestroy; the flag makes the second call
    // do nothing.
    if (!_tutorialListening) return;
    if (onEnterTutorialArea) onEnterTutorialArea->RemoveListener(this, &ActivityButton::StartHooveringButton);
    if (onExitTutorialArea) onExitTutorialArea->RemoveListener(this, &ActivityButton::StopHooveringButton);
    _tutorialListening = false;
}

bool ActivityButton::shown() const {
    const Window* w = _window.get();
    return w && w->IsOpen();
}

void ActivityButton::open() {
    if (Window* w = _window.get()) w->Open();
}

void ActivityButton::close() {
    if (Window* w = _window.get()) w->Close();
}

namespace {
// False for no activity, a destroyed one, or one without an area.
bool playerInAreaOf(Activity* a) {
    ActivityArea* area = a ? a->area() : nullptr;
    return area && area->PlayerIn();
}
}  // namespace

void ActivityButton::OnPlayerEnterArea(Activity* targetActivity) {
    // An activity without an icon counts as having no button.
    if (targetActivity && _icons && _icons->HasIcons(targetActivity->_activityName)) {
        _activity = targetActivity;
        if (Image* i = _image.get()) i->setIcon(_icons->GetIcon(targetActivity->_activityName));
        open();
        return;
    }
    // An area without a button must not take over the one the player still stands in.
    if (!playerInAreaOf(_activity.get())) {
        _activity.reset();
        close();
    }
}

// Relies on the area clearing PlayerIn before it raises the exit event; were it still set, the
// button would stay open.
void ActivityButton::OnPlayerExitArea() {
    // The exit channel is shared by every area: only leaving the button's own area closes it.
    if (playerInAreaOf(_activity.get())) return;
    _activity.reset();
    close();
}

void ActivityButton::OnPlayerStartActivity(Activity* activity) {
    if (activity && activity == _activity.get()) close();
}

void ActivityButton::DoActivity() {
    Activity* a = _activity.get();
    // Checked again at the press, because the player may have left since the button opened. The
    // window closes whether or not the work starts.
    if (a && playerInAreaOf(a)) a->OnStartActivity();
    close();
}

void ActivityButton::StartHooveringButton() {
    // The first entry after the tutorial has ended drops both tutorial listeners for good.
    if (!tutorial || !tutorial->running) {
        removeTutorialListeners();
        return;
    }
    // Entering again while the outline pulses must not start a second Hoover routine.
    if (_ishoovering) return;
    _ishoovering = true;
    startRoutine(Hoover(), "Hoover");
}

void ActivityButton::StopHooveringButton() {
    _ishoovering = false;
    // A routine stopped here never reaches its own last line, so the outline is hidden below.
    stopRoutines("Hoover");
    if (Image* o = outline.get()) o->object().setActive(false);
}

Routine ActivityButton::Hoover() {
    if (Image* o = outline.get()) o->object().setActive(true);
    const glm::vec4 color = outlineColor;
    while (_ishoovering) {
        co_await Wait::endOfFrame();
        if (Image* o = outline.get()) {
            const float t = float(scene().time());
            // The sine is mapped from -1..1 to 0..1 and scales the alpha: an alpha of 0.8 swings
            // between 0 and 0.8, about once every 0.63 s.
            o->setColor(glm::vec4(glm::vec3(color), color.a * (std::sin(t * 10.0f) + 1.0f) * 0.5f));
        }
    }
    if (Image* o = outline.get()) o->object().setActive(false);
}

bool ActivityButton::callOperation(std::string_view name) {
    if (name == "DoActivity") {
        DoActivity();
        return true;
    }
    return false;
}

// ---- ActivityProgressBar ----

void ActivityProgressBar::OnStartActivity() { object().setActive(true); }

void ActivityProgressBar::StartService(float time) {
    ProgressBar* bar = _image.get();
    if (!bar) return;
    // An earlier fill still running would write to the same bar and fight the new one.
    scene().tweens().kill(bar);
    bar->setFill(0.0f);
    // Captured as a Ref, so a step that runs after the bar is gone does nothing.
    Ref<ProgressBar> ref(bar);
    scene().tweens().value(bar->life(), bar, 0.0f, 1.0f, time, [ref](float v) {
        if (ProgressBar* b = ref.get()) b->setFill(v);
    });
}

void ActivityProgressBar::OnStopActivity() { object().setActive(false); }

bool ActivityProgressBar::callOperation(std::string_view name) {
    if (name == "OnStartActivity") {
        OnStartActivity();
        return true;
    }
    if (name == "OnStopActivity") {
        OnStopActivity();
        return true;
    }
    return false;
}

}  // namespace pa
