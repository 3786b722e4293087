/*
 * Keeps an App's tweens in two lists and steps them once per frame, in the AfterUpdate phase. New
 * tweens enter fresh_; Update advances tweens_, drops the ended ones, then applies the fresh ones
 * at time zero and moves those still active across. The lists own the tweens while handles hold
 * weak pointers. The typed helpers all build on To, which takes one closure to read the start
 * value and one to apply progress, and the Do functions bind these to a Transform. Creation runs
 * neither closure, so settings chained onto the returned handle still shape the first step.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/transform.h"

namespace engine {

// Like the other setters, this locks the weak pointer, does nothing once the tween is freed, and
// returns the handle either way so that a chain keeps working.
TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto t = tween_.lock()) t->timing.ease = ease;
    return *this;
}
TweenHandle& TweenHandle::SetCurve(Curve curve) {
    if (auto t = tween_.lock()) t->curve = std::move(curve);
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto t = tween_.lock()) t->timing.delay = std::max(seconds, 0.0f);
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto t = tween_.lock()) {
        t->timing.loops = loops;
        t->timing.loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool realTime) {
    if (auto t = tween_.lock()) t->realTime = realTime;
    return *this;
}
TweenHandle& TweenHandle::SetTarget(const void* target) {
    if (auto t = tween_.lock()) t->target = target;
    return *this;
}
TweenHandle& TweenHandle::OnStart(std::function<void()> fn) {
    if (auto t = tween_.lock()) t->onStart = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (auto t = tween_.lock()) t->onUpdate = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (auto t = tween_.lock()) t->onComplete = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnKill(std::function<void()> fn) {
    if (auto t = tween_.lock()) t->onKill = std::move(fn);
    return *this;
}
void TweenHandle::Kill(bool complete) {
    if (auto t = tween_.lock()) t->Kill(complete);
}
bool TweenHandle::IsActive() const {
    auto t = tween_.lock();
    return t && t->active();
}
bool TweenHandle::IsComplete() const {
    auto t = tween_.lock();
    return t && t->completed();
}

Tweens& Tweens::Of(App& app) {
    if (auto* t = app.GetSystem<Tweens>()) return *t;
    return *static_cast<Tweens*>(app.AddSystem(std::make_unique<Tweens>(app)));
}

TweenHandle Tweens::Add(std::shared_ptr<Tween> tween) {
    // The handle must be built before the move below, which leaves the pointer empty.
    TweenHandle h(tween);
    fresh_.push_back(std::move(tween));
    return h;
}

TweenHandle Tweens::To(const Object* owner, const void* target, float duration, std::function<void()> capture,
                       std::function<void(float)> apply) {
    auto t = std::make_shared<Tween>();
    t->timing.duration = std::max(duration, 0.0f);
    t->target = target;
    if (owner) {
        t->alive = owner->aliveToken();
        // Set only with an owner: an empty weak_ptr counts as expired, so watching without a token
        // would kill the tween on its first step.
        t->watchesTarget = true;
    }
    t->capture = std::move(capture);
    t->apply = std::move(apply);
    return Add(std::move(t));
}

namespace {
template <class V>
TweenHandle ValueTween(Tweens& tw, const Object* owner, const void* target, std::function<V()> get,
                       std::function<void(V)> set, V to, float duration) {
    // Both closures share this cell: capture fills it when the tween starts, and apply reads it on
    // each step. From 10 to 20, progress 0.25 sets 12.5 and an overshoot of 1.1 sets 21.
    auto from = std::make_shared<V>();
    return tw.To(
        owner, target, duration, [from, get] { *from = get(); },
        [from, set, to](float p) { set(*from + (to - *from) * p); });
}
}  // namespace

TweenHandle Tweens::Float(const Object* owner, const void* target, std::function<float()> get,
                          std::function<void(float)> set, float to, float duration) {
    return ValueTween<float>(*this, owner, target, std::move(get), std::move(set), to, duration);
}
TweenHandle Tweens::Vec2(const Object* owner, const void* target, std::function<glm::vec2()> get,
                         std::function<void(glm::vec2)> set, glm::vec2 to, float duration) {
    return ValueTween<glm::vec2>(*this, owner, target, std::move(get), std::move(set), to, duration);
}
TweenHandle Tweens::Vec3(const Object* owner, const void* target, std::function<glm::vec3()> get,
                         std::function<void(glm::vec3)> set, glm::vec3 to, float duration) {
    return ValueTween<glm::vec3>(*this, owner, target, std::move(get), std::move(set), to, duration);
}
TweenHandle Tweens::Vec4(const Object* owner, const void* target, std::function<glm::vec4()> get,
                         std::function<void(glm::vec4)> set, glm::vec4 to, float duration) {
    return ValueTween<glm::vec4>(*this, owner, target, std::move(get), std::move(set), to, duration);
}

TweenHandle Tweens::DelayedCall(float seconds, std::function<void()> fn, const Object* owner) {
    // With zero duration the tween finishes on the first step at or past its delay, so onComplete
    // serves as the timer. The target is null, so Kill(target) can't find it; cancel it through
    // the handle or tie it to an owner.
    auto h = To(owner, nullptr, 0.0f, nullptr, nullptr);
    h.SetDelay(seconds).SetEase(Ease::Linear).OnComplete(std::move(fn));
    return h;
}

std::shared_ptr<Sequence> Tweens::NewSequence(TweenHandle* handle) {
    auto s = std::make_shared<Sequence>();
    // An empty sequence has length 0 and, with the default single loop, completes in the next
    // Update, so fill it before then.
    TweenHandle h = Add(s);
    if (handle) *handle = h;
    return s;
}

int Tweens::Kill(const void* target, bool complete) {
    // Tweens without a target store null, so a null argument would otherwise match all of them.
    if (!target) return 0;
    int n = 0;
    auto killIn = [&](std::vector<std::shared_ptr<Tween>>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The index loop and the owning copy are needed because onKill and onComplete may add
            // tweens, which can reallocate the list.
            auto t = list[i];
            // Children of a sequence are skipped, since their sequence drives them.
            if (t->target == target && t->active() && !t->inSequence()) {
                t->Kill(complete);
                ++n;
            }
        }
    };
    killIn(tweens_);
    killIn(fresh_);
    return n;
}

void Tweens::KillAll(bool complete) {
    // Works on a snapshot, so tweens added by the callbacks survive this call.
    auto all = tweens_;
    all.insert(all.end(), fresh_.begin(), fresh_.end());
    for (auto& t : all)
        if (!t->inSequence()) t->Kill(complete);
}

bool Tweens::IsTweening(const void* target) const {
    for (const auto* list : {&tweens_, &fresh_})
        for (const auto& t : *list)
            if (t->target == target && t->active()) return true;
    return false;
}

size_t Tweens::activeCount() const {
    size_t n = 0;
    for (const auto* list : {&tweens_, &fresh_})
        for (const auto& t : *list)
            if (t->active() && !t->inSequence()) ++n;
    return n;
}

void Tweens::Update(float dt, float unscaledDt) {
    updating_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        auto t = tweens_[i];  // callbacks may add tweens
        if (t->inSequence() || !t->active()) continue;
        t->Advance(t->realTime ? unscaledDt : dt);
    }
    updating_ = false;
    // Tweens placed in a sequence leave the list here; the sequence's own entry keeps them alive.
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->active() || t->inSequence(); });
    // Tweens made this frame show their start state now and run from the next frame on.
    std::vector<std::shared_ptr<Tween>> fresh;
    // Swapping the list out lets callbacks in the loop below add tweens to fresh_ without
    // disturbing the iteration. Those wait for the next Update.
    fresh.swap(fresh_);
    for (auto& t : fresh) {
        if (t->inSequence() || !t->active()) continue;
        // Without a delay this captures the start value and applies progress 0. A zero-length
        // tween finishes right here and is not kept.
        t->GoTo(0.0f);
        if (t->active()) tweens_.push_back(t);
    }
}

void Tweens::OnPhase(Phase phase) {
    if (phase != Phase::AfterUpdate) return;
    Update(app_.time().deltaTime, app_.time().unscaledDeltaTime);
}

namespace {
Tweens& Of(Transform& t) {
    return Tweens::Of(t.gameObject().app());
}
const Object* Owner(Transform& t) {
    return &t.gameObject();
}
}  // namespace

TweenHandle DoScale(Transform& t, glm::vec3 to, float duration) {
    // The closures hold a bare pointer and rely on the owner check: once the game object's token
    // expires, GoTo kills the tween before calling them.
    Transform* p = &t;
    return Of(t).Vec3(
        Owner(t), p, [p] { return p->localScale; }, [p](glm::vec3 v) { p->localScale = v; }, to, duration);
}
TweenHandle DoScale(Transform& t, float to, float duration) {
    return DoScale(t, glm::vec3(to), duration);
}
TweenHandle DoMove(Transform& t, glm::vec3 to, float duration) {
    Transform* p = &t;
    return Of(t).Vec3(
        Owner(t), p, [p] { return p->position(); }, [p](glm::vec3 v) { p->SetPosition(v); }, to, duration);
}
TweenHandle DoLocalMove(Transform& t, glm::vec3 to, float duration) {
    Transform* p = &t;
    return Of(t).Vec3(
        Owner(t), p, [p] { return p->localPosition; }, [p](glm::vec3 v) { p->localPosition = v; }, to,
        duration);
}
TweenHandle DoLocalRotate(Transform& t, glm::vec3 euler, float duration) {
    Transform* p = &t;
    // Each Euler angle is interpolated as a plain number, with no search for the shorter way: a
    // start of 350 and a goal of 10 pass through 180.
    return Of(t).Vec3(
        Owner(t), p, [p] { return p->localEulerAngles(); }, [p](glm::vec3 v) { p->SetLocalEulerAngles(v); },
        euler, duration);
}

namespace {
float LocalZ(const Transform& t) {
    glm::quat q = t.localRotation;
    // Gives the Z angle in -180..180. For a turn about Z alone, the two arguments reduce to the
    // sine and cosine of the angle, so 90 degrees gives atan2(1, 0).
    return glm::degrees(std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)));
}
// Keeps the X and Y turn of the transform and sets its Z angle.
void SetLocalZ(Transform& t, float degrees) {
    // Multiplies in only the missing angle: for a transform turned about Z alone, 30 now and 50
    // wanted makes a turn of 20.
    float current = LocalZ(t);
    t.localRotation = t.localRotation * glm::angleAxis(glm::radians(degrees - current), glm::vec3(0, 0, 1));
}
}  // namespace

TweenHandle DoLocalRotateZBy(Transform& t, float degrees, float duration) {
    Transform* p = &t;
    // The start angle is read once and each step is computed from it, so small errors don't add up
    // and turns beyond 180 work: -360 is at -180 from the start halfway through.
    auto from = std::make_shared<float>(0);
    return Of(t).To(
        Owner(t), p, duration, [p, from] { *from = LocalZ(*p); },
        [p, from, degrees](float k) { SetLocalZ(*p, *from + degrees * k); });
}
TweenHandle DoLocalRotateZ(Transform& t, float degrees, float duration) {
    Transform* p = &t;
    auto from = std::make_shared<float>(0);
    // Interpolates from the measured angle to the goal as numbers, so 170 to -170 turns 340
    // degrees back through 0 instead of 20 forwards.
    return Of(t).To(
        Owner(t), p, duration, [p, from] { *from = LocalZ(*p); },
        [p, from, degrees](float k) { SetLocalZ(*p, *from + (degrees - *from) * k); });
}

TweenHandle DoFloat(App& app, std::weak_ptr<void> owner, const void* target, std::function<float()> get,
                    std::function<void(float)> set, float to, float duration) {
    // No Object owner is passed because the token is attached just below. That is early enough, as
    // the first step happens in Update; an owner already expired by then ends the tween without a
    // write.
    auto h = Tweens::Of(app).Float(nullptr, target, std::move(get), std::move(set), to, duration);
    if (auto t = h.get()) {
        t->alive = std::move(owner);
        t->watchesTarget = true;
    }
    return h;
}

}  // namespace engine
