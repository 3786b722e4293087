#pragma once
// The hearts-and-tokens bar that the menus and the match share: hearts (signed-in players only),
// the "+" button that opens the heart shop, and the token counter in the guest's or the signed-in
// player's colours. One per scene that shows it.

#include <cstdint>
#include <functional>

#include "engine/core/app.h"
#include "menus/stats_bar.h"

namespace engine {
class Animator;
class Image;
class Label;
}  // namespace engine

namespace game {

class StatsUI : public engine::Behaviour<StatsUI>, public StatsBar {
  public:
    engine::Label* heartTxt = nullptr;
    engine::Label* txtCooldown = nullptr;  // present, not written
    engine::Label* tokenTxt = nullptr;
    engine::GameObject* heartBar = nullptr;
    engine::Animator* heartAnimator = nullptr;
    engine::GameObject* addHeartBtn = nullptr;
    engine::Image* tokenImage = nullptr;
    engine::Image* tokenBarImage = nullptr;
    engine::Color tokenBarColors[2] = {{0.1f, 0.12f, 0.18f, 0.85f}, {0.36f, 0.22f, 0.5f, 0.85f}};
    // Opens the heart page of the mini-shop (set by the scene that has one).
    std::function<void()> openHeartShop;
    // False where another component runs the token counter up to the balance (the main menu).
    bool writesTokenText = true;

    // The bar of the App running now, if its scene shows one.
    static StatsUI* Instance();
    // Builds the bar at the top of a canvas.
    static StatsUI* Create(engine::Transform& parent);

    bool IsVisible() const override;
    void SetVisible(bool visible) override;

    void UpdateTokenText(int32_t amount);
    void UpdateHeartText(int32_t amount);
    void ActiveAddHeartBtn(bool isActive);
    void OnAddHeartTap();
    void OnLivesCountdownUpdated(double secondsLeft, int32_t lives);
    void OnLivesCountdownFinished(int32_t lives);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    // Shows the balances held now.
    void ShowBalance();
    engine::EventId livesEvent_ = 0;
    engine::EventId balanceEvent_ = 0;
};

}  // namespace game
