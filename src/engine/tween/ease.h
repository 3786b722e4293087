#pragma once
// The standard easing curves: map linear progress 0..1 to eased progress.
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InBack,
    OutBack,
    InOutBack,
};

// Every ease, in declaration order (for galleries and tests).
inline constexpr Ease kAllEases[] = {
    Ease::Linear,     Ease::InSine,  Ease::OutSine,  Ease::InOutSine,  Ease::InQuad,  Ease::OutQuad,
    Ease::InOutQuad,  Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InQuart, Ease::OutQuart,
    Ease::InOutQuart, Ease::InBack,  Ease::OutBack,  Ease::InOutBack,
};

// Eased value of progress t (clamped to 0..1). Back eases overshoot outside 0..1 in between.
float Evaluate(Ease ease, float t);
std::string_view EaseName(Ease ease);

}  // namespace engine
