#pragma once
// Scenes by build index and name, loaded in the background with held activation.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/content.h"
#include "engine/core/event.h"

namespace engine {

class App;
class GameObject;

struct Scene {
    int handle = 0;
    int buildIndex = -1;
    std::string name;
    bool isLoaded = false;
};

// A scene load. Its progress stops at 0.9 until allowSceneActivation is true; the scene is
// then built at the start of the next frame and the load is done.
class SceneLoadOperation : public AsyncOperation {
  public:
    bool allowSceneActivation = true;
    bool isDone() const override { return done_; }
    float progress() const override { return progress_; }
    // Why the load failed ("" when it did not).
    const std::string& error() const { return error_; }
    int buildIndex() const { return buildIndex_; }
    const std::string& sceneName() const { return name_; }

  private:
    friend class SceneManager;
    struct Parsed {
        Json doc;
        std::string error;
    };
    std::future<Parsed> parsing_;
    std::optional<Parsed> parsed_;
    std::string name_, file_, error_;
    int buildIndex_ = -1;
    float progress_ = 0;
    bool done_ = false;
};

class SceneManager {
  public:
    static constexpr int kPersistentHandle = 1;  // objects kept across loads

    explicit SceneManager(App& app);

    const Scene& GetActiveScene() const { return active_; }
    int sceneCountInBuildSettings() const;
    std::string SceneNameByBuildIndex(int index) const;
    int BuildIndexByName(std::string_view name) const;
    std::vector<GameObject*> GetRootGameObjects() const;  // of the active scene
    std::vector<GameObject*> GetPersistentRoots() const;

    // Starts a background load; refused (done at once with an error) for an unknown scene.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
    // The same, activated as soon as it is read.
    std::shared_ptr<SceneLoadOperation> LoadScene(int buildIndex) { return LoadSceneAsync(buildIndex); }
    std::shared_ptr<SceneLoadOperation> LoadScene(std::string_view name) { return LoadSceneAsync(name); }
    // Code run while a scene is built, after its content objects (for scenes made in code).
    void SetBuilder(std::string sceneName, std::function<void(const Scene&)> builder);

    // Raised once a new scene's objects are created and enabled, before their first frame.
    Event<const Scene&> sceneLoaded;

    // True while a load is still reading its file (before it reaches 0.9).
    bool isReading() const;

    // Called by the App at the start of each frame: advances loads and activates finished ones.
    void Update();

  private:
    std::shared_ptr<SceneLoadOperation> Begin(std::string name, int index);
    void Activate(SceneLoadOperation& op);
    App& app_;
    Scene active_;
    int nextHandle_ = 2;
    std::vector<std::shared_ptr<SceneLoadOperation>> loads_;
    std::map<std::string, std::function<void(const Scene&)>, std::less<>> builders_;
};

}  // namespace engine
