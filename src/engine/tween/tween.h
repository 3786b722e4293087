#pragma once
// One running tween: a clock (delay, duration, ease or curve, loops), a function that applies
// eased progress to its target, and callbacks. A tween whose target is gone ends without
// touching it. Sequences are tweens that drive other tweens at set times.
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/timing.h"

namespace engine {

class Tween {
  public:
    virtual ~Tween() = default;

    TweenTiming timing;
    Curve curve;
    bool realTime = false;         // runs on unscaled time (ignores the time scale)
    const void* target = nullptr;  // identity for kill-by-target
    std::weak_ptr<void> alive;     // the target's liveness; expired = the target is gone
    bool watchesTarget = false;

    std::function<void()> capture;     // reads start values when the delay has passed
    std::function<void(float)> apply;  // applies eased progress (0..1, back eases beyond)
    std::function<void()> onStart, onUpdate, onComplete, onKill;

    bool active() const { return !killed_ && !completed_; }
    bool completed() const { return completed_; }
    bool started() const { return started_; }
    bool inSequence() const { return inSequence_; }
    float elapsed() const { return elapsed_; }

    // Moves the clock by dt and applies; false once the tween has ended.
    bool Advance(float dt) { return GoTo(elapsed_ + dt); }
    // Sets the clock to an absolute time since creation and applies.
    virtual bool GoTo(float elapsed);
    // Ends now: with complete = true the end value is applied and onComplete runs.
    void Kill(bool complete = false);
    bool TargetGone() const { return watchesTarget && alive.expired(); }
    // Length including the delay; negative for infinite loops.
    virtual float TotalDuration() const { return timing.TotalDuration(); }

  protected:
    friend class Sequence;
    void Finish();
    float elapsed_ = 0;
    bool started_ = false, killed_ = false, completed_ = false, inSequence_ = false;
};

// Tweens and callbacks placed on one timeline.
class Sequence final : public Tween {
  public:
    Sequence();
    void Append(std::shared_ptr<Tween> t);
    void Join(std::shared_ptr<Tween> t);  // starts with the previously appended tween
    void Insert(float at, std::shared_ptr<Tween> t);
    void AppendInterval(float seconds);
    void AppendCallback(std::function<void()> fn);
    void InsertCallback(float at, std::function<void()> fn);
    bool GoTo(float elapsed) override;
    float TotalDuration() const override;

  private:
    struct Entry {
        float start;
        std::shared_ptr<Tween> tween;  // or a callback
        std::function<void()> callback;
        bool fired = false;
    };
    float Length() const;
    void Drive(float local, int loop);
    std::vector<Entry> entries_;
    float end_ = 0, lastStart_ = 0;
    int lastLoop_ = 0;
};

}  // namespace engine
