/*
 * Declares the components that present badges and the references they need from content. Each
 * class lists its content-set members in fields(), where the quoted names are the keys handed to
 * the visitor. The entries, the window and the pop-up take their badge data from a
 * BadgesHolderDataContext, and changes reach them through string events carrying the badge key.
 * Both windows override Open and Close to raise movement events around the base behaviour, so
 * callers holding a plain Window still get them.
 */
#pragma once
// The badges on screen: the window listing every badge, its button on the main screen,
// one badge's icon, and the pop-up that announces a badge just earned.
#include <deque>
#include <map>
#include <string>

#include "economy/badges.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "platform/variables.h"
#include "ui/window.h"

namespace pa {

// Shows one badge's icon; hides itself for a key without one.
class Badge : public Component {
public:
    Ref<Image> _icon;
    // Maps a badge key to its icon; when null, MyBadge hides the object.
    BadgesIcons* _icons = nullptr;
    template <class V>
    void fields(V& v) {
        v("_icon", _icon);
        v("_icons", _icons);
    }
    void MyBadge(const std::string& key);

protected:
    // Nothing here changes from frame to frame; the look is set when MyBadge is called.
    bool wantsUpdate() const override { return false; }
};

// One row of the badges window. Init must run before Unlock or Lock is useful, since it supplies
// the name that Unlock displays.
class BadgeItemUI : public Component {
public:
    Ref<Label> _displayName;
    Ref<Image> _icon;
    // Tint for the icon while locked; Unlock replaces it with plain white, which is all ones.
    glm::vec4 _lockedColor{0.25f, 0.25f, 0.28f, 1.0f};
    std::string _lockedMaterial;  // the interface's grey look; the kit draws it as the colour
    // Copy taken by Init. Unlock and Lock leave its IsUnlocked as it was, so ask unlocked() for
    // the current state.
    BadgeItemData _data;
    template <class V>
    void fields(V& v) {
        v("_displayName", _displayName);
        v("_icon", _icon);
        v("_lockedColor", _lockedColor);
        v("_lockedMaterial", _lockedMaterial);
    }
    // Stands in for the display name so that a locked badge does not reveal what it is.
    static constexpr const char* kLockedText = "????";

    void Init(const BadgeItemData& data, const std::string& icon);
    void Unlock();
    void Lock();
    bool unlocked() const { return _unlocked; }

protected:
    bool wantsUpdate() const override { return false; }

private:
    bool _unlocked = false;
};

// Lists the table's badges. Entries are created once in onStart, and afterwards only their locked
// state is changed here.
class BadgesWindow : public Window {
public:
    Ref<GameObject> _content;
    const Template* _badgeItemUIPrefab = nullptr;
    BadgesHolderDataContext* _badges = nullptr;
    GameEvent* _disableMovement = nullptr;
    GameEvent* _enableMovement = nullptr;
    template <class V>
    void fields(V& v) {
        Window::fields(v);
        v("_content", _content);
        v("_badgeItemUIPrefab", _badgeItemUIPrefab);
        v("_badges", _badges);
        v("_disableMovement", _disableMovement);
        v("_enableMovement", _enableMovement);
    }

    using Window::Close;
    using Window::Open;
    void Open() override;
    void Close() override;
    void UnlockItem(std::string key);
    // Returns null for a key that has no entry, which UnlockItem relies on to ignore such keys.
    BadgeItemUI* item(const std::string& key) const;
    // Can be lower than the number of badges, since keys whose entry could not be built are
    // skipped.
    size_t itemCount() const { return _items.size(); }

protected:
    void onStart() override;
    void onDestroy() override;

private:
    std::map<std::string, Ref<BadgeItemUI>> _items;
};

class BadgesButton : public Component {
public:
    Ref<GameObject> _notification;
    // Assigned separately from the table's own event, so the button needs no reference to the
    // table.
    StringEventSO* _onBadgeUnlockedEvent = nullptr;
    Ref<Image> _icon;
    std::string _openIcon, _closedIcon;
    Ref<Window> _badgesWindow;
    template <class V>
    void fields(V& v) {
        v("_notification", _notification);
        v("_onBadgeUnlockedEvent", _onBadgeUnlockedEvent);
        v("_icon", _icon);
        v("_openIcon", _openIcon);
        v("_closedIcon", _closedIcon);
        v("_badgesWindow", _badgesWindow);
    }

    void OpenBadgesWindow();
    // The key is ignored: any earned badge lights the same notification mark, which stays on until
    // the window is opened from this button.
    void OnBadgeUnlocked(std::string badge);
    bool callOperation(std::string_view name) override;  // "OpenBadgesWindow"

protected:
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine UpdateIcon();
};

// Announces each badge earned. Badges earned while it shows wait their turn, so two in one
// frame both show.
class BadgeUnlockedNotificationWindow : public Window {
public:
    Ref<GameObject> _popup;
    // Extra mark shown for badges that unlock zones; it is kept at zero scale for the others.
    Ref<GameObject> _zonesUnlocked;
    Ref<Image> _icon;
    BadgesHolderDataContext* _badges = nullptr;
    GameEvent* _enableMovement = nullptr;
    GameEvent* _disableMovement = nullptr;
    std::string _sfx;
    template <class V>
    void fields(V& v) {
        Window::fields(v);
        v("_popup", _popup);
        v("_zonesUnlocked", _zonesUnlocked);
        v("_icon", _icon);
        v("_badges", _badges);
        v("_enableMovement", _enableMovement);
        v("_disableMovement", _disableMovement);
        v("_sfx", _sfx);
    }
    // Duration of each scale tween, and also the delay before the zones mark starts to grow.
    static constexpr float kPopSeconds = 0.2f;

    void OnBdgeUnlocked(std::string badge);
    using Window::Close;
    using Window::Open;
    void Open() override;
    void Close() override;
    // Key of the badge on display; Close empties it before the next queued badge is shown.
    const std::string& showing() const { return _showing; }
    // Does not count the badge now on display.
    size_t waiting() const { return _queue.size(); }

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void show(const std::string& badge);
    // Keys in the order they were earned: added at the back, taken from the front.
    std::deque<std::string> _queue;
    std::string _showing;
};

}  // namespace pa
