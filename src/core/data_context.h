#pragma once
// Data contexts: a keyed table bound to one preferences key, and the component that loads
// it on creation and saves it on pause and on destruction.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/tables.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/services.h"

namespace pa {

// The records in transit between a table and the store.
template <class TItem>
class ContextDataSaver {
public:
    virtual ~ContextDataSaver() = default;
    std::vector<TItem> items;
    virtual void Save() = 0;
    // False when the stored text could not be read; items are then empty.
    virtual bool load() = 0;

    template <class Vis>
    void fields(Vis& v) {
        v("items", items);
    }
};

// Keeps the records as JSON text in the preferences store under one key.
template <class TItem>
class PlayerPrefsSaver : public ContextDataSaver<TItem> {
public:
    PlayerPrefsSaver(std::string key, PrefsStore* prefs) : playerPrefsKey(std::move(key)), prefs_(prefs) {}

    std::string playerPrefsKey;

    void Save() override {
        if (!prefs_) {
            Log::error("No preferences store: cannot save " + playerPrefsKey);
            return;
        }
        prefs_->setString(playerPrefsKey, toJsonText(Saved{this->items}));
    }

    bool load() override {
        this->items.clear();
        if (!prefs_) {
            Log::error("No preferences store: cannot load " + playerPrefsKey);
            return false;
        }
        // Another kind of value, or an oversized text, is kept aside and reads as absent.
        const std::string text = readSavedText(*prefs_, playerPrefsKey).value_or("{}");
        Saved saved;
        std::string why;
        if (!fromJsonText(text, saved, &why)) {
            // Keep the player's text where the next save cannot reach it.
            keepUnreadable(*prefs_, playerPrefsKey, why);
            return false;
        }
        if (saved.items.size() > kMaxSavedRecords) {
            keepUnreadable(*prefs_, playerPrefsKey,
                           std::to_string(saved.items.size()) + " records, more than the " +
                               std::to_string(kMaxSavedRecords) + " a save may have");
            return false;
        }
        this->items = std::move(saved.items);
        return true;
    }

    PrefsStore* prefs() const { return prefs_; }

private:
    struct Saved {
        std::vector<TItem> items;
        template <class Vis>
        void fields(Vis& v) {
            v("items", items);
        }
    };
    PrefsStore* prefs_;
};

// A keyed table bound to one preferences key.
template <class K, class V, class TItem>
class DataContext : public Asset {
public:
    std::string playerPrefsKey;
    DictionaryObject<K, V, TItem>* data = nullptr;

    template <class Vis>
    void fields(Vis& v) {
        v("playerPrefsKey", playerPrefsKey, kRequired);
        v("data", data);
    }
    std::optional<SaveKey> saveKey() const override { return SaveKey{"playerPrefsKey", playerPrefsKey}; }

    void onEnable() override { makeSaver(); }

    virtual void Save() {
        if (!ready("save")) return;
        std::vector<TItem> items;
        for (const K& key : data->Keys()) {
            TItem item{};
            item.SetKey(key);
            item.SetValue((*data)[key]);
            items.push_back(std::move(item));
        }
        _dataSaver->items = std::move(items);
        if (services && services->prefs) {
            PrefsBatch batch(*services->prefs);
            _dataSaver->Save();
        } else {
            _dataSaver->Save();
        }
    }

    virtual void Load() {
        if (!ready("load")) return;
        if (!_dataSaver->load()) return;  // the table keeps what it has
        OnLoaded(_dataSaver->items);
        data->GetDataFromContext(_dataSaver->items);
    }

    ContextDataSaver<TItem>* saver() const { return _dataSaver.get(); }
    void setSaver(std::unique_ptr<ContextDataSaver<TItem>> s) { _dataSaver = std::move(s); }

protected:
    // Checks saved records before they reach the table.
    virtual void OnLoaded(std::vector<TItem>& items) {}
    virtual void makeSaver() {
        _dataSaver = std::make_unique<PlayerPrefsSaver<TItem>>(playerPrefsKey, services ? services->prefs : nullptr);
    }
    bool ready(const char* what) {
        if (!data) {
            Log::error("Data context " + id + " has no table to " + what);
            return false;
        }
        if (!_dataSaver) makeSaver();
        return _dataSaver != nullptr;
    }

    std::unique_ptr<ContextDataSaver<TItem>> _dataSaver;
};

// Loads its data context on creation; saves it when paused and when destroyed.
template <class K, class V, class TItem>
class DataController : public Component {
public:
    DataContext<K, V, TItem>* data = nullptr;

    template <class Vis>
    void fields(Vis& v) {
        v("data", data);
    }

protected:
    void onCreate() override {
        if (data) data->Load();
        else Log::error(std::string("Data controller on ") + object().name + " has no data context");
    }
    void onSave() override {
        if (data) data->Save();
    }
    void onDestroy() override {
        if (data) data->Save();
    }
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
