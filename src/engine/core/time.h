#pragma once
// The App's view of time for the current frame.

namespace engine {

struct Time {
    float time = 0;           // scaled game time since start
    double timeAsDouble = 0;  // the same, without float rounding over long runs
    float deltaTime = 0;      // scaled length of this frame (the fixed step inside FixedUpdate)
    float unscaledTime = 0;   // unscaled time at the start of this frame
    double unscaledTimeAsDouble = 0;
    float unscaledDeltaTime = 0;       // unscaled length of this frame
    double realtimeSinceStartup = 0;   // real seconds since the App started, read live
    float fixedDeltaTime = 0.02f;      // length of one physics step (scaled)
    float fixedTime = 0;               // scaled time of the latest physics step
    float timeScale = 1;               // 0 pauses scaled time
    float maximumDeltaTime = 1.f / 3;  // a longer frame counts as this long
    int targetFrameRate = -1;          // frames per second the run loop aims at; -1 is unlimited
    long frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
