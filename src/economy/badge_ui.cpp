/*
 * Draws the badge table on screen and reacts when a badge is earned. BadgesWindow builds its
 * entries from the table's keys at start, then its listener on the table's OnBadgeUnlocked event
 * switches single entries from locked to unlocked. The pop-up listens to the same event and shows
 * badges one after another, queueing those that arrive while it is open. BadgesButton opens the
 * window and then watches it to know when to restore its own icon. Listeners added in onStart are
 * removed in onDestroy, so the events do not keep pointers to destroyed components.
 */
#include "economy/badge_ui.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/audio_manager.h"

namespace pa {

void Badge::MyBadge(const std::string& key) {
    // A missing icon table counts as a missing key: the object is hidden in both cases.
    if (_icons && _icons->ContainsKey(key)) {
        if (_icon) _icon->setIcon((*_icons)[key]);
        object().setActive(true);
    } else {
        object().setActive(false);
    }
}

// ---- BadgeItemUI ----

void BadgeItemUI::Init(const BadgeItemData& data, const std::string& icon) {
    // Stored first because Unlock takes the display name from _data, both here and when the event
    // arrives later.
    _data = data;
    if (_icon) _icon->setIcon(icon);
    if (data.IsUnlocked) Unlock();
    else Lock();
}

void BadgeItemUI::Unlock() {
    _unlocked = true;
    if (_displayName) _displayName->setText(_data._displayName);
    if (_icon) _icon->setColor(glm::vec4(1.0f));
}

void BadgeItemUI::Lock() {
    _unlocked = false;
    if (_displayName) _displayName->setText(kLockedText);
    if (_icon) _icon->setColor(_lockedColor);
}

// ---- BadgesWindow ----

void BadgesWindow::onStart() {
    if (!_badges) {
        Log::error("Badges window on " + object().name + " has no badge table");
        return;
    }
    Engine* engine = services().engine;
    for (const std::string& key : _badges->Keys()) {
        if (!_badgeItemUIPrefab || !engine) break;
        // Without a _content object the entries go directly under the window's own object.
        GameObject* entry = engine->instantiate(_badgeItemUIPrefab->id, &scene(), _content ? _content.get() : &object());
        if (!entry) continue;
        entry->setLocalScale(glm::vec3(1.0f));
        entry->setLocalPosition(glm::vec3(0.0f));
        BadgeItemUI* ui = entry->get<BadgeItemUI>();
        if (!ui) continue;
        // Init draws the state of this moment, so badges earned before the window started appear
        // unlocked; later ones come through the listener added below.
        ui->Init(_badges->Get(key), _badges->IconOf(key));
        _items[key] = ui;
    }
    if (_badges->OnBadgeUnlocked) _badges->OnBadgeUnlocked->AddListener(this, &BadgesWindow::UnlockItem);
}

void BadgesWindow::onDestroy() {
    if (_badges && _badges->OnBadgeUnlocked) _badges->OnBadgeUnlocked->RemoveListener(this, &BadgesWindow::UnlockItem);
}

void BadgesWindow::UnlockItem(std::string key) {
    if (BadgeItemUI* ui = item(key)) ui->Unlock();
}

BadgeItemUI* BadgesWindow::item(const std::string& key) const {
    auto it = _items.find(key);
    return it == _items.end() ? nullptr : it->second.get();
}

void BadgesWindow::Open() {
    if (_disableMovement) _disableMovement->Raise();
    Window::Open();
}

void BadgesWindow::Close() {
    if (_enableMovement) _enableMovement->Raise();
    Window::Close();
}

// ---- BadgesButton ----

void BadgesButton::onStart() {
    if (Button* b = object().get<Button>()) b->addListener([this] { OpenBadgesWindow(); }, life());
    if (_onBadgeUnlockedEvent) _onBadgeUnlockedEvent->AddListener(this, &BadgesButton::OnBadgeUnlocked);
}

void BadgesButton::onDestroy() {
    if (_onBadgeUnlockedEvent) _onBadgeUnlockedEvent->RemoveListener(this, &BadgesButton::OnBadgeUnlocked);
}

void BadgesButton::OnBadgeUnlocked(std::string) {
    if (_notification) _notification->setActive(true);
}

void BadgesButton::OpenBadgesWindow() {
    if (_notification) _notification->setActive(false);
    if (_badgesWindow) _badgesWindow->Open();
    if (_icon) _icon->setIcon(_openIcon);
    // A watcher from an earlier press may still be polling if the window was already open;
    // stopping it by name leaves a single one.
    stopRoutines("UpdateIcon");
    startRoutine(UpdateIcon(), "UpdateIcon");
}

// Checks once a frame until the window is closed, then restores the closed icon. OpenBadgesWindow
// must open the window before starting this, or the first check could find it closed and end the
// wait.
Routine BadgesButton::UpdateIcon() {
    while (_badgesWindow && _badgesWindow->IsOpen()) co_await Wait::frame();
    if (_icon) _icon->setIcon(_closedIcon);
}

bool BadgesButton::callOperation(std::string_view name) {
    if (name != "OpenBadgesWindow") return false;
    OpenBadgesWindow();
    return true;
}

// ---- BadgeUnlockedNotificationWindow ----

void BadgeUnlockedNotificationWindow::onStart() {
    if (_badges && _badges->OnBadgeUnlocked)
        _badges->OnBadgeUnlocked->AddListener(this, &BadgeUnlockedNotificationWindow::OnBdgeUnlocked);
}

void BadgeUnlockedNotificationWindow::onDestroy() {
    if (_badges && _badges->OnBadgeUnlocked)
        _badges->OnBadgeUnlocked->RemoveListener(this, &BadgeUnlockedNotificationWindow::OnBdgeUnlocked);
}

void BadgeUnlockedNotificationWindow::OnBdgeUnlocked(std::string badge) {
    if (IsOpen()) {
        _queue.push_back(badge);
        return;
    }
    show(badge);
}

void BadgeUnlockedNotificationWindow::show(const std::string& badge) {
    _showing = badge;
    if (_icon && _badges) _icon->setIcon(_badges->IconOf(badge));
    if (_zonesUnlocked) {
        // A tween left from the previous badge would overwrite the zero scale set next and could
        // show the mark for a badge that opens no zones.
        scene().tweens().kill(_zonesUnlocked.get());
        _zonesUnlocked->setLocalScale(glm::vec3(0.0f));
        // The delay equals the pop-up's own growth time: the pop-up grows from 0 to 0.2 s, this
        // mark from 0.2 to 0.4 s.
        if (_badges && _badges->Get(badge).UnlocksZones())
            scene().tweens().scale(_zonesUnlocked.get(), glm::vec3(1.0f), kPopSeconds).delay(kPopSeconds);
    }
    Open();
}

void BadgeUnlockedNotificationWindow::Open() {
    if (_disableMovement) _disableMovement->Raise();
    if (!_sfx.empty())
        if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound(_sfx, true, false);
    if (_popup) {
        scene().tweens().kill(_popup.get());
        _popup->setLocalScale(glm::vec3(0.0f));
        scene().tweens().scale(_popup.get(), glm::vec3(1.0f), kPopSeconds);
    }
    Window::Open();
}

void BadgeUnlockedNotificationWindow::Close() {
    // A second Close must not raise the movement event again or take another badge off the queue.
    if (!IsOpen()) return;
    if (_popup) scene().tweens().scale(_popup.get(), glm::vec3(0.0f), kPopSeconds);
    if (_enableMovement) _enableMovement->Raise();
    Window::Close();
    _showing.clear();
    if (!_queue.empty()) {
        // Copied out because show takes a reference and pop_front destroys the queued string. With
        // A, B and C earned together, A shows at once, closing A shows B, and closing B shows C.
        std::string next = _queue.front();
        _queue.pop_front();
        show(next);
    }
}

}  // namespace pa
