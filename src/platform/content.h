#pragma once
// Content: data assets and scenes authored as JSON under content/, with a registry of the
// component and asset types and their authored fields. A content error names the file,
// the object and the field.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fields.h"
#include "platform/scene.h"

namespace pa {

// A data asset: shared by many components, alive for the whole run.
class Asset {
public:
    virtual ~Asset() = default;
    std::string id;
    std::string type;
    std::string file;  // the content file it came from (empty when made in code)
    Services* services = nullptr;
    // The preferences key an asset saves under, and the field that names it: no two assets
    // may share one, or one would overwrite the other's save.
    struct SaveKey {
        const char* field;
        std::string key;
    };
    virtual std::optional<SaveKey> saveKey() const { return std::nullopt; }
    // Runs once every asset is loaded, before any scene object is created.
    virtual void onEnable() {}
    // Listener identity for channels: assets can listen too.
    const Life& life() const { return life_; }

private:
    Life life_ = std::make_shared<LifeToken>();
};

// An authored object tree from which copies are made.
struct Template {
    std::string id;
    std::string file;
    JsonValue root;
};

class TypeRegistry {
public:
    // Plain function pointers: a registration costs two small functions per type.
    using ComponentLoader = bool (*)(Component*, const Json&, RefResolver&);
    struct ComponentType {
        std::unique_ptr<Component> (*make)();
        ComponentLoader load;
    };
    struct AssetType {
        std::unique_ptr<Asset> (*make)();
        bool (*load)(Asset*, const Json&, RefResolver&);
    };

    template <class T>
    void component(const std::string& name) {
        components_[name] = {&makeOne<Component, T>, &loadOne<Component, T>};
    }
    template <class T>
    void asset(const std::string& name) {
        assets_[name] = {&makeOne<Asset, T>, &loadOne<Asset, T>};
    }
    const ComponentType* findComponent(const std::string& name) const {
        auto it = components_.find(name);
        return it == components_.end() ? nullptr : &it->second;
    }
    const AssetType* findAsset(const std::string& name) const {
        auto it = assets_.find(name);
        return it == assets_.end() ? nullptr : &it->second;
    }

private:
    template <class Base, class T>
    static std::unique_ptr<Base> makeOne() {
        return std::make_unique<T>();
    }
    template <class Base, class T>
    static bool loadOne(Base* b, const Json& j, RefResolver& r) {
        if constexpr (HasFields<T>) {
            return readJson(j, fieldRef(*static_cast<T*>(b)), &r);
        } else {
            return true;
        }
    }

    std::map<std::string, ComponentType> components_;
    std::map<std::string, AssetType> assets_;
};

class AssetDb {
public:
    Asset* find(const std::string& id) const {
        auto it = assets_.find(id);
        return it == assets_.end() ? nullptr : it->second.get();
    }
    template <class T>
    T* get(const std::string& id) const {
        return dynamic_cast<T*>(find(id));
    }
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        for (auto& [k, a] : assets_)
            if (auto* t = dynamic_cast<T*>(a.get())) out.push_back(t);
        return out;
    }
    const Template* findTemplate(const std::string& id) const {
        auto it = templates_.find(id);
        return it == templates_.end() ? nullptr : &it->second;
    }
    // Adds an asset made in code (tests, defaults); replaces one with the same id.
    template <class T>
    T* add(const std::string& id, std::unique_ptr<T> a) {
        T* p = a.get();
        a->id = id;
        assets_[id] = std::move(a);
        return p;
    }
    void addTemplate(Template t) { templates_[t.id] = std::move(t); }
    void clear() {
        assets_.clear();
        templates_.clear();
    }

private:
    std::map<std::string, std::unique_ptr<Asset>> assets_;
    std::map<std::string, Template> templates_;
};

class ContentLoader {
public:
    ContentLoader(const TypeRegistry& types, AssetDb& db, Services& services)
        : types_(types), db_(db), services_(services) {}

    // Every content/assets/*.json and content/templates/*.json (sorted by name); then every
    // asset's onEnable. False (with log lines) on any content error.
    bool loadAssetsDir(const std::string& dir);
    bool loadAssetsDocument(const Json& doc, const std::string& file);
    bool loadTemplatesDocument(const Json& doc, const std::string& file);
    bool loadTemplatesDocument(Json&& doc, const std::string& file);  // takes the templates over
    void enableAssets();

    // Builds a scene's objects from a document { "objects": [...] }.
    bool loadScene(const std::string& path, Scene& scene);
    bool loadSceneDocument(const Json& doc, const std::string& file, Scene& scene);
    // Adds a document's objects to a scene already built; their references may also name the
    // scene's own objects by id (those of the document come first).
    bool addToScene(const Json& doc, const std::string& file, Scene& scene);

    // A copy of a template, its creation hooks run (unless inactive).
    GameObject* instantiate(const Template& t, Scene& scene, GameObject* parent = nullptr);
    GameObject* instantiate(const Template& t, Scene& scene, const glm::vec3& position, const glm::quat& rotation,
                            GameObject* parent = nullptr);

    const std::vector<std::string>& errors() const { return errors_; }

private:
    struct Build;
    GameObject* buildObject(const Json& j, Scene& scene, GameObject* parent, Build& b);
    bool finish(Build& b, Scene& scene, const std::vector<GameObject*>& roots);
    static bool hasObjects(const Json& doc, Build& b);
    GameObject* instantiateAt(const Template& t, Scene& scene, GameObject* parent, const glm::vec3* position,
                              const glm::quat* rotation);

    const TypeRegistry& types_;
    AssetDb& db_;
    Services& services_;
    std::vector<std::string> errors_;
    std::vector<Asset*> pendingAssets_;
    std::map<std::string, std::pair<std::string, std::string>> saveKeys_;  // key -> asset id, file
};

std::optional<Json> readJsonFile(const std::string& path, std::string* error);

// Assets made in code (tests, defaults) join the run as loaded ones do: their services are
// set, then each is enabled, in the order given. Wire references between them first.
inline void enableAssets(Services& services, std::initializer_list<Asset*> assets) {
    for (Asset* a : assets) {
        a->services = &services;
        a->onEnable();
    }
}

}  // namespace pa
