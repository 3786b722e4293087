#pragma once
// The HUD box that shows how many special bullets the local tank still holds.

#include <cstdint>

#include "engine/core/app.h"

namespace game {

class BoxBulletUI : public engine::Behaviour<BoxBulletUI> {
  public:
    engine::Ref<engine::GameObject> amountTxt;

    static BoxBulletUI* GetInstance();
    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& map) override { map.Remap(amountTxt); }

    // Shows the box for red or green bullets; any other type leaves it as it is.
    void Active(int32_t amountBullet, int32_t bulletType);
    void SetBullet(int32_t amount);
    void Deactive();

    bool shown() const { return shown_; }
    int32_t shownType() const { return type_; }
    int32_t shownAmount() const { return amount_; }

  private:
    engine::EventId ammoEvent_ = 0;
    bool shown_ = false;
    int32_t type_ = 0, amount_ = 0;
};

}  // namespace game
