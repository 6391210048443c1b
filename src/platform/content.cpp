/*
 * Turns JSON documents into templates, assets and scene objects. Templates are kept as JSON and
 * built anew for each use, while assets are created and loaded once. Objects are built along one
 * path: beginBuild on the scene, buildObject for each entry and its children, then finish, which
 * fills in the object references queued on the way and calls endBuild. A Build carries the current
 * file, object and field so that errors can say where they arose; errors are logged and stored,
 * and loading goes on where it can. Templates must be loaded before a build or asset that names
 * them.
 */
#include "platform/content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace pa {

// The error text is the tail of a sentence: callers put the path in front, giving "content error:
// a.json cannot be read". The error pointer may be null.
std::optional<Json> readJsonFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        if (error) *error = "cannot be read";
        return std::nullopt;
    }
    // read whole into one buffer and parsed from there
    std::string text;
    const std::streamoff size = in.tellg();
    if (size >= 0) {
        text.resize(size_t(size));
        in.seekg(0);
        in.read(text.data(), std::streamsize(size));
    }
    if (size < 0 || !in) {
        if (error) *error = "cannot be read";
        return std::nullopt;
    }
    Json j = parseJson(text, false, true);
    if (j.is_discarded()) {
        if (error) *error = "is not valid JSON";
        return std::nullopt;
    }
    return j;
}

// Object ids visible from one place. Each template copy gets its own scope, whose parent is the
// scope of the entry that used it, so two copies can hold the same ids.
struct Scope {
    std::map<std::string, GameObject*> ids;
    std::shared_ptr<Scope> parent;
    // The nearest scope wins: with a "door" both in a template and in the scene, a reference
    // inside the template gets the template's own door.
    GameObject* find(const std::string& id) const {
        for (const Scope* s = this; s; s = s->parent.get()) {
            auto it = s->ids.find(id);
            if (it != s->ids.end()) return it->second;
        }
        return nullptr;
    }
};

struct ContentLoader::Build : RefResolver {
    ContentLoader* loader;
    std::string file;
    std::string objectName;
    std::shared_ptr<Scope> scope = std::make_shared<Scope>();
    // A reference waiting for its target, which may stand later in the document. It keeps the
    // file, object, field and scope it was written in, since the Build has moved on by the time
    // finish runs. The shared pointer keeps a template copy's ids alive until then.
    struct Fixup {
        std::string text, file, object, field;
        std::shared_ptr<Scope> scope;
        std::function<void(GameObject*, int)> set;
    };
    std::vector<Fixup> fixups;
    bool failed = false;
    int depth = 0;

    void fail(const std::string& field, const std::string& message) {
        std::string line = "content error: " + file;
        if (!objectName.empty()) line += ": object '" + objectName + "'";
        if (!field.empty()) line += ": field '" + field + "'";
        line += ": " + message;
        Log::error(line);
        loader->errors_.push_back(line);
        failed = true;
    }
    void error(const std::string& field, const std::string& message) override { fail(field, message); }
    void objectRef(const std::string& text, std::function<void(GameObject*, int)> set) override {
        fixups.push_back({text, file, objectName, currentField, scope, std::move(set)});
    }
    // Looked up at once, unlike objects, so the asset must already be registered. The leading @ is
    // optional.
    Asset* assetRef(const std::string& text) override {
        std::string id = !text.empty() && text[0] == '@' ? text.substr(1) : text;
        return loader->db_.find(id);
    }
    const Template* templateRef(const std::string& text) override {
        std::string id = !text.empty() && text[0] == '$' ? text.substr(1) : text;
        return loader->db_.findTemplate(id);
    }
};

bool ContentLoader::loadAssetsDir(const std::string& dir) {
    bool ok = true;
    // Templates go first because assets may name them and templateRef looks them up at once. A
    // missing folder is skipped without an error.
    for (const char* sub : {"templates", "assets"}) {
        fs::path p = fs::path(dir) / sub;
        std::error_code ec;
        if (!fs::is_directory(p, ec)) continue;
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(p, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // Directory order is unspecified; sorting settles which of two files with the same id is
        // loaded first and so keeps it.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            std::string err;
            auto doc = readJsonFile(f.string(), &err);
            if (!doc) {
                std::string line = "content error: " + f.string() + " " + err;
                Log::error(line);
                errors_.push_back(line);
                ok = false;
                continue;
            }
            bool good = std::string(sub) == "templates" ? loadTemplatesDocument(std::move(*doc), f.string())
                                                        : loadAssetsDocument(*doc, f.string());
            ok = ok && good;
        }
    }
    return ok;
}

// Copies the document because the other overload moves the template bodies out of it.
bool ContentLoader::loadTemplatesDocument(const Json& doc, const std::string& file) {
    return loadTemplatesDocument(Json(doc), file);
}

bool ContentLoader::loadTemplatesDocument(Json&& doc, const std::string& file) {
    if (!doc.is_object() || !doc.contains("templates") || !doc["templates"].is_array()) {
        Build b;
        b.loader = this;
        b.file = file;
        b.fail("", "expects an object with a \"templates\" array");
        return false;
    }
    bool ok = true;
    for (auto& t : doc["templates"]) {
        Build b;
        b.loader = this;
        b.file = file;
        if (!t.is_object() || !t.contains("id") || !t["id"].is_string() || t["id"].get<std::string>().empty()) {
            b.fail("id", "every template needs a text id");
            ok = false;
            continue;
        }
        const std::string id = t["id"].get<std::string>();
        if (const Template* earlier = db_.findTemplate(id)) {
            b.fail("id", "duplicate template id " + id + " in file " + file + " (also in " + earlier->file + ")");
            ok = false;
            continue;
        }
        db_.addTemplate({id, file, std::move(t)});
    }
    return ok;
}

bool ContentLoader::loadAssetsDocument(const Json& doc, const std::string& file) {
    Build b;
    b.loader = this;
    b.file = file;
    if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array()) {
        b.fail("", "expects an object with an \"assets\" array");
        return false;
    }
    // two passes, so assets may name each other in any order
    std::vector<std::pair<Asset*, const Json*>> made;
    for (auto& a : doc["assets"]) {
        b.objectName.clear();
        if (!a.is_object() || !a.contains("id") || !a["id"].is_string() || a["id"].get<std::string>().empty() ||
            !a.contains("type") || !a["type"].is_string()) {
            b.fail("", "every asset needs a text id and type");
            continue;
        }
        std::string id = a["id"], type = a["type"];
        if (const Asset* earlier = db_.find(id)) {
            // replacing it would leave references to the first one dangling
            b.fail("id", "duplicate asset id " + id + " in file " + file +
                             (earlier->file.empty() ? "" : " (also in " + earlier->file + ")"));
            continue;
        }
        b.objectName = id;
        const auto* t = types_.findAsset(type);
        if (!t) {
            b.fail("type", "unknown asset type " + type);
            continue;
        }
        auto asset = t->make();
        asset->type = type;
        asset->file = file;
        asset->services = &services_;
        Asset* p = db_.add(id, std::move(asset));
        made.push_back({p, &a});
    }
    for (auto& m : made) pendingAssets_.push_back(m.first);
    for (auto& [asset, j] : made) {
        b.objectName = asset->id;
        const auto* t = types_.findAsset(asset->type);
        if (!t->load(asset, *j, b)) b.failed = true;
        // saveKeys_ outlives this call, so a clash is found across documents too. If two assets
        // both use the key "coins", emplace leaves the first as owner and the second gets the
        // error, which names the first.
        if (auto key = asset->saveKey()) {
            if (key->key.empty()) {
                b.fail(key->field, "needs a save key");
            } else if (auto [it, fresh] = saveKeys_.emplace(key->key, std::pair(asset->id, file)); !fresh) {
                b.fail(key->field, "save key \"" + key->key + "\" is also used by asset " + it->second.first + " in " +
                                       it->second.second + ": one would overwrite the other's save");
            }
        }
    }
    return !b.failed;
}

void ContentLoader::enableAssets() {
    // The list is taken away first, so each asset is enabled once, and assets queued during an
    // onEnable would wait in the fresh list for the next call.
    auto list = std::move(pendingAssets_);
    pendingAssets_.clear();
    for (Asset* asset : list) asset->onEnable();
}

bool ContentLoader::loadScene(const std::string& path, Scene& scene) {
    std::string err;
    auto doc = readJsonFile(path, &err);
    if (!doc) {
        std::string line = "content error: " + path + " " + err;
        Log::error(line);
        errors_.push_back(line);
        return false;
    }
    return loadSceneDocument(*doc, path, scene);
}

// a scene document, whole or added to a built scene, is an object with an "objects" array
bool ContentLoader::hasObjects(const Json& doc, Build& b) {
    if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array()) return true;
    b.fail("", "expects an object with an \"objects\" array");
    return false;
}

bool ContentLoader::loadSceneDocument(const Json& doc, const std::string& file, Scene& scene) {
    Build b;
    b.loader = this;
    b.file = file;
    if (!hasObjects(doc, b)) return false;
    scene.beginBuild();
    std::vector<GameObject*> roots;
    for (auto& o : doc["objects"])
        if (GameObject* g = buildObject(o, scene, nullptr, b)) roots.push_back(g);
    return finish(b, scene, roots);
}

// Ids in the added document are checked for duplicates only among themselves. One that repeats an
// id already in the scene hides the older object from the new document's references.
bool ContentLoader::addToScene(const Json& doc, const std::string& file, Scene& scene) {
    Build b;
    b.loader = this;
    b.file = file;
    if (!hasObjects(doc, b)) return false;
    // Collected before building, so it holds only earlier objects. Objects about to be destroyed
    // are left out, and where ids repeat, emplace keeps the first.
    auto present = std::make_shared<Scope>();
    for (auto& o : scene.objects())
        if (!o->destroyPending() && !o->contentId.empty()) present->ids.emplace(o->contentId, o.get());
    b.scope->parent = present;
    scene.beginBuild();
    std::vector<GameObject*> roots;
    for (auto& o : doc["objects"])
        if (GameObject* g = buildObject(o, scene, nullptr, b)) roots.push_back(g);
    return finish(b, scene, roots);
}

// Runs once the objects exist and before endBuild, so references are set by the time the scene
// ends the build. endBuild is called even after errors, and the objects built so far stay in the
// scene; the result only tells whether anything failed.
bool ContentLoader::finish(Build& b, Scene& scene, const std::vector<GameObject*>& roots) {
    for (auto& f : b.fixups) {
        // Puts back where the reference was written, so errors from here name that place.
        b.file = f.file;
        b.objectName = f.object;
        std::string text = f.text;
        if (text.empty() || text[0] != '#') {
            b.fail(f.field, "a reference to an object is written \"#id\", not \"" + text + "\"");
            continue;
        }
        text = text.substr(1);
        int index = 0;
        // An optional suffix gives an index: "#lamp:2" yields lamp and 2, "#lamp" yields 0, and
        // "#lamp:x" yields -1, which is passed on to the setter.
        if (auto colon = text.rfind(':'); colon != std::string::npos) {
            try {
                index = std::stoi(text.substr(colon + 1));
            } catch (...) {
                index = -1;
            }
            text = text.substr(0, colon);
        }
        GameObject* obj = f.scope->find(text);
        if (!obj) {
            b.fail(f.field, "names a missing object #" + text);
            continue;
        }
        b.currentField = f.field;
        f.set(obj, index);
    }
    scene.endBuild(roots);
    return !b.failed;
}

// Builds one entry and everything below it. Null means the entry gave no object: it is not a JSON
// object, nests too deep or its template is missing or could not be built. Wrong fields only mark
// the build as failed, and the object is still returned.
GameObject* ContentLoader::buildObject(const Json& j, Scene& scene, GameObject* parent, Build& b) {
    if (!j.is_object()) {
        b.fail("", "an object entry must be a JSON object");
        return nullptr;
    }
    std::string savedName = b.objectName;
    // Every field is checked for its kind before use: a wrong one is a content error, never a throw.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end()) return std::nullopt;
        if (!it->is_string()) {
            b.fail(key, "must be text");
            return std::nullopt;
        }
        return it->get<std::string>();
    };
    const std::optional<std::string> nameField = text("name"), idField = text("id");
    // Templates naming themselves, or absurdly deep trees, must not exhaust the stack.
    constexpr int kMaxDepth = 64;
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& depth) : d(++depth) {}
        ~DepthGuard() { --d; }
    } guard(b.depth);
    // Each use of a template counts as a level as well, since the entry and the template's root
    // are separate calls: a top-level entry using a plain template reaches depth 2.
    if (b.depth > kMaxDepth) {
        b.objectName = idField.value_or(nameField.value_or("?"));
        b.fail("", "objects nest more than " + std::to_string(kMaxDepth) + " deep (does a template use itself?)");
        b.objectName = savedName;
        return nullptr;
    }
    GameObject* obj = nullptr;
    std::shared_ptr<Scope> outer = b.scope;
    bool fromTemplate = j.contains("template");
    if (fromTemplate) {
        const std::optional<std::string> templateName = text("template");
        const Template* t = templateName ? b.templateRef(*templateName) : nullptr;
        if (!t) {
            b.objectName = idField.value_or(nameField.value_or("?"));
            if (templateName) b.fail("template", "names a missing template");
            b.objectName = savedName;
            return nullptr;
        }
        // The copy gets its own scope, and errors inside it name the template's file. Both are put
        // back before the entry's components are read, so a "#id" in its overrides is looked up
        // outside the template.
        auto inner = std::make_shared<Scope>();
        inner->parent = outer;
        b.scope = inner;
        std::string fileSaved = b.file;
        b.file = t->file;
        obj = buildObject(t->root, scene, parent, b);
        b.file = fileSaved;
        b.scope = outer;
        if (!obj) return nullptr;
        // The root's id belongs to the template's scope; in the outer one the copy has only the id
        // its entry gives.
        obj->contentId.clear();
    } else {
        obj = scene.createObject(nameField.value_or(idField.value_or("Object")), parent);
    }
    if (nameField) obj->name = *nameField;
    b.objectName = obj->name;
    if (idField) {
        if (idField->empty()) {
            b.fail("id", "must not be empty");
        } else if (b.scope->ids.count(*idField)) {
            b.fail("id", "duplicate object id " + *idField + " in file " + b.file);
        } else {
            obj->contentId = *idField;
            b.scope->ids[obj->contentId] = obj;
        }
    }
    // An absent key leaves the value alone. Values start from what the object holds, so a template
    // copy keeps its template's position unless the entry sets one.
    auto readField = [&](const char* key, auto& value) {
        if (!j.contains(key)) return;
        b.currentField = key;
        if (!readJson(j[key], value, &b)) b.fail(key, "has the wrong kind of value");
        b.currentField.clear();
    };
    std::string tag = obj->tag;
    readField("tag", tag);
    obj->tag = tag;
    readField("layer", obj->layer);
    glm::vec3 p = obj->localPosition(), s = obj->localScale();
    glm::quat r = obj->localRotation();
    readField("position", p);
    readField("rotation", r);
    readField("scale", s);
    obj->setLocalPosition(p);
    obj->setLocalRotation(r);
    obj->setLocalScale(s);
    bool active = obj->activeSelf();
    readField("active", active);

    // With overrides set, an entry loads into the first component of exactly its type and adds one
    // only if there is none. Without it, each entry adds a component.
    auto addComponents = [&](const Json& list, bool overrides) {
        if (!list.is_array()) {
            b.fail(overrides ? "overrides" : "components", "must be an array");
            return;
        }
        for (auto& c : list) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                b.fail("components", "every component needs a text type");
                continue;
            }
            std::string type = c["type"];
            const auto* t = types_.findComponent(type);
            if (!t) {
                b.fail("type", "unknown component type " + type);
                continue;
            }
            Component* comp = nullptr;
            if (overrides) {
                // the first component of that type on the object, else a new one
                auto probe = t->make();
                // typeid needs an instance to tell the class; the probe itself is attached if no
                // match turns up.
                const std::type_info& want = typeid(*probe);
                for (auto& existing : obj->components())
                    if (typeid(*existing) == want) {
                        comp = existing.get();
                        break;
                    }
                if (!comp) comp = obj->attach(std::move(probe));
            } else {
                comp = obj->attach(t->make());
            }
            // A field name left from an earlier load must not label this component's errors.
            b.currentField.clear();
            if (!t->load(comp, c, b)) b.failed = true;
            if (c.contains("enabled")) {
                if (c["enabled"].is_boolean()) comp->setEnabled(c["enabled"].get<bool>());
                else b.fail("enabled", "must be true or false");
            }
        }
    };
    // On a template copy even "components" works as overrides: naming a type the copy already has
    // changes that component instead of adding a second.
    if (j.contains("components")) addComponents(j["components"], fromTemplate);
    if (j.contains("overrides")) addComponents(j["overrides"], true);
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            b.fail("children", "must be an array");
        } else {
            for (auto& ch : j["children"]) buildObject(ch, scene, obj, b);
        }
    }
    // Applied last, when components and children are in place.
    obj->setActive(active);
    b.objectName = savedName;
    return obj;
}

GameObject* ContentLoader::instantiate(const Template& t, Scene& scene, GameObject* parent) {
    return instantiateAt(t, scene, parent, nullptr, nullptr);
}

GameObject* ContentLoader::instantiate(const Template& t, Scene& scene, const glm::vec3& position,
                                       const glm::quat& rotation, GameObject* parent) {
    return instantiateAt(t, scene, parent, &position, &rotation);
}

// Placed before the creation hooks run, so they see where the copy stands.
GameObject* ContentLoader::instantiateAt(const Template& t, Scene& scene, GameObject* parent,
                                         const glm::vec3* position, const glm::quat* rotation) {
    // A fresh Build has an empty scope with no parent, so references in the template reach only
    // objects of this copy.
    Build b;
    b.loader = this;
    b.file = t.file;
    scene.beginBuild();
    GameObject* obj = buildObject(t.root, scene, parent, b);
    std::vector<GameObject*> roots;
    if (obj) {
        if (position) obj->setPosition(*position);
        if (rotation) obj->setRotation(*rotation);
        roots.push_back(obj);
    }
    // Called even if nothing was built, to close the build begun above. Its result is dropped; the
    // errors are in errors_ and the log.
    finish(b, scene, roots);
    return obj;
}

}  // namespace pa
