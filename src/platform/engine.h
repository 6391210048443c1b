#pragma once
// The engine: services, content, the persistent scene (single instances that survive scene
// loads) and the active scene, ticked frame by frame.
#include <functional>
#include <memory>
#include <string>

#include "platform/content.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace pa {

class Engine {
public:
    explicit Engine(std::string contentDir);
    ~Engine();

    Services& services() { return services_; }
    TypeRegistry& types() { return types_; }
    AssetDb& assets() { return assets_; }
    ContentLoader& loader() { return loader_; }
    Scene& persistent() { return *persistent_; }
    Scene* activeScene() { return active_.get(); }
    const std::string& contentDir() const { return contentDir_; }

    // Loads content/assets and content/templates, then enables every asset.
    bool loadAssets();
    // Replaces the active scene with content/scenes/<name>.json. False (and the old scene
    // kept) when it is missing or broken.
    bool loadScene(const std::string& name);
    bool sceneExists(const std::string& name) const;

    // Loading over several frames, with a fraction complete, for the loading screen.
    struct AsyncLoad {
        std::string name;
        float progress = 0;
        bool done = false;
        bool failed = false;
    };
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name, int frames = 8);

    void tick(float dt);
    void save();  // save notifications in every scene, without a pause
    void pause(bool paused);
    void quit();  // quit notifications, then every object is destroyed (its destroy hooks run)
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    GameObject* instantiate(const std::string& templateId, Scene* scene = nullptr, GameObject* parent = nullptr);
    GameObject* instantiate(const Template* t, const glm::vec3& pos, const glm::quat& rot, GameObject* parent = nullptr);

    // Runs after each frame (the desktop renders here; tests observe).
    std::function<void()> afterFrame;

private:
    std::string contentDir_;
    Services services_;
    TypeRegistry types_;
    AssetDb assets_;
    ContentLoader loader_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::shared_ptr<AsyncLoad> pending_;
    int pendingFrames_ = 0, pendingTotal_ = 0;
    bool quitRequested_ = false;
    bool quitDone_ = false;
};

}  // namespace pa
