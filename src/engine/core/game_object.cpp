/*
 * Keeps each object's cached activity flag in step with its ancestors and passes activation and
 * messages down the transform tree. SetActive changes the object's own switch, then
 * HierarchyChanged recomputes the flag, tells the App only if it flipped, and recurses into the
 * children. Attach and SendMessage trust the cached flag, so a change to its inputs needs a
 * refresh first.
 */
#include "engine/core/game_object.h"

#include "engine/core/app.h"

namespace engine {

GameObject::GameObject(App& app, std::string name) : app_(&app), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() {
    // Children are owned by the App, not by their parent: only unlink here.
    transform_.Detach();
    for (auto* c : std::vector<Transform*>(transform_.children_)) c->parent_ = nullptr;
    transform_.children_.clear();
}

int GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    // Only the root's scene_ counts; a child's own value is ignored.
    return t->gameObject().scene_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (activeInHierarchy_) {
        app_->Awaken(*raw);
        // Awaken can run code that disables or destroys the component or deactivates the object,
        // so check again.
        if (raw->enabled_ && !raw->destroyed_ && activeInHierarchy_) app_->GoLive(*raw);
    }
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    bool was = activeInHierarchy_;
    activeSelf_ = on;
    HierarchyChanged(was);
}

void GameObject::RefreshActive() {
    const Transform* p = transform_.parent();
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    activeInHierarchy_ = activeSelf_ && parentActive && !staged_ && !prefab_;
}

void GameObject::HierarchyChanged(bool wasActive) {
    RefreshActive();
    bool now = activeInHierarchy_;
    if (now != wasActive) {
        if (now)
            app_->Activated(*this);
        else
            app_->Deactivated(*this);
    }
    // Children follow; a callback above may have changed the tree, so walk a copy.
    for (auto* c : std::vector<Transform*>(transform_.children())) {
        GameObject& child = c->gameObject();
        if (child.transform_.parent() != &transform_) continue;
        // The argument is read before the child refreshes, so it holds the old state; a child
        // switched off itself compares false with false and triggers no callback.
        child.HierarchyChanged(child.activeInHierarchy_);
    }
}

void GameObject::SendMessage(std::string_view name, const std::any& arg) {
    if (!activeInHierarchy_) return;
    Ref<GameObject> self(this);
    // Indexed because a handler may attach components, which then get this message too.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->destroyed_) c->OnMessage(name, arg);
        if (!self) return;
    }
    for (auto* c : std::vector<Transform*>(transform_.children())) c->gameObject().SendMessage(name, arg);
}

}  // namespace engine
