/*
 * Builds and samples scalar curves whose keys are joined by cubic Hermite segments. Linear and
 * Smooth work out the tangents and hand the keys to the constructor, whose sort by time Evaluate's
 * binary search depends on. Outside the keys the nearest end value holds.
 */
#include "engine/tween/curve.h"

#include <algorithm>

namespace engine {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::sort(keys_.begin(), keys_.end(),
              [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::Smooth(const std::vector<std::pair<float, float>>& points) {
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < points.size(); ++i) {
        // End points stay flat; inner ones take the slope between their neighbours, so 0,0 then
        // 1,5 then 2,4 gives 2 in the middle. Neighbours are taken in the order given, before
        // sorting.
        float slope = 0;
        if (i > 0 && i + 1 < points.size()) {
            float dt = points[i + 1].first - points[i - 1].first;
            slope = dt != 0 ? (points[i + 1].second - points[i - 1].second) / dt : 0.0f;
        }
        keys.push_back({points[i].first, points[i].second, slope, slope});
    }
    return Curve(std::move(keys));
}

float Curve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    // The early returns leave time strictly between the first and last key, so next is valid and
    // has a predecessor.
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
