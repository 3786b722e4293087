#include "engine/core/scene_manager.h"

#include <fstream>
#include <sstream>

#include "engine/core/app.h"

namespace engine {

// Handle 1 is reserved for persistent objects and numbering starts at 2, so this unnamed first
// scene gets 2 and counts as loaded without any load.
SceneManager::SceneManager(App& app) : app_(app) {
    active_.handle = nextHandle_++;
    active_.isLoaded = true;
}

int SceneManager::sceneCountInBuildSettings() const {
    return static_cast<int>(app_.content().sceneNames().size());
}

std::string SceneManager::SceneNameByBuildIndex(int index) const {
    auto& names = app_.content().sceneNames();
    return (index >= 0 && index < static_cast<int>(names.size())) ? names[static_cast<std::size_t>(index)]
                                                                  : "";
}

int SceneManager::BuildIndexByName(std::string_view name) const {
    auto& names = app_.content().sceneNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

std::vector<GameObject*> SceneManager::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto* o : app_.AllObjects())
        if (!o->transform().parent() && o->scene() == active_.handle) out.push_back(o);
    return out;
}

std::vector<GameObject*> SceneManager::GetPersistentRoots() const {
    std::vector<GameObject*> out;
    for (auto* o : app_.AllObjects())
        if (!o->transform().parent() && o->scene() == kPersistentHandle) out.push_back(o);
    return out;
}

void SceneManager::SetBuilder(std::string sceneName, std::function<void(const Scene&)> builder) {
    builders_[std::move(sceneName)] = std::move(builder);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    std::string name = SceneNameByBuildIndex(buildIndex);
    if (name.empty()) {
        // A refused request still returns an operation, already done and carrying its error, so
        // callers can wait on it like any other. It never enters the queue.
        auto op = std::make_shared<SceneLoadOperation>();
        op->buildIndex_ = buildIndex;
        op->error_ = "no scene has the build index " + std::to_string(buildIndex);
        op->done_ = true;
        app_.log().Error(op->error_);
        return op;
    }
    return Begin(name, buildIndex);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    int index = BuildIndexByName(name);
    // A name missing from the content list is still valid if a builder is registered for it; its
    // build index is then -1.
    if (index < 0 && !builders_.count(name)) {
        auto op = std::make_shared<SceneLoadOperation>();
        op->name_ = std::string(name);
        op->error_ = "no scene is named \"" + std::string(name) + "\"";
        op->done_ = true;
        app_.log().Error(op->error_);
        return op;
    }
    return Begin(std::string(name), index);
}

std::shared_ptr<SceneLoadOperation> SceneManager::Begin(std::string name, int index) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->name_ = name;
    op->buildIndex_ = index;
    op->file_ = app_.content().ScenePath(name);
    bool fromCodeOnly = index < 0 || (builders_.count(name) && !std::ifstream(op->file_).good());
    std::string file = op->file_;
    // The file is read and parsed away from the main thread; objects are made on it later.
    op->parsing_ = std::async(std::launch::async, [file, fromCodeOnly]() {
        SceneLoadOperation::Parsed p;
        if (fromCodeOnly) {
            p.doc = Json{{"objects", Json::array()}};
            return p;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            p.error = file + ": cannot be read";
            return p;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        p.doc = Json::parse(ss.str(), nullptr, false);
        if (p.doc.is_discarded())
            p.error = file + ": not valid JSON";
        else if (!p.doc.is_object() || !p.doc.contains("objects"))
            p.error = file + ": expected {\"objects\": [...]}";
        return p;
    });
    loads_.push_back(op);
    return op;
}

bool SceneManager::isReading() const {
    for (auto& op : loads_)
        if (!op->parsed_ && !op->done_ && op->parsing_.valid() &&
            op->parsing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return true;
    return false;
}

void SceneManager::Update() {
    // One activation per frame, in the order the loads were asked for.
    for (std::size_t i = 0; i < loads_.size(); ++i) {
        // The copied pointer keeps the operation alive and reachable even if code run during
        // activation starts another load and the queue's storage moves.
        auto op = loads_[i];
        if (!op->parsed_ && op->parsing_.valid() &&
            op->parsing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            // get() can be called only once and leaves the future invalid, so the result is kept
            // in parsed_ and this branch is not entered again.
            op->parsed_ = op->parsing_.get();
            if (!op->parsed_->error.empty()) {
                op->error_ = op->parsed_->error;
                op->done_ = true;
                app_.log().Error(op->error_);
                continue;
            }
            op->progress_ = 0.9f;
        }
        // Only the front load may activate, so one held by allowSceneActivation also holds back
        // those behind it, though their parse results are still collected.
        if (i == 0 && op->parsed_ && op->allowSceneActivation && !op->done_) {
            Activate(*op);
            break;
        }
    }
    std::erase_if(loads_, [](const std::shared_ptr<SceneLoadOperation>& op) { return op->done_; });
}

void SceneManager::Activate(SceneLoadOperation& op) {
    std::vector<GameObject*> roots;
    try {
        // Building comes before anything is destroyed, so a content error leaves the current scene
        // active.
        roots = app_.content().BuildObjects(op.parsed_->doc["objects"], op.file_, "objects");
    } catch (const ContentError& e) {
        op.error_ = e.what();
        op.done_ = true;
        app_.log().Error(op.error_);
        return;
    }
    // The old scene goes first: its objects are destroyed now, the persistent ones stay.
    for (auto* o : GetRootGameObjects()) {
        // The new roots already exist but get their handle only below, so they are told apart by
        // pointer.
        if (std::find(roots.begin(), roots.end(), o) != roots.end()) continue;
        app_.DestroyNow(o);
    }
    // Each activation takes a fresh handle, so reloading the same scene still gives a different
    // one.
    active_ = Scene{nextHandle_++, op.buildIndex_, op.name_, true};
    // All roots get the new handle before the first is released. Releasing one may destroy
    // another, hence the check in the next loop.
    for (auto* r : roots) r->scene_ = active_.handle;
    for (auto* r : roots)
        if (!r->IsDestroyed()) app_.Release(r);
    if (auto it = builders_.find(op.name_); it != builders_.end()) it->second(active_);
    op.progress_ = 1.f;
    // Marked done before the event, so handlers of sceneLoaded see a finished load.
    op.done_ = true;
    sceneLoaded.Raise(active_);
}

}  // namespace engine
