/*
 * Shows a streak banner as a chain of tweens: Active sets the text and sprite, scales the banner
 * up from zero, holds it and then calls Deactive, which shrinks it and hides its children. The
 * stages share the _tween handle, so killing that stops whichever one is running. Awake registers
 * the banner for its App and listens for kills; OnDestroy undoes both.
 */
#include "hud/kill_streak_text.h"

#include "engine/ui/image.h"
#include "match/match_events.h"
#include "match/player.h"
#include "match/tank_fx.h"

namespace game {

KillStreakText* KillStreakText::GetInstance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<KillStreakText>() : nullptr;
}

const char* KillStreakText::TextFor(int killStreak) {
    switch (killStreak) {
        case 2:
            return DOUBLE_SKILL_TEXT;
        case 3:
            return TRIPPLE_SKILL_TEXT;
        case 4:
            return QUADRA_SKILL_TEXT;
        case 5:
            return PENTAKILL_SKILL_TEXT;
        default:
            return GODLIKE_SKILL_TEXT;
    }
}

int KillStreakText::BackgroundFor(int killStreak) {
    // Streaks 2, 3 and 4 give 0, 1 and 2; any other value gives 3, so a streak of 7 uses the last
    // sprite.
    return killStreak >= 2 && killStreak <= 4 ? killStreak - 2 : 3;
}

void KillStreakText::Awake() {
    app().instances().Set<KillStreakText>(this);
    // A kill of the local tank that makes a streak of two or more, on the banner registered last.
    killEvent_ = MatchEvents::Of(app()).kill.Add([this](Player& killer) {
        if (app().instances().Get<KillStreakText>() == this && killer.killStreak() >= 2)
            Active(killer.killStreak());
    });
}

void KillStreakText::OnDestroy() {
    app().instances().ClearIf<KillStreakText>(this);
    MatchEvents::Of(app()).kill.Remove(killEvent_);
}

void KillStreakText::RemapReferences(const engine::CloneMap& map) {
    map.Remap(text);
    map.Remap(background);
}

void KillStreakText::Active(int killStreak) {
    // Without this, a shrink still running from the previous streak would go on and hide the
    // children of the new banner.
    _tween.Kill();
    shown_ = TextFor(killStreak);
    shownBackground_ = BackgroundFor(killStreak);
    fx::SetText(text.get(), shown_);
    if (background) background->sprite = backgroundSprites[shownBackground_];
    engine::Transform& banner = transform();
    for (engine::Transform* child : banner.children()) child->gameObject().SetActive(true);
    banner.localScale = glm::vec3(0);
    _tween = engine::DoScale(banner, 1.0f, POP_SECONDS)
                 .SetEase(engine::Ease::OutQuart)
                 .SetUpdate(true)
                 .OnComplete([this] {
                     // Replaces the finished pop's handle with that of the hold, so a new streak
                     // during the hold also cancels the pending Deactive.
                     _tween = engine::Tweens::Of(app())
                                  .DelayedCall(
                                      HOLD_SECONDS, [this] { Deactive(); }, &gameObject())
                                  .SetUpdate(true);
                 });
    app().events().Emit("kill_streak", {{"streak", killStreak}, {"text", shown_}});
}

void KillStreakText::Deactive() {
    _tween.Kill();
    engine::Transform& banner = transform();
    _tween = engine::DoScale(banner, 0.0f, POP_SECONDS)
                 .SetEase(engine::Ease::InQuart)
                 .SetUpdate(true)
                 .OnComplete([this] {
                     for (engine::Transform* child : transform().children())
                         child->gameObject().SetActive(false);
                     // Cleared only once the shrink has ended, so shownText() still returns the
                     // streak while the banner is leaving.
                     shown_.clear();
                     shownBackground_ = -1;
                 });
}

}  // namespace game
