/*
 * Owns the objects, components, systems and routines of one running game and drives them frame by
 * frame. Step advances time, runs pending Starts, fixed steps, updates and routines, and frees
 * destroyed things last, so pointers stay usable for the rest of the frame in which Destroy was
 * called. Callbacks may create, disable or destroy things at almost any point, so loops here go by
 * index, work on copies or check state again after each call. Clones are staged until they are
 * complete and then released as a whole.
 */
#include "engine/core/app.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace engine {
namespace {
// One pointer per thread, so Apps stepped on different threads don't see each other through
// Current().
thread_local App* g_current = nullptr;
}

App* App::Current() {
    return g_current;
}

// Scopes nest: the former App is restored on exit, which matters when one App is stepped from
// inside another's callback.
AppScope::AppScope(App& app) : previous_(g_current) {
    g_current = &app;
}
AppScope::~AppScope() {
    g_current = previous_;
}

App::App(AppOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : std::make_shared<SystemClock>()),
      wallClock_(options_.wallClock ? options_.wallClock : std::make_shared<SystemWallClock>()),
      random_(options_.seed),
      device_(std::make_unique<Device>()),
      events_(std::make_unique<EventLog>(*this)) {
    // Makes Current() return this App while the content and scene managers are being constructed.
    AppScope scope(*this);
    if (!options_.dataDir.empty()) {
        // Without a data directory the store keeps its default state. A load error is logged and
        // start-up goes on.
        prefs_ = PreferenceStore(options_.dataDir + "/prefs.json");
        if (!prefs_.loadError().empty()) log_.Error(prefs_.loadError());
    }
    // Both marks start at the same moment, so the first frame's delta covers just the time since
    // this point.
    startReal_ = lastReal_ = clock_->Now();
    content_ = std::make_unique<Content>(*this, options_.contentDir);
    scenes_ = std::make_unique<SceneManager>(*this);
}

App::~App() {
    AppScope scope(*this);
    if (!prefs_.Save()) log_.Error("preference store not saved: " + prefs_.saveError());
    // Objects first (their OnDestroy may still reach systems and services), then the rest.
    for (auto& o : objects_)
        if (!o->transform_.parent()) o->destroyed_ = true;
    // The roots are copied first because DestroyNow erases from objects_, which would break a loop
    // over it.
    for (auto& o : std::vector<GameObject*>([&] {
             std::vector<GameObject*> roots;
             for (auto& x : objects_)
                 if (!x->transform_.parent()) roots.push_back(x.get());
             return roots;
         }()))
        DestroyNow(o);
    objects_.clear();
    routines_.clear();
    systems_.clear();
    services_.Clear();
}

// Systems are held by pointer, so the returned address stays valid when the list grows.
System* App::AddSystem(std::unique_ptr<System> s) {
    systems_.push_back(std::move(s));
    return systems_.back().get();
}

// ---- objects ----

GameObject* App::NewObject(std::string name) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    return objects_.back().get();
}

GameObject* App::CreateObject(std::string name, Transform* parent) {
    GameObject* o = NewObject(std::move(name));
    o->scene_ = scenes_->GetActiveScene().handle;
    if (parent) {
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
    }
    o->HierarchyChanged(false);
    return o;
}

// Copies one object with its components and, by recursion, its children, noting each original and
// copy in the map. Components destroyed but not yet freed are left out, as are those whose Clone
// returns null. References still point at the originals until RemapTree runs.
GameObject* App::CloneTree(const GameObject& src, Transform* parent, CloneMap& map) {
    GameObject* o = NewObject(src.name_);
    // Staged until Release, so a half-built tree isn't treated as finished.
    o->staged_ = true;
    o->layer_ = src.layer_;
    o->tag = src.tag;
    o->activeSelf_ = src.activeSelf_;
    o->scene_ = scenes_->GetActiveScene().handle;
    o->transform_.localPosition = src.transform_.localPosition;
    o->transform_.localRotation = src.transform_.localRotation;
    o->transform_.localScale = src.transform_.localScale;
    if (parent) {
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
    }
    map.Add(&src, o);
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        auto copy = c->Clone();
        if (!copy) continue;
        copy->owner_ = o;
        map.Add(c.get(), copy.get());
        o->components_.push_back(std::move(copy));
    }
    for (auto* child : src.transform_.children()) CloneTree(child->gameObject(), &o->transform_, map);
    return o;
}

GameObject* App::Instantiate(const GameObject& original, Transform* parent) {
    return CloneAndRelease(original, parent, nullptr, nullptr);
}

GameObject* App::Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                             Transform* parent) {
    return CloneAndRelease(original, parent, &position, &rotation);
}

// The order matters: the map must be complete before references are remapped, and name, position
// and references must be settled before Release lets the tree into play.
GameObject* App::CloneAndRelease(const GameObject& original, Transform* parent, const glm::vec3* position,
                                 const glm::quat* rotation) {
    CloneMap map;
    GameObject* root = CloneTree(original, parent, map);
    root->name_ += "(Clone)";
    // Position and rotation come as a pair, both given or both null, so testing one is enough.
    if (position) root->transform_.SetPositionAndRotation(*position, *rotation);
    RemapTree(root, map);
    Release(root);
    return root;
}

void App::RemapTree(GameObject* root, const CloneMap& map) {
    // A second walk is needed because a component may refer to an object that was cloned after it.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (auto& c : g->components_) c->RemapReferences(map);
        for (auto* ch : g->transform_.children()) stack.push_back(&ch->gameObject());
    }
}

void App::Release(GameObject* root) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->staged_ = false;
        for (auto* ch : g->transform_.children()) stack.push_back(&ch->gameObject());
    }
    // Raised once, from the root, after the whole tree has left staging.
    root->HierarchyChanged(false);
}

// Marks the whole tree and leaves the freeing to RemoveDestroyed at the end of the frame. Null,
// already destroyed objects and prefabs are ignored.
void App::Destroy(GameObject* object) {
    if (!object || object->destroyed_ || object->prefab_) return;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroyed_ = true;
        for (auto* ch : g->transform_.children()) stack.push_back(&ch->gameObject());
    }
    anyDestroyed_ = true;
}

void App::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    component->destroyed_ = true;
    anyDestroyed_ = true;
}

void App::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* root = object->transform_.root();
    // Persistence is recorded on the root of the tree, whichever object in it was passed.
    root->gameObject().scene_ = SceneManager::kPersistentHandle;
}

std::vector<GameObject*> App::AllObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->prefab_ && !o->destroyed_) out.push_back(o.get());
    return out;
}

// Returns the first match in creation order; inactive objects, prefabs and objects marked
// destroyed are passed over.
GameObject* App::FindObject(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->prefab_ && !o->destroyed_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

std::size_t App::liveComponentCount() const {
    return live_.size() - liveHoles_;
}

// ---- lifecycle ----

void App::Awaken(Component& c) {
    if (c.awakened_ || c.destroyed_) return;
    // Set before the call, so an Awake that leads back here doesn't run twice.
    c.awakened_ = true;
    c.Awake();
}

// Gives the component a slot in live_ and queues its Start if that hasn't run. Re-enabling a
// started component therefore calls OnEnable again but not Start.
void App::GoLive(Component& c) {
    if (c.live_) return;
    c.live_ = true;
    c.updateSlot_ = static_cast<long>(live_.size());
    live_.push_back(&c);
    if (!c.started_) pendingStart_.push_back(Ref<Component>(&c));
    c.OnEnable();
}

void App::GoDead(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    if (c.updateSlot_ >= 0 && static_cast<std::size_t>(c.updateSlot_) < live_.size() &&
        live_[c.updateSlot_] == &c) {
        // The slot is emptied, not erased, because ForEachLive may be in the middle of the list
        // and other components remember their own indexes. Step closes the holes later.
        live_[c.updateSlot_] = nullptr;
        ++liveHoles_;
    }
    c.updateSlot_ = -1;
    c.OnDisable();
}

// Awake and OnEnable run together for one component before the next gets its turn, so a component
// can't count on later ones being awake.
void App::Activated(GameObject& o) {
    Ref<GameObject> self(&o);
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.destroyed_) continue;
        Awaken(c);
        // Awake may have destroyed or deactivated the object. The weak reference is tested first,
        // since o can't be read once it is gone.
        if (!self || !o.activeInHierarchy_) return;
        if (c.enabled_ && !c.destroyed_) GoLive(c);
        if (!self || !o.activeInHierarchy_) return;
    }
}

void App::Deactivated(GameObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        c.StopAllRoutines();
        GoDead(c);
    }
}

// Runs once per component. OnDisable comes before OnDestroy, and a component that was never
// awakened gets no OnDestroy.
void App::FinalizeComponent(Component& c) {
    if (c.finalized_) return;
    c.finalized_ = true;
    c.StopAllRoutines();
    GoDead(c);
    if (c.awakened_) c.OnDestroy();
    c.StopAllRoutines();  // OnDestroy may have started one
}

void App::DestroyNow(GameObject* root) {
    // Pre-order list of the tree: disable all, then OnDestroy all, then free.
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        tree.push_back(g);
        auto& ch = g->transform_.children();
        // Pushing children in reverse makes them pop in order: a root with children A and B lists
        // as root, A, the tree under A, then B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    // All are marked before any callback runs, so an OnDisable or OnDestroy sees the whole tree as
    // destroyed.
    for (auto* g : tree) {
        g->destroyed_ = true;
        for (auto& c : g->components_) c->destroyed_ = true;
    }
    for (auto* g : tree) {
        for (auto& c : g->components_) {
            c->StopAllRoutines();
            GoDead(*c);
        }
    }
    for (auto* g : tree)
        for (std::size_t i = 0; i < g->components_.size(); ++i) FinalizeComponent(*g->components_[i]);
    // Systems are told after the components' callbacks but while the objects still exist, so they
    // can look them up in their own tables.
    for (auto* g : tree)
        for (auto& s : systems_) s->OnDestroyed(*g);
    // Unlinks the tree from a parent that survives, which would otherwise keep a pointer to freed
    // memory.
    root->transform_.Detach();
    for (auto* g : tree) {
        // Tokens end after the last callback, so references into the tree still work during
        // OnDestroy.
        for (auto& c : g->components_) c->KillToken();
        g->KillToken();
    }
    // A set lets the whole tree leave objects_ in one pass, without a search of the tree for each
    // object.
    std::unordered_set<const GameObject*> gone(tree.begin(), tree.end());
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) { return gone.count(o.get()) != 0; });
}

void App::RemoveDestroyed() {
    if (!anyDestroyed_) return;
    // Cleared before the work, so a Destroy called from one of the callbacks below sets it again
    // for the next frame.
    anyDestroyed_ = false;
    // Components destroyed on their own.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* g = objects_[i].get();
        if (g->destroyed_) continue;
        for (std::size_t k = 0; k < g->components_.size(); ++k)
            if (g->components_[k]->destroyed_) FinalizeComponent(*g->components_[k]);
        std::erase_if(g->components_, [](const std::unique_ptr<Component>& c) {
            if (!c->destroyed_) return false;
            c->KillToken();
            return true;
        });
    }
    // Whole objects: the topmost destroyed one of each tree.
    for (;;) {
        // The search starts over after each tree, because DestroyNow changes objects_ and its
        // callbacks may mark more objects.
        GameObject* top = nullptr;
        for (auto& o : objects_) {
            if (!o->destroyed_) continue;
            Transform* p = o->transform_.parent();
            if (!p || !p->gameObject().destroyed_) {
                top = o.get();
                break;
            }
        }
        if (!top) break;
        DestroyNow(top);
    }
}

void App::RunStarts() {
    while (!pendingStart_.empty()) {
        // Starts queued by a Start land in a new batch, and the outer loop runs them in this same
        // call.
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& r : batch) {
            Component* c = r.get();
            // A component disabled before its Start is dropped from the queue; GoLive queues it
            // again when it is next enabled.
            if (!c || c->started_ || !c->live_ || c->owner_->destroyed_) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

// The count is fixed at entry, so components that go live during the pass wait for the next one.
// Those that haven't had their Start are skipped, so something created in Update gets its first
// Update in a later frame.
template <class F>
void App::ForEachLive(F&& f) {
    const std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = live_[i];
        if (!c || !c->started_ || c->destroyed_ || c->owner_->destroyed_) continue;
        f(*c);
    }
}

// ---- routines ----

RoutineHandle App::StartRoutine(Component& owner, Routine r) {
    // Release passes ownership of the coroutine frame to this function, so each way out must
    // either destroy it or store it.
    auto h = r.Release();
    if (!h) return {};
    if (!owner.owner_ || !owner.owner_->activeInHierarchy_ || owner.destroyed_) {
        h.destroy();
        log_.Error("Coroutine couldn't be started because the game object '" +
                   (owner.owner_ ? owner.owner_->name_ : std::string("?")) + "' is inactive!");
        return {};
    }
    auto s = std::make_shared<RoutineState>();
    s->app = this;
    s->owner = &owner;
    s->handle = h;
    h.promise().state = s.get();
    // Finished entries are swept when the list reaches a limit, which is then set to twice the
    // survivors: 20 left means the next sweep at 40, and the limit is at least 16. This keeps the
    // cost per start low.
    if (owner.routines_.size() >= owner.routinesPruneAt_) {
        std::erase_if(owner.routines_, [](const std::weak_ptr<RoutineState>& w) { return w.expired(); });
        owner.routinesPruneAt_ = std::max<std::size_t>(16, owner.routines_.size() * 2);
    }
    owner.routines_.push_back(s);
    routines_.push_back(s);
    // The routine runs up to its first wait before StartRoutine returns, so the handle may already
    // belong to a finished routine.
    Resume(s);
    return RoutineHandle(s);
}

void App::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->finished || !s->handle) return;
    AppScope scope(*this);
    s->running = true;
    s->handle.resume();
    s->running = false;
    // A routine stopped while it was running is destroyed here, once it has suspended, because a
    // coroutine frame can't be destroyed while it executes.
    if (s->stopped || s->handle.done()) {
        // The error is copied out first, since the promise holding it is destroyed with the frame.
        auto err = s->handle.promise().error;
        s->finished = true;
        // The stored handle is emptied before destroy, so a destructor in the frame that leads
        // back here finds nothing to resume.
        auto h = std::exchange(s->handle, {});
        h.destroy();
        if (err) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                log_.Error(std::string("routine failed: ") + e.what());
            } catch (...) {
                log_.Error("routine failed");
            }
        }
    }
}

// Runs twice per frame: after Update for ordinary waits and after LateUpdate for end-of-frame
// waits. Routines started during a pass aren't visited by it, as the count is taken first.
void App::RunRoutines(bool endOfFrame) {
    inEndOfFrame_ = endOfFrame;
    const std::size_t n = routines_.size();
    const long frame = time_.frameCount;
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        // Holds its own share, because resuming may start other routines and reallocate routines_.
        auto s = routines_[i];
        if (s->finished || !s->handle || s->running) continue;
        const RoutineWait& w = s->handle.promise().wait;
        // A wait with afterFrame 10 can resume in frame 11 at the earliest, so a routine doesn't
        // continue in the frame it chose to sit out.
        if (frame <= w.afterFrame) continue;
        bool go = false;
        switch (w.kind) {
            case RoutineWait::Kind::EndOfFrame:
                go = endOfFrame;
                break;
            case RoutineWait::Kind::NextFrame:
                go = !endOfFrame;
                break;
            case RoutineWait::Kind::Condition:
                // Conditions are polled in the first pass alone, so at most once per frame.
                go = !endOfFrame && w.ready && w.ready(*this);
                break;
            case RoutineWait::Kind::None:
                go = !endOfFrame;
                break;
        }
        if (go) Resume(s);
    }
    inEndOfFrame_ = false;
    // Removed after the loop, so the indexes above stay valid.
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->finished; });
}

// ---- frame ----

void App::RunPhase(Phase p) {
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnPhase(p);
}

void App::AdvanceTime() {
    double now = clock_->Now();
    // A clock that steps backwards counts as no time passed.
    double realDt = std::max(0.0, now - lastReal_);
    lastReal_ = now;
    time_.frameCount++;
    time_.unscaledDeltaTime = static_cast<float>(realDt);
    time_.unscaledTimeAsDouble += realDt;
    time_.unscaledTime = static_cast<float>(time_.unscaledTimeAsDouble);
    // Caps a long frame and then scales it: with a maximum of 0.1 and timeScale 0.5, a real delta
    // of 0.5 gives 0.05 of game time, while unscaled time still moves by 0.5. A negative scale
    // counts as 0.
    double scaled = std::min<double>(realDt, time_.maximumDeltaTime) * std::max(0.f, time_.timeScale);
    time_.deltaTime = static_cast<float>(scaled);
    time_.timeAsDouble += scaled;
    time_.time = static_cast<float>(time_.timeAsDouble);
    time_.realtimeSinceStartup = now - startReal_;
    // Fed with scaled time, so a timeScale of 0 halts fixed steps too.
    fixedAccumulator_ += scaled;
}

void App::Step() {
    AppScope scope(*this);
    AdvanceTime();
    RunPhase(Phase::FrameStart);
    scenes_->Update();
    RunStarts();

    // Kept aside because deltaTime holds the fixed step while FixedUpdate runs.
    const float frameDelta = time_.deltaTime;
    const double fixed = std::max(1e-4f, time_.fixedDeltaTime);
    int steps = 0;
    // One step more than the longest frame needs, to leave room for the remainder of earlier
    // frames: a maximum of 0.1 at 0.02 per step allows 6.
    const int maxSteps = static_cast<int>(time_.maximumDeltaTime / fixed) + 1;
    // With 0.05 gathered and a step of 0.02, two steps run and about 0.01 is carried over. The
    // small tolerance keeps rounding from delaying a step that is due.
    while (fixedAccumulator_ + 1e-9 >= fixed && steps < maxSteps) {
        fixedAccumulator_ -= fixed;
        ++steps;
        time_.fixedTime += static_cast<float>(fixed);
        time_.deltaTime = static_cast<float>(fixed);
        time_.inFixedStep = true;
        RunPhase(Phase::FixedStep);
        ForEachLive([](Component& c) { c.FixedUpdate(); });
        RunPhase(Phase::AfterFixedStep);
        time_.inFixedStep = false;
    }
    // At the limit, any backlog beyond one step is dropped, so slow frames don't pile up more and
    // more work.
    if (steps == maxSteps) fixedAccumulator_ = std::min(fixedAccumulator_, fixed);
    time_.deltaTime = frameDelta;

    ForEachLive([](Component& c) { c.Update(); });
    RunPhase(Phase::AfterUpdate);
    RunRoutines(false);
    ForEachLive([](Component& c) { c.LateUpdate(); });
    RunPhase(Phase::AfterLateUpdate);
    RunRoutines(true);
    RunPhase(Phase::Render);
    RunPhase(Phase::FrameEnd);
    RemoveDestroyed();
    // Closes the holes in live_ when there are over 64 and they exceed a quarter of it: 80 holes
    // in 300 slots qualify, 80 in 400 don't. No pass over the list is running here, so slots can
    // be renumbered.
    if (liveHoles_ > 64 && liveHoles_ * 4 > live_.size()) {
        std::erase(live_, nullptr);
        for (std::size_t i = 0; i < live_.size(); ++i) live_[i]->updateSlot_ = static_cast<long>(i);
        liveHoles_ = 0;
    }
}

void App::StepFrames(int frames, double dt) {
    // dt takes effect with a manual clock alone; with another clock the frames use the time it
    // reports.
    auto* manual = dynamic_cast<ManualClock*>(clock_.get());
    for (int i = 0; i < frames; ++i) {
        if (manual) manual->Advance(dt);
        Step();
    }
}

// A negative maxFrames runs until Quit. A run with a frame limit also raises onQuit and saves at
// its end.
void App::Run(long maxFrames) {
    running_ = true;
    for (long f = 0; running_ && !lifecycle_.quitRequested && (maxFrames < 0 || f < maxFrames); ++f) {
        double start = clock_->Now();
        Step();
        if (time_.targetFrameRate > 0 && dynamic_cast<SystemClock*>(clock_.get())) {
            // Sleeps for what is left of the frame: at 50 frames per second, 5 ms of work leaves
            // 15 ms. Simulated clocks aren't slowed down.
            double wait = 1.0 / time_.targetFrameRate - (clock_->Now() - start);
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    running_ = false;
    if (lifecycle_.quitRequested || maxFrames >= 0) {
        AppScope scope(*this);
        // Raised before the save, so preferences changed by the handlers are written too.
        lifecycle_.onQuit.Raise();
        if (!prefs_.Save()) log_.Error("preference store not saved: " + prefs_.saveError());
    }
}

void App::Quit() {
    // The current frame still finishes. The request outlasts running_, so a Quit before Run leads
    // to no frames but still to onQuit.
    lifecycle_.quitRequested = true;
    running_ = false;
}

void App::SetPaused(bool paused) {
    AppScope scope(*this);
    if (lifecycle_.paused == paused) return;
    lifecycle_.paused = paused;
    // Handlers run before the save, so what they store on pausing reaches the disk.
    lifecycle_.onPause.Raise(paused);
    if (paused && !prefs_.Save()) log_.Error("preference store not saved: " + prefs_.saveError());
}

}  // namespace engine
