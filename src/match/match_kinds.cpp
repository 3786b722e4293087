/*
 * Passes start-up registration on to five groups, pools first.
 */
#include "match/match_kinds.h"

namespace game {

void RegisterMatchKinds() {
    RegisterPoolKinds();
    RegisterRulesKinds();
    RegisterTankKinds();
    RegisterPickupKinds();
    RegisterBotKinds();
}

}  // namespace game
