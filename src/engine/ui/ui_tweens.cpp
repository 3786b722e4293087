/*
 * Starts tweens on UI components by pairing a getter and a setter for one property and handing
 * both to the Tweens object of the component's app. The component functions all work alike: take
 * the address of the component, pass it as target, and let the captured lambdas read and write it.
 * The material version has no component to find an app from, so the caller supplies the app.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

namespace engine {
namespace {
Tweens& Of(Component& c) {
    return Tweens::Of(c.app());
}
}  // namespace

TweenHandle DoFade(CanvasGroup& g, float to, float duration) {
    // The lambdas copy this pointer, as they may run after the function has returned.
    CanvasGroup* p = &g;
    return Of(g).Float(
        &g, p, [p] { return p->alpha; }, [p](float v) { p->alpha = v; }, to, duration);
}
TweenHandle DoFade(Graphic& g, float to, float duration) {
    // Touches alpha alone, leaving red, green and blue as they are. DoColor writes all four
    // channels, so both on one graphic would compete for alpha.
    Graphic* p = &g;
    return Of(g).Float(
        &g, p, [p] { return p->color.a; }, [p](float v) { p->color.a = v; }, to, duration);
}
TweenHandle DoColor(Graphic& g, Color to, float duration) {
    Graphic* p = &g;
    return Of(g).Vec4(
        &g, p, [p] { return glm::vec4(p->color.r, p->color.g, p->color.b, p->color.a); },
        [p](glm::vec4 v) {
            p->color = {v.x, v.y, v.z, v.w};
        },
        {to.r, to.g, to.b, to.a}, duration);
}
TweenHandle DoAnchorPos(RectTransform& rt, glm::vec2 to, float duration) {
    RectTransform* p = &rt;
    return Of(rt).Vec2(
        &rt, p, [p] { return p->anchoredPosition; }, [p](glm::vec2 v) { p->anchoredPosition = v; }, to,
        duration);
}
TweenHandle DoAnchorPosX(RectTransform& rt, float to, float duration) {
    // Writes x only, so it can run beside DoAnchorPosY; DoAnchorPos sets both axes at each step.
    RectTransform* p = &rt;
    return Of(rt).Float(
        &rt, p, [p] { return p->anchoredPosition.x; }, [p](float v) { p->anchoredPosition.x = v; }, to,
        duration);
}
TweenHandle DoAnchorPosY(RectTransform& rt, float to, float duration) {
    RectTransform* p = &rt;
    return Of(rt).Float(
        &rt, p, [p] { return p->anchoredPosition.y; }, [p](float v) { p->anchoredPosition.y = v; }, to,
        duration);
}
TweenHandle DoSizeDelta(RectTransform& rt, glm::vec2 to, float duration) {
    RectTransform* p = &rt;
    return Of(rt).Vec2(
        &rt, p, [p] { return p->sizeDelta; }, [p](glm::vec2 v) { p->sizeDelta = v; }, to, duration);
}
TweenHandle DoFillAmount(Image& image, float to, float duration) {
    Image* p = &image;
    return Of(image).Float(
        &image, p, [p] { return p->fillAmount; }, [p](float v) { p->fillAmount = v; }, to, duration);
}
TweenHandle DoValue(Slider& slider, float to, float duration) {
    Slider* p = &slider;
    // Goes through SetValue, so each step gets the same handling as any other call to it.
    return Of(slider).Float(
        &slider, p, [p] { return p->value(); }, [p](float v) { p->SetValue(v); }, to, duration);
}
TweenHandle DoFloat(App& app, const UiMaterialPtr& material, const std::string& key, float to,
                    float duration) {
    std::weak_ptr<UiMaterial> weak = material;
    UiMaterial* m = material.get();
    // Neither the weak pointer nor the raw pointer in the lambdas adds a share of ownership. The
    // key is copied because the caller's string may be gone by the next step.
    return DoFloat(
        app, std::weak_ptr<void>(material), m, [m, key] { return m->GetFloat(key); },
        [m, key](float v) { m->SetFloat(key, v); }, to, duration);
}

}  // namespace engine
