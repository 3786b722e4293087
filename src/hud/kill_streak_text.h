#pragma once
// The HUD banner that names the local player's kill streak ("DOUBLE KILL" and up) for a moment.

#include <string>

#include "engine/core/app.h"

namespace game {

class KillStreakText : public engine::Behaviour<KillStreakText> {
  public:
    static constexpr const char* DOUBLE_SKILL_TEXT = "DOUBLE KILL";
    static constexpr const char* TRIPPLE_SKILL_TEXT = "TRIPPLE KILL";
    static constexpr const char* QUADRA_SKILL_TEXT = "QUADRA KILL";
    static constexpr const char* PENTAKILL_SKILL_TEXT = "PENTAKILL KILL";
    static constexpr const char* GODLIKE_SKILL_TEXT = "GODLIKE KILL";

    bool IsActive = false;
    engine::Ref<engine::GameObject> text;  // the banner's label

    // The banner of the App running now, if its HUD has one.
    static KillStreakText* GetInstance();
    static const char* TextFor(int killStreak);

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& map) override { map.Remap(text); }

    // Shows the streak's text, then hides the banner 2 s later (real time); a new streak restarts.
    void Active(int killStreak);
    void Deactive();
    const std::string& shownText() const { return shown_; }

  private:
    engine::Routine HideLater();
    engine::RoutineHandle timer_;
    std::string shown_;
};

}  // namespace game
