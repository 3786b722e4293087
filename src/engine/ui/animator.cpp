/*
 * Plays named states on a game object, each state writing float curves to its transform, anchored
 * position or alpha. Update first looks for a trigger that leads to a state; a hit switches state
 * and ends that frame's work. Otherwise the clock advances, wraps or stops at the state's length,
 * and Apply writes the tracks. Play applies at time 0 immediately, so a new state shows without
 * waiting a frame.
 */
#include "engine/ui/animator.h"

#include <cmath>

#include "engine/core/app.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Animator::AddState(const std::string& name, AnimatorState state) {
    states_[name] = std::move(state);
}
void Animator::AddTransition(const std::string& trigger, const std::string& state) {
    transitions_[trigger] = state;
}
void Animator::SetTrigger(const std::string& name) {
    triggers_.insert(name);
}
void Animator::ResetTrigger(const std::string& name) {
    triggers_.erase(name);
}

void Animator::Play(const std::string& state) {
    // An unknown name leaves the current state running.
    if (!states_.count(state)) return;
    current_ = state;
    time_ = 0;
    Apply();
}

float Animator::normalizedTime() const {
    auto it = states_.find(current_);
    if (it == states_.end() || it->second.length <= 0) return 0;
    return time_ / it->second.length;
}

void Animator::Start() {
    // A state played before Start is not replaced by the default.
    if (current_.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
    // A set trigger that names a state (directly or through a transition) is used up.
    for (auto it = triggers_.begin(); it != triggers_.end(); ++it) {
        auto t = transitions_.find(*it);
        // A copy is needed because erasing the trigger destroys the string that *it refers to.
        const std::string target = t != transitions_.end() ? t->second : *it;
        if (states_.count(target)) {
            triggers_.erase(it);
            Play(target);
            // The erase invalidated the iterator, so the loop must stop here. Other triggers stay
            // set for later frames.
            return;
        }
    }
    auto st = states_.find(current_);
    if (st == states_.end()) return;
    time_ += unscaledTime ? app().time().unscaledDeltaTime : app().time().deltaTime;
    const AnimatorState& s = st->second;
    if (time_ >= s.length) {
        if (s.loop && s.length > 0) {
            // Keeps the excess so loops stay in step: time 1.2 with length 0.5 continues at 0.2.
            time_ = std::fmod(time_, s.length);
        } else {
            time_ = s.length;
            // The end pose is written before moving on, so properties the next state doesn't drive
            // keep their final values. Without a next state, it is rewritten each frame.
            Apply();
            if (!s.next.empty() && states_.count(s.next)) Play(s.next);
            return;
        }
    }
    Apply();
}

void Animator::Apply() {
    auto st = states_.find(current_);
    if (st == states_.end()) return;
    Transform& t = transform();
    auto* rt = gameObject().GetComponent<RectTransform>();
    // Tracks run in stored order, so a ScaleX after a Scale overrides its x.
    for (const auto& track : st->second.tracks) {
        float v = track.curve.Evaluate(time_);
        switch (track.property) {
            case AnimatorTrack::Property::Scale:
                t.localScale = {v, v, v};
                break;
            case AnimatorTrack::Property::ScaleX:
                t.localScale.x = v;
                break;
            case AnimatorTrack::Property::ScaleY:
                t.localScale.y = v;
                break;
            case AnimatorTrack::Property::RotationZ:
                // Replaces the whole rotation, dropping an X or Y turn.
                t.localRotation = glm::angleAxis(glm::radians(v), glm::vec3(0, 0, 1));
                break;
            case AnimatorTrack::Property::PositionX:
                if (rt)
                    rt->anchoredPosition.x = v;
                else
                    t.localPosition.x = v;
                break;
            case AnimatorTrack::Property::PositionY:
                if (rt)
                    rt->anchoredPosition.y = v;
                else
                    t.localPosition.y = v;
                break;
            case AnimatorTrack::Property::Alpha:
                // A CanvasGroup takes precedence over the Graphic's own alpha; with neither, the
                // track has no effect.
                if (auto* g = gameObject().GetComponent<CanvasGroup>())
                    g->alpha = v;
                else if (auto* gr = gameObject().GetComponent<Graphic>())
                    gr->color.a = v;
                break;
        }
    }
}

}  // namespace engine
