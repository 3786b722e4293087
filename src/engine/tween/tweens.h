#pragma once
// The tweens of one App, advanced after the frame callbacks, and the handle game code holds.
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/tween/tween.h"

namespace engine {

class App;
class Transform;

// A weak handle: every call is safe after the tween has ended.
class TweenHandle {
  public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<Tween> t) : tween_(std::move(t)) {}

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetCurve(Curve curve);
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: unscaled time, so the tween runs while the game is paused.
    TweenHandle& SetUpdate(bool realTime);
    TweenHandle& SetTarget(const void* target);
    TweenHandle& OnStart(std::function<void()> fn);
    TweenHandle& OnUpdate(std::function<void()> fn);
    TweenHandle& OnComplete(std::function<void()> fn);
    TweenHandle& OnKill(std::function<void()> fn);

    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    bool IsActive() const;
    bool IsComplete() const;
    std::shared_ptr<Tween> get() const { return tween_.lock(); }
    explicit operator bool() const { return IsActive(); }

  private:
    std::weak_ptr<Tween> tween_;
};

class Tweens final : public System {
  public:
    // The App's tweens; installs the system on first use.
    static Tweens& Of(App& app);
    explicit Tweens(App& app) : app_(app) {}

    // A tween of `duration` seconds that calls `apply` with eased progress. `owner` (may be
    // null) is the object whose destruction ends the tween untouched.
    TweenHandle Add(std::shared_ptr<Tween> tween);
    TweenHandle To(const Object* owner, const void* target, float duration, std::function<void()> capture,
                   std::function<void(float)> apply);
    TweenHandle Float(const Object* owner, const void* target, std::function<float()> get,
                      std::function<void(float)> set, float to, float duration);
    TweenHandle Vec2(const Object* owner, const void* target, std::function<glm::vec2()> get,
                     std::function<void(glm::vec2)> set, glm::vec2 to, float duration);
    TweenHandle Vec3(const Object* owner, const void* target, std::function<glm::vec3()> get,
                     std::function<void(glm::vec3)> set, glm::vec3 to, float duration);
    TweenHandle Vec4(const Object* owner, const void* target, std::function<glm::vec4()> get,
                     std::function<void(glm::vec4)> set, glm::vec4 to, float duration);
    // Calls fn after `seconds` (scaled unless SetUpdate(true)).
    TweenHandle DelayedCall(float seconds, std::function<void()> fn, const Object* owner = nullptr);
    // An empty sequence to fill with Append/Join/Insert before the next frame.
    std::shared_ptr<Sequence> NewSequence(TweenHandle* handle = nullptr);

    // Ends every tween of a target; returns how many.
    int Kill(const void* target, bool complete = false);
    void KillAll(bool complete = false);
    bool IsTweening(const void* target) const;
    size_t activeCount() const;

    // Advances every tween by the frame's scaled or unscaled time.
    void Update(float dt, float unscaledDt);
    void OnPhase(Phase phase) override;

  private:
    App& app_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::shared_ptr<Tween>> fresh_;  // created this frame: first advanced next frame
    bool updating_ = false;
};

// Transform tweens.
TweenHandle DoScale(Transform& t, glm::vec3 to, float duration);
TweenHandle DoScale(Transform& t, float to, float duration);
TweenHandle DoMove(Transform& t, glm::vec3 to, float duration);  // world position
TweenHandle DoLocalMove(Transform& t, glm::vec3 to, float duration);
TweenHandle DoLocalRotate(Transform& t, glm::vec3 eulerDegrees, float duration);
// Turns about the local Z axis by `degrees` (by angle, so -360 is one full turn).
TweenHandle DoLocalRotateZBy(Transform& t, float degrees, float duration);
TweenHandle DoLocalRotateZ(Transform& t, float degrees, float duration);
// Tweens a float owned by anything with a shared lifetime (a material value, say).
TweenHandle DoFloat(App& app, std::weak_ptr<void> owner, const void* target, std::function<float()> get,
                    std::function<void(float)> set, float to, float duration);

}  // namespace engine
