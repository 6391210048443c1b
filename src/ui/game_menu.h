#pragma once
// The in-game menu: opened by its HUD button or by Escape / back, which first closes any
// open window. Resume, music and sound volumes (kept in the preferences store), quit.
#include <string>
#include <vector>

#include "platform/ui.h"

namespace pa {

class Window;

class GameMenu : public Component {
public:
    static constexpr float kStep = 0.1f;
    Ref<Window> _panel;
    std::vector<Ref<GameObject>> _closeFirst;  // windows that Escape closes before the menu
    Ref<ProgressBar> _musicBar;
    Ref<ProgressBar> _soundBar;
    Ref<Label> _musicText;
    Ref<Label> _soundText;
    template <class V>
    void fields(V& v) {
        v("_panel", _panel);
        v("_closeFirst", _closeFirst);
        v("_musicBar", _musicBar);
        v("_soundBar", _soundBar);
        v("_musicText", _musicText);
        v("_soundText", _soundText);
    }

    bool IsOpen() const;
    void Open();
    void Close();
    // What Escape or the back button does.
    void Back();
    void ChangeMusic(float delta);
    void ChangeSound(float delta);
    void Quit();
    // "Open", "Close", "Toggle", "Back", "MusicUp", "MusicDown", "SoundUp", "SoundDown", "Quit".
    bool callOperation(std::string_view name) override;

protected:
    void onStart() override;
    void update() override;

private:
    void refresh();
};

}  // namespace pa
