/*
 * Shows one message line, then fades it and returns it to its controller. _tween holds first the
 * timer and then the fade, so a single Kill stops whichever is pending.
 */
#include "menus/system_message.h"

#include "engine/ui/label.h"
#include "engine/ui/ui_tweens.h"
#include "menus/system_message_controller.h"

namespace game {

void SystemMessage::Active(const std::string& msg) {
    // A line reused early may still have a timer that would hide the new text.
    _tween.Kill();
    gameObject().SetActive(true);
    if (text) {
        text->SetText(msg);
        // The previous fade left the alpha at 0.
        text->color.a = 1;
    }
    _tween = engine::Tweens::Of(app())
                 .DelayedCall(
                     SHOW_SECONDS,
                     [this] {
                         if (!text) return Deactive();
                         _tween = engine::DoFade(*text, 0, FADE_SECONDS).SetUpdate(true).OnComplete([this] {
                             Deactive();
                         });
                     },
                     &gameObject())
                 .SetUpdate(true);
}

void SystemMessage::Deactive() {
    _tween.Kill();
    gameObject().SetActive(false);
    if (parent) parent->BackFreeList(this);
}

void SystemMessage::RemapReferences(const engine::CloneMap& map) {
    map.Remap(text);
    map.Remap(parent);
}

}  // namespace game
