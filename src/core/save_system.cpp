/*
 * Saveable objects are tracked in a registry that turns each one into a text in the preferences
 * store. A Saveable finds the registry in onCreate and then runs Load, whose Register call adds an
 * entry and returns the stored text. SaveManager triggers SaveableObject::Save, which asks live
 * objects for fresh text and reuses the last known text of those that are gone. On destruction an
 * entry is either removed or frozen by Capture.
 */
#include "core/save_system.h"

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/services.h"

namespace pa {

namespace {
// "Wheat Field (FarmAreaSaver)", for the log.
std::string describe(ISaveable* obj) {
    if (auto* c = dynamic_cast<Component*>(obj)) {
        std::string path = c->object().name;
        for (GameObject* p = c->object().parent(); p; p = p->parent()) path = p->name + "/" + path;
        return path + " (" + c->typeName() + ")";
    }
    return obj ? obj->SaveId() : std::string("nothing");
}

SaveableObject* findRegistry(Services& s) {
    return s.assets ? s.assets->get<SaveableObject>("SaveableObject") : nullptr;
}
}  // namespace

std::optional<std::string> SaveableObject::RegisterObject(ISaveable* obj) {
    if (!obj) return std::nullopt;
    Entry e;
    e.obj = obj;
    // The life handle lets alive() notice a destroyed object without touching obj. An ISaveable
    // that is neither component nor asset stays untracked and counts as live, so it must be
    // unregistered before it dies.
    if (auto* c = dynamic_cast<Component*>(obj)) {
        e.life = c->life();
        e.tracked = true;
    } else if (auto* a = dynamic_cast<Asset*>(obj)) {
        e.life = a->life();
        e.tracked = true;
    }
    e.saveId = obj->SaveId();
    // A clash is logged but both entries stay; Save writes in list order, so the later
    // registration's text remains.
    for (const Entry& other : _objects)
        if (other.alive() && other.saveId == e.saveId && other.obj != obj)
            Log::error("Save id \"" + e.saveId + "\" is used by both " + describe(other.obj) + " and " + describe(obj) +
                       "; one of them will overwrite the other's progress");
    _objects.push_back(std::move(e));
    PrefsStore* prefs = services ? services->prefs : nullptr;
    const std::string key = _objects.back().saveId;
    if (!prefs) return std::nullopt;
    return readSavedText(*prefs, key);  // another kind of value is kept aside and reads as absent
}

void SaveableObject::UnregisterObject(ISaveable* obj) {
    // The alive() test matters because a dead entry may hold an address that a new object now
    // occupies.
    for (auto it = _objects.begin(); it != _objects.end(); ++it)
        if (it->obj == obj && it->alive()) {
            _objects.erase(it);
            return;
        }
}

void SaveableObject::Capture(ISaveable* obj) {
    // There is no early exit, so an object registered twice is frozen in both entries. The id is
    // taken along with the text because it may come from the object's name, which goes away with
    // it.
    for (auto& e : _objects)
        if (e.obj == obj && e.alive()) {
            e.saveId = obj->SaveId();
            e.lastText = obj->Save();
            e.hasText = true;
            e.obj = nullptr;  // never reached again: the object is on its way out
            e.tracked = false;
        }
}

void SaveableObject::Save() {
    PrefsStore* prefs = services ? services->prefs : nullptr;
    if (!prefs) {
        Log::error("No preferences store: saveable objects were not saved");
        return;
    }
    PrefsBatch batch(*prefs);
    for (auto& e : _objects) {
        if (e.alive()) {
            e.saveId = e.obj->SaveId();
            e.lastText = e.obj->Save();
            e.hasText = true;
        } else if (!e.hasText) {
            continue;  // gone before it was ever saved: nothing known to write
        }
        if (e.saveId.empty()) {
            Log::warn("A saveable object has no save id; skipped");
            continue;
        }
        prefs->setString(e.saveId, e.lastText);
    }
}

void SaveableObject::HandOver(ISaveable* obj) {
    for (auto it = _objects.begin(); it != _objects.end(); ++it)
        if (it->obj == obj && it->alive()) {
            // The text is stored before the entry goes, so a replacement registering next reads it
            // back. Without a store or an id, nothing is written but the entry is still dropped.
            const std::string id = obj->SaveId();
            if (PrefsStore* prefs = services ? services->prefs : nullptr; prefs && !id.empty())
                prefs->setString(id, obj->Save());
            _objects.erase(it);
            return;
        }
}

std::string Saveable::SaveId() const { return _saveId.empty() ? object().name : _saveId; }

void Saveable::KeepUnreadable(const std::string& why) {
    if (PrefsStore* prefs = services().prefs) keepUnreadable(*prefs, SaveId(), why);
}

std::optional<std::string> Saveable::Register() {
    if (!_saveableObject) return std::nullopt;
    return _saveableObject->RegisterObject(this);
}

void Saveable::onCreate() {
    // The lookup has to precede Load(), since Register() returns nothing without a registry. A
    // registry set on the component takes precedence over the shared asset.
    if (!_saveableObject) _saveableObject = findRegistry(services());
    if (_saveableObject) Load();
    else Log::error("No SaveableObject registry: " + SaveId() + " is neither loaded nor saved");
}

void Saveable::onDestroy() {
    if (_saveableObject) {
        if (StaysRegisteredAfterDestroy()) _saveableObject->Capture(this);
        else _saveableObject->UnregisterObject(this);
    }
    // Runs after the state is captured, so a subclass's cleanup cannot alter what gets saved.
    OnDestroyed();
}

void SaveManager::onCreate() {
    if (!_saveableObject) _saveableObject = findRegistry(services());
    if (!_saveableObject) Log::error("Save manager has no SaveableObject registry");
}

void SaveManager::onSave() {
    if (_saveableObject) _saveableObject->Save();
}

void SaveManager::onQuit() {
    if (_saveableObject) _saveableObject->Save();
}

}  // namespace pa
