#pragma once
// The clock of one tween: start delay, duration, loops and loop kind, turned into the
// eased progress to apply. Pure arithmetic, shared by every kind of tween.
#include "engine/tween/curve.h"
#include "engine/tween/ease.h"

namespace engine {

enum class LoopType {
    Restart,      // every loop runs start to end
    Yoyo,         // odd loops run backwards
    Incremental,  // every loop continues from where the last one ended
};

struct TweenTiming {
    float duration = 0;
    float delay = 0;
    int loops = 1;  // -1 repeats forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    const Curve* curve = nullptr;  // when set, replaces the ease

    struct Sample {
        bool started = false;  // the start delay has passed
        bool finished = false;
        int loop = 0;        // index of the running loop
        float progress = 0;  // eased progress within the loop, with the loop direction applied
    };
    // Where a tween stands `elapsed` seconds after it was created.
    Sample At(float elapsed) const;
    // Total length including the delay; infinite loops report a negative value.
    float TotalDuration() const;
    float EaseProgress(float linear) const;
};

}  // namespace engine
