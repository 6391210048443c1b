/*
 * Owns the persistent scene and one replaceable active scene, and drives both with a frame tick.
 * Scenes and objects are built through the loader, which shares the type registry, the asset
 * database and the services with the engine. loadAssets must come before anything that looks up a
 * template. A scene load can run at once or be counted down by tick, which ends by calling the
 * same loadScene.
 */
#include "platform/engine.h"

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/debris.h"
#include "platform/log.h"
#include "platform/variables.h"

namespace pa {

Engine::Engine(std::string contentDir)
    : contentDir_(std::move(contentDir)), loader_(types_, assets_, services_) {
    // The services get their pointers before the persistent scene is built on them.
    services_.assets = &assets_;
    services_.engine = this;
    persistent_ = std::make_unique<Scene>(services_, "Persistent");
    registerVariableTypes(types_);
    types_.component<Collider>("Collider");
    types_.component<RigidBody>("RigidBody");
}

Engine::~Engine() {
    // The active scene goes first, while the persistent one still exists.
    active_.reset();
    persistent_.reset();
}

bool Engine::loadAssets() {
    bool ok = loader_.loadAssetsDir(contentDir_);
    loader_.enableAssets();
    return ok;
}

bool Engine::sceneExists(const std::string& name) const {
    std::error_code ec;
    // The error_code overload makes a file system error read as "no such scene" instead of
    // throwing.
    return std::filesystem::is_regular_file(std::filesystem::path(contentDir_) / "scenes" / (name + ".json"), ec);
}

bool Engine::loadScene(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        Log::error("scene load refused: bad scene name '" + name + "'");
        return false;
    }
    if (!sceneExists(name)) {
        Log::error("scene load failed: no scene named '" + name + "'");
        return false;
    }
    std::string err;
    auto path = (std::filesystem::path(contentDir_) / "scenes" / (name + ".json")).string();
    auto doc = readJsonFile(path, &err);
    if (!doc) {
        Log::error("scene load failed: " + path + " " + err);
        return false;
    }
    // The old scene is given up only now, once the new document has been found and parsed.
    if (active_) active_->unloadAll();
    active_ = std::make_unique<Scene>(services_, name);
    if (!loader_.loadSceneDocument(*doc, path, *active_)) {
        Log::error("scene '" + name + "' loaded with content errors");
        return false;
    }
    return true;
}

std::shared_ptr<Engine::AsyncLoad> Engine::loadSceneAsync(const std::string& name, int frames) {
    pending_ = std::make_shared<AsyncLoad>();
    pending_->name = name;
    pendingFrames_ = 0;
    pendingTotal_ = std::max(1, frames);
    if (!sceneExists(name)) {
        Log::error("scene load failed: no scene named '" + name + "'");
        pending_->failed = true;
        auto p = pending_;
        pending_.reset();
        return p;
    }
    return pending_;
}

void Engine::tick(float dt) {
    services_.clock.advance(dt);
    if (services_.audio) services_.audio->advance(services_.clock.unscaledDt());
    persistent_->tick();
    if (active_) active_->tick();
    if (pending_) {
        // With 8 frames, progress goes 0.1125, 0.225 and so on up to 0.9; only a finished load
        // sets 1.
        ++pendingFrames_;
        pending_->progress = std::min(0.9f, 0.9f * float(pendingFrames_) / float(pendingTotal_));
        if (pendingFrames_ >= pendingTotal_) {
            auto p = pending_;
            // Cleared before loading, so a load requested while this one runs is kept as the next
            // pending one. It runs after both scenes have ticked, never in the middle of a tick.
            pending_.reset();
            bool ok = loadScene(p->name);
            p->failed = !ok;
            p->progress = ok ? 1.0f : p->progress;
            // A failed load leaves done false, so a waiting caller must watch failed too.
            p->done = ok;
        }
    }
    if (afterFrame) afterFrame();
}

void Engine::save() {
    persistent_->save();
    if (active_) active_->save();
}

void Engine::pause(bool paused) {
    persistent_->pause(paused);
    if (active_) active_->pause(paused);
}

void Engine::quit() {
    if (quitDone_) return;
    // Set first, so a quit hook that calls quit again returns at once. Both scenes are notified
    // before either loses its objects.
    quitDone_ = true;
    persistent_->quit();
    if (active_) active_->quit();
    if (active_) active_->unloadAll();
    persistent_->unloadAll();
}

GameObject* Engine::instantiate(const std::string& templateId, Scene* scene, GameObject* parent) {
    const Template* t = assets_.findTemplate(templateId);
    if (!t) {
        Log::error("instantiate: no template '" + templateId + "'");
        return nullptr;
    }
    Scene* s = scene ? scene : (active_ ? active_.get() : persistent_.get());
    return loader_.instantiate(*t, *s, parent);
}

GameObject* Engine::instantiate(const Template* t, const glm::vec3& pos, const glm::quat& rot, GameObject* parent) {
    if (!t) return nullptr;
    // A parent decides the scene, so a child never lands in a different scene from its parent.
    Scene* s = parent ? &parent->scene() : (active_ ? active_.get() : persistent_.get());
    return loader_.instantiate(*t, *s, pos, rot, parent);
}

}  // namespace pa

namespace pa {

double Services::wallTime() const {
    if (wallClock) return wallClock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace pa
