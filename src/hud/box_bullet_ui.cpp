/*
 * Shows, fills and hides the special bullet box as the local ammunition event reports changes.
 * Awake registers the box as the App's instance and subscribes; each event then ends in Active or
 * Deactive, and OnDestroy takes back both the registration and the subscription.
 */
#include "hud/box_bullet_ui.h"

#include <fmt/format.h>

#include <string>

#include "match/match_events.h"
#include "match/match_types.h"
#include "match/tank_fx.h"

namespace game {

BoxBulletUI* BoxBulletUI::GetInstance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<BoxBulletUI>() : nullptr;
}

void BoxBulletUI::Awake() {
    app().instances().Set<BoxBulletUI>(this);
    // The local tank's special ammunition, shown by the box the HUD registered last.
    ammoEvent_ = MatchEvents::Of(app()).localAmmoChanged.Add([this](int32_t ammo, int32_t bulletType) {
        // Each living box has its own subscription, so one that has been replaced must ignore the
        // event.
        if (app().instances().Get<BoxBulletUI>() != this) return;
        if (bulletType == static_cast<int32_t>(BulletType::RED_POWER) ||
            bulletType == static_cast<int32_t>(BulletType::GREEN_BOUNCE))
            Active(ammo, bulletType);
        else
            Deactive();
    });
}
void BoxBulletUI::OnDestroy() {
    app().instances().ClearIf<BoxBulletUI>(this);
    MatchEvents::Of(app()).localAmmoChanged.Remove(ammoEvent_);
}

void BoxBulletUI::Active(int32_t amountBullet, int32_t bulletType) {
    app().log().Info("Bullet box: " + std::to_string(amountBullet) + " of type " +
                     std::to_string(bulletType));
    // Active can be called directly, past the event's own filter, so the type is checked before
    // any state changes.
    if (bulletType != static_cast<int32_t>(BulletType::RED_POWER) &&
        bulletType != static_cast<int32_t>(BulletType::GREEN_BOUNCE))
        return;
    type_ = bulletType;
    SetBullet(amountBullet);
    shown_ = true;
    gameObject().SetActive(true);
}

void BoxBulletUI::SetBullet(int32_t amount) {
    amount_ = amount;
    fx::SetText(amountTxt.get(), fmt::format("x{}", amount));
}

void BoxBulletUI::Deactive() {
    // type_ and amount_ keep their last values while the box is hidden.
    shown_ = false;
    gameObject().SetActive(false);
}

}  // namespace game
