#pragma once
// A thing in a scene: a name, a layer, an active flag, a transform in a hierarchy, components.

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class App;

class GameObject : public Object {
  public:
    GameObject(App& app, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    std::string tag;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    App& app() const { return *app_; }
    // Handle of the scene this object's root belongs to (see SceneManager).
    int scene() const;
    // Marked by App::Destroy; gone at the end of the frame.
    bool IsDestroyed() const { return destroyed_; }
    // A template kept for cloning: never active, never in a scene.
    bool isPrefab() const { return prefab_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponentInstance(std::unique_ptr<Component> c) {
        Component* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Visit(includeInactive, [&](const GameObject& g) {
            if (!found) found = g.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Visit(includeInactive, [&](const GameObject& g) {
            for (auto* t : g.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Delivers a named message to every component of this object and of its active children.
    void SendMessage(std::string_view name, const std::any& arg = {});

  private:
    friend class App;
    friend class Transform;
    friend class Component;
    friend class Content;
    friend class SceneManager;
    template <class F>
    void Visit(bool includeInactive, F&& f) const {
        if (!includeInactive && !activeInHierarchy_) return;
        if (!f(*this)) return;
        for (auto* c : transform_.children()) {
            c->gameObject().Visit(includeInactive, f);
        }
    }
    void Attach(std::unique_ptr<Component> c);
    void SetSceneOfRoot(int scene) { scene_ = scene; }
    // Recomputes activeInHierarchy here and below after a parent or flag change, running the
    // lifecycle for every object whose state flipped.
    void HierarchyChanged(bool wasActive);
    void RefreshActive();

    App* app_;
    std::string name_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool staged_ = false;  // being built: no lifecycle until released
    bool prefab_ = false;
    int scene_ = -1;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace engine
