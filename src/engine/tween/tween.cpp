/*
 * Steps a tween to an absolute time: GoTo samples the timing, runs capture and onStart once,
 * applies the progress and finishes when the loops are used up. Completed and killed are separate
 * end states, and either one makes later calls return early. A Sequence overrides GoTo to turn its
 * time into a loop and a local time, and Drive then calls GoTo on each child that has started.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Tween::Finish() {
    completed_ = true;
    if (onComplete) {
        // Runs a copy, so the callback can replace onComplete without destroying the function
        // being executed.
        auto fn = onComplete;
        fn();
    }
}

void Tween::Kill(bool complete) {
    if (!active()) return;
    if (complete && !TargetGone()) {
        // An endless tween reports -1, so it is applied where it stands and falls through to the
        // kill. A tween that completes here skips onKill.
        GoTo(std::max(TotalDuration(), elapsed_));
        if (completed_) return;
    }
    killed_ = true;
    if (onKill) onKill();
}

bool Tween::GoTo(float elapsed) {
    if (!active()) return false;
    if (TargetGone()) {
        // Ends before capture, apply or a callback can touch the vanished target.
        killed_ = true;
        return false;
    }
    elapsed_ = elapsed;
    TweenTiming t = timing;
    t.curve = curve.empty() ? nullptr : &curve;
    auto s = t.At(elapsed_);
    if (!s.started) return true;
    if (!started_) {
        started_ = true;
        if (capture) capture();
        if (onStart) onStart();
        // onStart may have killed this tween, in which case nothing is applied.
        if (!active()) return false;
    }
    if (apply) apply(s.progress);
    if (onUpdate) onUpdate();
    if (s.finished && active()) Finish();
    return active();
}

Sequence::Sequence() {
    timing.ease = Ease::Linear;
    timing.duration = 0;
}

void Sequence::Insert(float at, std::shared_ptr<Tween> t) {
    t->inSequence_ = true;
    float total = t->TotalDuration();
    // The child's length is read now, so set its delay, duration and loops before inserting it. An
    // endless child adds no length beyond its start.
    end_ = std::max(end_, at + std::max(total, 0.0f));
    lastStart_ = at;
    entries_.push_back({at, std::move(t), nullptr});
    timing.duration = Length();
}

void Sequence::Append(std::shared_ptr<Tween> t) {
    Insert(end_, std::move(t));
}
void Sequence::Join(std::shared_ptr<Tween> t) {
    float at = lastStart_;
    Insert(at, std::move(t));
    lastStart_ = at;
}
void Sequence::AppendInterval(float seconds) {
    end_ += std::max(seconds, 0.0f);
    timing.duration = Length();
}
void Sequence::AppendCallback(std::function<void()> fn) {
    InsertCallback(end_, std::move(fn));
}
void Sequence::InsertCallback(float at, std::function<void()> fn) {
    entries_.push_back({at, nullptr, std::move(fn)});
    end_ = std::max(end_, at);
    timing.duration = Length();
}

float Sequence::Length() const {
    return end_;
}

float Sequence::TotalDuration() const {
    TweenTiming t = timing;
    t.duration = Length();
    return t.TotalDuration();
}

void Sequence::Drive(float local, int loop) {
    if (loop != lastLoop_) {
        // A new loop replays the timeline from its start.
        lastLoop_ = loop;
        for (auto& e : entries_) {
            e.fired = false;
            if (e.tween) {
                // Clearing started_ makes the child capture its start values again.
                e.tween->completed_ = false;
                e.tween->killed_ = false;
                e.tween->started_ = false;
            }
        }
    }
    for (auto& e : entries_) {
        if (local < e.start) continue;
        if (e.tween) {
            if (e.tween->completed_ || e.tween->killed_) continue;
            e.tween->GoTo(local - e.start);
        } else if (!e.fired) {
            e.fired = true;
            if (e.callback) e.callback();
        }
        if (!active()) return;
    }
}

bool Sequence::GoTo(float elapsed) {
    if (!active()) return false;
    elapsed_ = elapsed;
    float t = elapsed - timing.delay;
    if (t < 0) return true;
    if (!started_) {
        started_ = true;
        if (onStart) onStart();
    }
    float len = Length();
    int loops = timing.loops;
    bool finished = false;
    int loop = 0;
    float local = t;
    if (len <= 0) {
        finished = loops >= 0;
    } else {
        loop = static_cast<int>(std::floor(t / len));
        if (loops >= 0 && loop >= std::max(loops, 1)) {
            finished = true;
            loop = std::max(loops, 1) - 1;
            local = len;
        } else {
            local = t - loop * len;
        }
    }
    // With a length of 2, a step from 1.9 to 2.1 would otherwise skip whatever was due in the last
    // 0.1.
    if (loop != lastLoop_) Drive(len, lastLoop_);  // close the previous loop at its end
    Drive(local, loop);
    if (!active()) return false;
    if (onUpdate) onUpdate();
    if (finished && active()) Finish();
    return active();
}

}  // namespace engine
