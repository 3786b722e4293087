/*
 * Raises the click event and keeps the graphic's tint in step with the button's state on
 * LateUpdate; the disabled look wins over the pressed one, and OnDisable restores white.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"

namespace engine {

void Button::OnPointerClick(const PointerEventData&) {
    if (interactable) onClick.Raise();
}

void Button::LateUpdate() {
    Graphic* g = targetGraphic ? targetGraphic : gameObject().GetComponent<Graphic>();
    if (!g) return;
    g->stateTint = !interactable ? disabledTint : pressed_ ? pressedTint : Color{1, 1, 1, 1};
}

void Button::OnDisable() {
    pressed_ = false;
    if (Graphic* g = targetGraphic ? targetGraphic : gameObject().GetComponent<Graphic>())
        g->stateTint = {1, 1, 1, 1};
}

}  // namespace engine
