#include "hud/kill_streak_text.h"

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

void KillStreakText::Awake() {
    app().instances().Set<KillStreakText>(this);
}
void KillStreakText::OnDestroy() {
    app().instances().ClearIf<KillStreakText>(this);
}

void KillStreakText::Active(int killStreak) {
    StopRoutine(timer_);
    shown_ = TextFor(killStreak);
    fx::SetText(text.get(), shown_);
    IsActive = true;
    if (text) text->SetActive(true);
    timer_ = StartRoutine(HideLater());
}

engine::Routine KillStreakText::HideLater() {
    co_await engine::WaitSecondsRealtime(2.0f);  // pop-in and hold
    Deactive();
}

void KillStreakText::Deactive() {
    StopRoutine(timer_);
    IsActive = false;
    shown_.clear();
    if (text) text->SetActive(false);
}

}  // namespace game
