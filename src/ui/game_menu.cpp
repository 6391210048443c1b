/*
 * Runs the in-game menu panel. A back press, polled in update, closes the menu if it is open, else
 * the first open window of _closeFirst, else opens the menu; callOperation reaches the same
 * methods by name. The volumes live in the audio manager, and refresh copies them to the bars and
 * labels at start, before opening and after a change.
 */
#include "ui/game_menu.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "ui/audio_manager.h"
#include "ui/window.h"

namespace pa {

namespace {

// An open window: a Window that is open, or a panel shown by activating it.
bool windowOpen(GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    if (auto* w = o->get<Window>()) return w->IsOpen();
    return true;
}

// Closes as the panel's own close button does: panels name that operation differently.
void closeWindow(GameObject* o) {
    if (auto* w = o->get<Window>()) {
        w->Close();
        return;
    }
    // The names are the outer loop: HideUI is offered to all enabled components before Close is
    // offered to any. The first one accepted ends the search, so one close runs.
    for (const char* op : {"HideUI", "Close", "Hide"})
        for (auto& c : o->components())
            if (c->enabled() && c->callOperation(op)) return;
    // No component took a name. An inactive object is what windowOpen reads as closed, so the next
    // back press moves on.
    o->setActive(false);
}

std::string percent(float v) { return std::to_string(int(std::lround(v * 100))) + "%"; }

}  // namespace

void GameMenu::onStart() { refresh(); }

bool GameMenu::IsOpen() const { return _panel && _panel->IsOpen(); }

void GameMenu::Open() {
    if (Window* w = _panel.get()) {
        refresh();
        w->Open();
    }
}

void GameMenu::Close() {
    if (Window* w = _panel.get()) w->Close();
}

void GameMenu::Back() {
    if (IsOpen()) {
        Close();
        return;
    }
    for (auto& o : _closeFirst)
        if (windowOpen(o.get())) {
            closeWindow(o.get());
            return;
        }
    Open();
}

void GameMenu::update() {
    if (services().input.back) Back();
}

void GameMenu::ChangeMusic(float delta) {
    // Rounding to tenths keeps repeated steps from drifting: 0.7 + 0.1 gives round(8.0) / 10 =
    // 0.8.
    if (AudioManager* a = AudioManager::Instance(services(), &scene()))
        a->SetMusicVolume(std::round((a->MusicVolume() + delta) * 10) / 10);
    refresh();
}

void GameMenu::ChangeSound(float delta) {
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) {
        a->SetSoundVolume(std::round((a->SoundVolume() + delta) * 10) / 10);
        a->PlaySound("Tap");
    }
    refresh();
}

void GameMenu::Quit() {
    Log::info("menu: quit");
    if (Engine* e = services().engine) e->requestQuit();
}

void GameMenu::refresh() {
    AudioManager* a = AudioManager::Instance(services(), &scene());
    // With no audio manager both volumes show as 100%.
    float music = a ? a->MusicVolume() : 1.0f, sound = a ? a->SoundVolume() : 1.0f;
    if (auto* b = _musicBar.get()) b->setFill(music);
    if (auto* b = _soundBar.get()) b->setFill(sound);
    if (auto* l = _musicText.get()) l->setText(percent(music));
    if (auto* l = _soundText.get()) l->setText(percent(sound));
}

bool GameMenu::callOperation(std::string_view name) {
    if (name == "Open") Open();
    else if (name == "Close") Close();
    else if (name == "Toggle") IsOpen() ? Close() : Open();
    else if (name == "Back") Back();
    else if (name == "MusicUp") ChangeMusic(kStep);
    else if (name == "MusicDown") ChangeMusic(-kStep);
    else if (name == "SoundUp") ChangeSound(kStep);
    else if (name == "SoundDown") ChangeSound(-kStep);
    else if (name == "Quit") Quit();
    else return false;
    return true;
}

}  // namespace pa
