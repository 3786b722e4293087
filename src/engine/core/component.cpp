/*
 * Passes enable changes and routine calls from a component to its App, which does the actual work.
 * The component holds weak references to its routines and stops the surviving ones when it goes
 * away.
 */
#include "engine/core/component.h"

#include "engine/core/app.h"

namespace engine {

Component::~Component() {
    for (auto& w : routines_)
        if (auto s = w.lock()) s->Stop();
}

Transform& Component::transform() const {
    return owner_->transform();
}
App& Component::app() const {
    return owner_->app();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // The flag is kept even while the object is inactive.
    enabled_ = on;
    if (!owner_ || !owner_->activeInHierarchy() || destroyed_) return;
    if (on && awakened_ && !live_)
        owner_->app().GoLive(*this);
    else if (!on && live_)
        owner_->app().GoDead(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return owner_->app().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    // Another component's handle is ignored.
    if (handle.state() && handle.state()->owner == this) handle.state()->Stop();
}

void Component::StopAllRoutines() {
    auto list = std::move(routines_);
    routines_.clear();
    for (auto& w : list)
        if (auto s = w.lock()) s->Stop();
}

}  // namespace engine
