/*
 * Maps elapsed seconds to a loop index and eased progress without keeping state: the delay comes
 * off first, division by the duration gives the loop, and the remainder goes through the curve or
 * ease.
 */
#include "engine/tween/timing.h"

#include <algorithm>
#include <cmath>

namespace engine {

float TweenTiming::EaseProgress(float linear) const {
    // The curve is read at 0..1 progress, not in seconds.
    if (curve && !curve->empty()) return curve->Evaluate(linear);
    return Evaluate(ease, linear);
}

float TweenTiming::TotalDuration() const {
    if (loops < 0) return -1.0f;
    return delay + duration * static_cast<float>(std::max(loops, 1));
}

TweenTiming::Sample TweenTiming::At(float elapsed) const {
    Sample s;
    float t = elapsed - delay;
    if (t < 0) return s;
    s.started = true;
    int loopCount = loops < 0 ? -1 : std::max(loops, 1);
    float linear;
    if (duration <= 0) {
        s.loop = loopCount < 0 ? 0 : loopCount - 1;
        linear = 1.0f;
        s.finished = loopCount >= 0;
    } else {
        float loopsDone = t / duration;
        if (loopCount >= 0 && loopsDone >= static_cast<float>(loopCount)) {
            s.finished = true;
            s.loop = loopCount - 1;
            linear = 1.0f;
        } else {
            s.loop = static_cast<int>(std::floor(loopsDone));
            linear = loopsDone - static_cast<float>(s.loop);
        }
    }
    // The second loop has index 1 and runs backwards, so two yoyo loops finish at the start value.
    bool backwards = loopType == LoopType::Yoyo && (s.loop % 2 == 1);
    float eased = EaseProgress(backwards ? 1.0f - linear : linear);
    // Loop 2 at eased 0.25 yields 2.25.
    if (loopType == LoopType::Incremental) eased += static_cast<float>(s.loop);
    s.progress = eased;
    return s;
}

}  // namespace engine
