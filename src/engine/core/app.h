#pragma once
// The App context: one game client's objects, scenes, clock, routines, preference store, log,
// settings, random source and services. Several Apps can run side by side in one process; each
// keeps its own instances, events and scenes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/content.h"
#include "engine/core/device.h"
#include "engine/core/event_log.h"
#include "engine/core/game_object.h"
#include "engine/core/instances.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/settings.h"
#include "engine/core/system.h"
#include "engine/core/time.h"

namespace engine {

struct AppOptions {
    std::string contentDir;                // "" = no content folder
    std::string dataDir;                   // "" = no preference file (kept in memory)
    std::shared_ptr<Clock> clock;          // nullptr = the system clock
    std::shared_ptr<WallClock> wallClock;  // the date and time of day; nullptr = the system's
    std::uint64_t seed = 0x5eed;
    std::string name = "app";  // shown in log lines when several Apps share a process
};

class App {
  public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;

    // The App whose frame is running now (or the one made current by AppScope).
    static App* Current();

    // Runs one frame at the clock's current time.
    void Step();
    // With a ManualClock: advances it by dt and steps, `frames` times.
    void StepFrames(int frames, double dt = 1.0 / 60);
    // Runs frames until Quit() or `maxFrames` (negative: no limit), pacing to targetFrameRate.
    void Run(long maxFrames = -1);
    void Quit();
    // Window minimised or focus lost (true), and back (false): raises the pause event and saves
    // the preference store on pause.
    void SetPaused(bool paused);

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Clock& clock() { return *clock_; }
    std::shared_ptr<const Clock> sharedClock() const { return clock_; }
    // Everything that reads the date or the time of day asks this clock.
    const WallClock& wallClock() const { return *wallClock_; }
    void SetWallClock(std::shared_ptr<WallClock> c) { wallClock_ = std::move(c); }
    SceneManager& scenes() { return *scenes_; }
    Content& content() { return *content_; }
    Log& log() { return log_; }
    EventLog& events() { return *events_; }
    Random& random() { return random_; }
    PreferenceStore& prefs() { return prefs_; }
    Settings& settings() { return settings_; }
    Device& device() { return *device_; }
    void SetDevice(std::unique_ptr<Device> d) { device_ = std::move(d); }
    Lifecycle& lifecycle() { return lifecycle_; }
    Instances& instances() { return instances_; }
    Services& services() { return services_; }
    template <class T>
    T* Service() const {
        return services_.Get<T>();
    }
    template <class T>
    T* SetService(std::unique_ptr<T> s) {
        return services_.Set<T>(std::move(s));
    }
    const AppOptions& options() const { return options_; }

    System* AddSystem(std::unique_ptr<System> s);
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // A new active object: a root of the active scene, or a child of parent.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Clones an object (a live one or a template) with its children and components.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    // Marks for destruction at the end of this frame (children included).
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Keeps a root object (and its children) alive across scene loads.
    void DontDestroyOnLoad(GameObject* object);
    // For long-lived single objects: the first caller of a kind keeps its object across scene
    // loads and gets true; a later newcomer of the same kind destroys its own object and gets
    // false.
    template <class T>
    bool ClaimPersistentInstance(T* self) {
        T* current = instances_.Get<T>();
        if (current && current != self && !current->IsDestroyed() && !current->gameObject().IsDestroyed()) {
            Destroy(&self->gameObject());
            return false;
        }
        instances_.Set<T>(self);
        DontDestroyOnLoad(&self->transform().root()->gameObject());
        return true;
    }

    // Every live object (including inactive ones; excluding templates).
    std::vector<GameObject*> AllObjects() const;
    GameObject* FindObject(std::string_view name) const;  // active objects only
    template <class T>
    T* FindObjectOfType() const {
        for (auto& o : objects_)
            if (!o->prefab_ && !o->destroyed_ && o->activeInHierarchy_)
                if (auto* c = o->GetComponent<T>()) return c;
        return nullptr;
    }

    // True while end-of-frame routines run.
    bool inEndOfFrame() const { return inEndOfFrame_; }

    // Number of components that get Update calls this frame (for diagnostics and benchmarks).
    std::size_t liveComponentCount() const;

  private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;
    friend class Content;
    friend struct RoutineState;

    GameObject* NewObject(std::string name);
    GameObject* CloneTree(const GameObject& original, Transform* parent, CloneMap& map);
    GameObject* CloneAndRelease(const GameObject& original, Transform* parent, const glm::vec3* position,
                                const glm::quat* rotation);
    void RemapTree(GameObject* root, const CloneMap& map);
    void Release(GameObject* root);  // ends staging: runs the lifecycle for an active tree
    void Activated(GameObject& o);
    void Deactivated(GameObject& o);
    void Awaken(Component& c);
    void GoLive(Component& c);
    void GoDead(Component& c);
    void Finalize(GameObject& o);
    void FinalizeComponent(Component& c);
    void DestroyNow(GameObject* root);
    void RemoveDestroyed();
    void RunStarts();
    template <class F>
    void ForEachLive(F&& f);
    RoutineHandle StartRoutine(Component& owner, Routine r);
    void Resume(const std::shared_ptr<RoutineState>& s);
    void RunRoutines(bool endOfFrame);
    void RunPhase(Phase p);
    void AdvanceTime();

    AppOptions options_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<WallClock> wallClock_;
    Time time_;
    double startReal_ = 0, lastReal_ = 0;
    double fixedAccumulator_ = 0;
    bool inEndOfFrame_ = false;
    bool running_ = false;
    Log log_;
    Random random_;
    PreferenceStore prefs_;
    Settings settings_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<EventLog> events_;
    Lifecycle lifecycle_;
    Instances instances_;
    Services services_;
    std::vector<std::unique_ptr<System>> systems_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> live_;  // components getting frame callbacks; nullptr = freed slot
    std::size_t liveHoles_ = 0;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    bool anyDestroyed_ = false;
    std::unique_ptr<Content> content_;
    std::unique_ptr<SceneManager> scenes_;
};

// Makes an App current for code run outside its frame (test set-up, callbacks from elsewhere).
class AppScope {
  public:
    explicit AppScope(App& app);
    ~AppScope();

  private:
    App* previous_;
};

}  // namespace engine
