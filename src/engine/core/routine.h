#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the App once per frame.
//
//   Routine Blink() { while (true) { co_await WaitSeconds(0.5f); Toggle(); } }
//   StartRoutine(Blink());   // runs up to its first wait at once
//
// Every awaitable has a constructor (g++ 12 destroys braced aggregate awaitables twice). g++ 12
// also destroys a capturing lambda twice when it is a temporary inside the co_await expression:
// name it first (`auto ready = [p] {...}; co_await WaitUntil(ready);`) unless it captures only
// references and `this`.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace engine {

class App;
class AsyncOperation;
class Component;
struct RoutineState;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, EndOfFrame, Condition };
    Kind kind = Kind::None;
    long afterFrame = 0;              // resume no earlier than the frame after this one
    std::function<bool(App&)> ready;  // Condition: checked once per frame
};

class Routine {
  public:
    struct promise_type {
        RoutineState* state = nullptr;
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

// The scheduler's record of one running routine.
struct RoutineState {
    App* app = nullptr;
    Component* owner = nullptr;
    Routine::Handle handle;
    bool running = false;
    bool finished = false;
    bool stopped = false;
    // Ends the routine; safe from inside the routine itself (destroyed after it suspends).
    void Stop();
    ~RoutineState();
};

// A started routine: can be stopped, waited for, asked whether it finished.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool valid() const { return state_ != nullptr; }
    // True once the routine ended (completed or stopped); an empty handle counts as done.
    bool done() const { return !state_ || state_->finished; }
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }

    // co_await handle: waits until that routine has ended.
    bool await_ready() const noexcept { return done(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

  private:
    std::shared_ptr<RoutineState> state_;
};

// Base of the awaitables below: stores its wait in the suspended routine's promise.
class RoutineAwaitable {
  public:
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

// Resumes once `seconds` of scaled game time have passed (never while the time scale is 0).
class WaitSeconds : public RoutineAwaitable {
  public:
    explicit WaitSeconds(float seconds) : seconds_(seconds) {}
    void await_suspend(Routine::Handle h) const;

  private:
    float seconds_;
};

// Resumes once `seconds` of real time have passed, whatever the time scale.
class WaitSecondsRealtime : public RoutineAwaitable {
  public:
    explicit WaitSecondsRealtime(float seconds) : seconds_(seconds) {}
    void await_suspend(Routine::Handle h) const;

  private:
    float seconds_;
};

// Resumes in the next frame, after its Update callbacks.
class NextFrame : public RoutineAwaitable {
  public:
    NextFrame() {}
    void await_suspend(Routine::Handle h) const;
};

// Resumes at the end of this frame, after LateUpdate and before rendering.
class EndOfFrame : public RoutineAwaitable {
  public:
    EndOfFrame() {}
    void await_suspend(Routine::Handle h) const;
};

// Resumes in the first later frame in which the condition holds.
class WaitUntil : public RoutineAwaitable {
  public:
    explicit WaitUntil(std::function<bool()> condition) : condition_(std::move(condition)) {}
    void await_suspend(Routine::Handle h) const;

  private:
    std::function<bool()> condition_;
};

// Resumes once another routine has ended or an asynchronous operation is done.
class WaitFor : public RoutineAwaitable {
  public:
    explicit WaitFor(RoutineHandle routine) : routine_(std::move(routine)) {}
    explicit WaitFor(std::shared_ptr<AsyncOperation> op) : op_(std::move(op)) {}
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;

  private:
    RoutineHandle routine_;
    std::shared_ptr<AsyncOperation> op_;
};

}  // namespace engine
