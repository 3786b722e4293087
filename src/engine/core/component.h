#pragma once
// A behaviour attached to a GameObject, driven by the App through the lifecycle callbacks:
// Awake (created), OnEnable, Start (first frame), FixedUpdate (every physics step), Update (every
// frame), LateUpdate (after every frame), OnDisable, OnDestroy, and the trigger callbacks.

#include <any>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class App;
class GameObject;
class Transform;
class Collider;
class CloneMap;

class Component : public Object {
  public:
    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    // A named message sent to this object or one of its parents (GameObject::SendMessage).
    // Components that answer a message override this and test the name.
    virtual void OnMessage(std::string_view name, const std::any& arg) {}

    // A copy for a cloned object; components that cannot be copied return nullptr (the clone
    // then lacks them). Behaviour<Derived> implements it with the copy constructor.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    // After a clone: references to objects inside the cloned tree are moved to their copies.
    virtual void RemapReferences(const CloneMap& map) {}

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return live_; }
    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    App& app() const;
    bool IsDestroyed() const { return destroyed_; }

    // Timed routines owned by this component. They stop when this component or its object is
    // destroyed or the object is deactivated; disabling the component alone does not stop them.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();
    // Entries of the started-routines list (ended ones included until they are dropped).
    std::size_t routineEntries() const { return routines_.size(); }

    template <class T>
    T* GetComponent() const;

  private:
    friend class GameObject;
    friend class App;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable called, OnDisable not yet
    bool destroyed_ = false;
    bool finalized_ = false;
    long updateSlot_ = -1;
    // The routines started here; ended ones are dropped as the list grows, so a long-lived
    // component that starts one routine after another keeps a list as long as those running.
    std::vector<std::weak_ptr<RoutineState>> routines_;
    std::size_t routinesPruneAt_ = 16;
};

// Base for copyable components: Clone() copies through Derived's copy constructor.
template <class Derived, class Base = Component>
class Behaviour : public Base {
  public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// Maps objects of a cloned tree to their copies.
class CloneMap {
  public:
    void Add(const Object* from, Object* to) { pairs_.push_back({from, to}); }
    Object* Find(const Object* from) const {
        for (auto& p : pairs_)
            if (p.first == from) return p.second;
        return nullptr;
    }
    // Points a reference into the cloned tree at the copy; others stay as they are.
    template <class T>
    void Remap(Ref<T>& ref) const {
        if (T* p = ref.get())
            if (Object* o = Find(p)) ref = Ref<T>(dynamic_cast<T*>(o));
    }
    template <class T>
    void Remap(T*& ptr) const {
        if (ptr)
            if (Object* o = Find(ptr)) ptr = dynamic_cast<T*>(o);
    }

  private:
    std::vector<std::pair<const Object*, Object*>> pairs_;
};

}  // namespace engine
