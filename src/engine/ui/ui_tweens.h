#pragma once
// Tweens of UI values: group and graphic fades, colours, anchored positions, sizes, image
// fill, slider values and UI material floats.
#include "engine/tween/tweens.h"
#include "engine/ui/ui_material.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
class Slider;

TweenHandle DoFade(CanvasGroup& group, float to, float duration);
TweenHandle DoFade(Graphic& graphic, float to, float duration);
TweenHandle DoColor(Graphic& graphic, Color to, float duration);
TweenHandle DoAnchorPos(RectTransform& rt, glm::vec2 to, float duration);
TweenHandle DoAnchorPosX(RectTransform& rt, float to, float duration);
TweenHandle DoAnchorPosY(RectTransform& rt, float to, float duration);
TweenHandle DoSizeDelta(RectTransform& rt, glm::vec2 to, float duration);
TweenHandle DoFillAmount(Image& image, float to, float duration);
TweenHandle DoValue(Slider& slider, float to, float duration);
// A named float of a UI material; the tween's target is the material.
TweenHandle DoFloat(App& app, const UiMaterialPtr& material, const std::string& key, float to,
                    float duration);

}  // namespace engine
