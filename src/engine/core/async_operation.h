#pragma once
// Something that finishes later (a scene load, an HTTP request); routines can wait for one.

namespace engine {

class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    virtual float progress() const { return isDone() ? 1.f : 0.f; }
};

}  // namespace engine
