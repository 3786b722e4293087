/*
 * Ends routines and fills in the wait record that a suspended routine leaves in its promise. Each
 * await_suspend stores a kind, a frame number and sometimes a condition; nothing is resumed here.
 * The App is reached through the promise's state pointer, which must be set before the routine
 * first awaits.
 */
#include "engine/core/routine.h"

#include "engine/core/app.h"

namespace engine {
namespace {

RoutineState& StateOf(Routine::Handle h) {
    return *h.promise().state;
}

void SetCondition(Routine::Handle h, std::function<bool(App&)> ready) {
    App& app = *StateOf(h).app;
    // Storing the current frame puts off the first check: a wait set in frame 10 can end in frame
    // 11 at the earliest.
    h.promise().wait = {RoutineWait::Kind::Condition, app.time().frameCount, std::move(ready)};
}

}  // namespace

void RoutineState::Stop() {
    if (finished && !handle) return;
    stopped = true;
    finished = true;
    // A running coroutine must not destroy its own frame, so then only the flags change and the
    // handle stays. Otherwise handle is emptied before destroy, so no second destroy can follow.
    if (!running && handle) {
        auto h = std::exchange(handle, {});
        h.destroy();
    }
}

RoutineState::~RoutineState() {
    if (handle) handle.destroy();
}

void RoutineHandle::await_suspend(Routine::Handle h) const {
    // Held weakly, so waiting does not keep the other routine's state alive; a vanished state
    // counts as ended.
    std::weak_ptr<RoutineState> other = state_;
    App& app = *StateOf(h).app;
    // May resume later in the same frame in which the other routine ends.
    h.promise().wait = {RoutineWait::Kind::Condition, app.time().frameCount - 1, [other](App&) {
                            auto s = other.lock();
                            return !s || s->finished;
                        }};
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    double deadline = StateOf(h).app->time().timeAsDouble + seconds_;
    SetCondition(h, [deadline](App& a) { return a.time().timeAsDouble >= deadline; });
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) const {
    App& app = *StateOf(h).app;
    double start = app.clock().Now();
    double seconds = seconds_;
    SetCondition(h, [start, seconds](App& a) { return a.clock().Now() - start >= seconds; });
}

void NextFrame::await_suspend(Routine::Handle h) const {
    h.promise().wait = {RoutineWait::Kind::NextFrame, StateOf(h).app->time().frameCount, nullptr};
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
    App& app = *StateOf(h).app;
    // Awaited from an end-of-frame resume it means the end of the next frame.
    long after = app.inEndOfFrame() ? app.time().frameCount : app.time().frameCount - 1;
    // Awaited during frame 10's updates, after is 9 and frame 10's end qualifies; awaited at that
    // end, after is 10 and frame 11 is next.
    h.promise().wait = {RoutineWait::Kind::EndOfFrame, after, nullptr};
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    auto cond = condition_;
    SetCondition(h, [cond](App&) { return cond(); });
}

bool WaitFor::await_ready() const noexcept {
    return op_ ? op_->isDone() : routine_.done();
}

void WaitFor::await_suspend(Routine::Handle h) const {
    if (!op_) {
        routine_.await_suspend(h);
        return;
    }
    auto op = op_;
    App& app = *StateOf(h).app;
    h.promise().wait = {RoutineWait::Kind::Condition, app.time().frameCount - 1,
                        [op](App&) { return op->isDone(); }};
}

}  // namespace engine
