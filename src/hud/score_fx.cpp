/*
 * Writes a token reward onto a floating label, followed inline by the coin icon for a guest or a
 * signed-in player.
 */
#include "hud/score_fx.h"

#include <string>

#include "match/tank_fx.h"
#include "persistence/game_data.h"

namespace game {

void ScoreFX::SetText(int32_t token) {
    app().log().Info("Set Score FX: " + std::to_string(token));
    const char* icon = GameData::Instance().IsGuest() ? "guest_coin" : "coin2";
    fx::SetText(text ? text.get() : &gameObject(),
                "+ " + std::to_string(token) + "<sprite=\"" + icon + "\" index=0>");
}

}  // namespace game
