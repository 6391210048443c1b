#pragma once
// Per-object save state: each saveable object turns its state into one text stored under
// its own save id. Writes happen at pause and quit only.
#include <optional>
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/object.h"

namespace pa {

class ISaveable {
public:
    virtual ~ISaveable() = default;
    // The preferences key of the object's state.
    virtual std::string SaveId() const = 0;
    // The complete state as one text; changes nothing others see.
    virtual std::string Save() = 0;
};

// The registry of saveable objects, one for the game.
class SaveableObject : public Asset {
public:
    // Appends obj (no duplicate check) and returns its stored text, nothing when the key is
    // absent.
    std::optional<std::string> RegisterObject(ISaveable* obj);
    // Removes the first live occurrence of obj.
    void UnregisterObject(ISaveable* obj);
    // Takes obj's id and final text now; from then on the entry is written from that copy.
    // For objects that stay registered after they leave the scene.
    void Capture(ISaveable* obj);
    // Writes every registered object, in registration order, in one batch.
    void Save();
    // Writes obj's state now and lets it go: for an object about to be replaced by a copy
    // that registers under the same id and must start from the live state, not the last save.
    void HandOver(ISaveable* obj);

    size_t registeredCount() const { return _objects.size(); }

private:
    struct Entry {
        ISaveable* obj = nullptr;
        Life life;          // set for components and assets: the entry reads dead once they go
        bool tracked = false;
        std::string saveId;  // last known id and text, written once the object is gone
        std::string lastText;
        bool hasText = false;
        bool alive() const { return obj && (!tracked || (life && life->alive)); }
    };
    std::vector<Entry> _objects;
};

// Base of the saveable components. Subclasses implement Save() and Load(); Load() calls
// Register() exactly once and restores from the text it returns (nothing or empty: keep the
// authored state). A subclass with its own creation behaviour calls Saveable::onCreate()
// first. Subclasses that need their own fields call Saveable::fields(v).
class Saveable : public Component, public ISaveable {
public:
    std::string _saveId;                       // empty: the scene object's name
    SaveableObject* _saveableObject = nullptr;  // empty: the "SaveableObject" asset

    template <class Vis>
    void fields(Vis& v) {
        v("_saveId", _saveId);
        v("_saveableObject", _saveableObject);
    }

    std::string SaveId() const final;
    std::string Save() override = 0;
    // Stores this object's state now and leaves the registry (see SaveableObject::HandOver).
    void HandOver() {
        if (_saveableObject) _saveableObject->HandOver(this);
    }
    // Registers again after a HandOver whose replacement never came.
    void Rejoin() {
        if (_saveableObject) _saveableObject->RegisterObject(this);
    }

protected:
    virtual void Load() = 0;
    void onCreate() override;
    // Unregisters, or (when StaysRegisteredAfterDestroy) keeps the entry with the final
    // state. Put other destroy work in OnDestroyed().
    void onDestroy() final;
    virtual void OnDestroyed() {}
    // True for objects whose last state must still be written after they leave the scene.
    virtual bool StaysRegisteredAfterDestroy() const { return false; }
    // Registers with the registry: the stored text, nothing when absent.
    std::optional<std::string> Register();
    // For a Load() that cannot read its text: copies it under "<save id>.unreadable" (with a
    // log line) before the next save writes the start state over it.
    void KeepUnreadable(const std::string& why);
    bool wantsUpdate() const override { return false; }
};

// Flushes the registry when the application is paused and when it quits.
class SaveManager : public Component {
public:
    SaveableObject* _saveableObject = nullptr;

    template <class Vis>
    void fields(Vis& v) {
        v("_saveableObject", _saveableObject);
    }

protected:
    void onCreate() override;
    void onSave() override;
    void onQuit() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
