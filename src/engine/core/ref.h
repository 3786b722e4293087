#pragma once
// Liveness for engine objects, and weak references that read as null once the object is gone.

#include <memory>

namespace engine {

// Base of GameObject and Component: owns a token that weak references watch.
class Object {
  public:
    Object() : alive_(std::make_shared<char>(0)) {}
    Object(const Object&) : alive_(std::make_shared<char>(0)) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    std::weak_ptr<char> aliveToken() const { return alive_; }

  protected:
    friend class App;
    // Called when the object is really destroyed: every Ref to it reads null from then on.
    void KillToken() { alive_.reset(); }

  private:
    std::shared_ptr<char> alive_;
};

// A weak reference to a GameObject or Component (or anything derived from Object).
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* p) : ptr_(p) {
        if (p) token_ = static_cast<const Object*>(p)->aliveToken();
    }
    T* get() const { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Ref(); }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> token_;
};

}  // namespace engine
