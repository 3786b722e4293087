#pragma once
// Simple animator states: each state is a set of keyframe tracks on the object (scale,
// rotation, position, alpha) with a length, looping or followed by another state. Triggers
// by name switch state at the next frame ("Appear", "Hide", "Idle", "Win", "Animation").
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/tween/curve.h"

namespace engine {

struct AnimatorTrack {
    enum class Property { Scale, ScaleX, ScaleY, RotationZ, PositionX, PositionY, Alpha };
    Property property = Property::Scale;
    Curve curve;
};

struct AnimatorState {
    float length = 1;
    bool loop = false;
    std::string next;  // state entered when a non-looping state ends ("" = stay at its end)
    std::vector<AnimatorTrack> tracks;
};

class Animator final : public Behaviour<Animator> {
  public:
    bool unscaledTime = false;
    std::string defaultState;

    void AddState(const std::string& name, AnimatorState state);
    // Maps a trigger to the state it enters (a trigger with a state's name enters that state).
    void AddTransition(const std::string& trigger, const std::string& state);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }
    void Play(const std::string& state);
    const std::string& currentState() const { return current_; }
    float normalizedTime() const;
    bool HasState(const std::string& name) const { return states_.count(name) > 0; }

    void Start() override;
    void Update() override;

  private:
    void Apply();
    std::map<std::string, AnimatorState> states_;
    std::map<std::string, std::string> transitions_;
    std::set<std::string> triggers_;
    std::string current_;
    float time_ = 0;
};

}  // namespace engine
