#pragma once
// The HUD banner that names the local player's kill streak ("DOUBLE KILL" and up): it pops in,
// stays 1.5 s of real time and shrinks away; a new streak restarts it.

#include <string>

#include "engine/core/app.h"
#include "engine/tween/tweens.h"

namespace engine {
class Image;
struct Sprite;
}  // namespace engine

namespace game {

class KillStreakText : public engine::Behaviour<KillStreakText> {
  public:
    static constexpr const char* DOUBLE_SKILL_TEXT = "DOUBLE KILL";
    static constexpr const char* TRIPPLE_SKILL_TEXT = "TRIPPLE KILL";
    static constexpr const char* QUADRA_SKILL_TEXT = "QUADRA KILL";
    static constexpr const char* PENTAKILL_SKILL_TEXT = "PENTAKILL KILL";
    static constexpr const char* GODLIKE_SKILL_TEXT = "GODLIKE KILL";
    static constexpr float POP_SECONDS = 0.5f;
    static constexpr float HOLD_SECONDS = 1.5f;

    bool IsActive = false;
    engine::Image* background = nullptr;
    engine::Ref<engine::GameObject> text;  // the banner's label
    const engine::Sprite* backgroundSprites[4] = {};
    engine::TweenHandle _tween;

    // The banner of the App running now, if its HUD has one.
    static KillStreakText* GetInstance();
    static const char* TextFor(int killStreak);
    // Index into backgroundSprites for a streak: 2 -> 0 ... 5 and more -> 3.
    static int BackgroundFor(int killStreak);

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& map) override;

    void Active(int killStreak);
    void Deactive();
    const std::string& shownText() const { return shown_; }
    int shownBackground() const { return shownBackground_; }

  private:
    engine::EventId killEvent_ = 0;
    std::string shown_;
    int shownBackground_ = -1;
};

}  // namespace game
