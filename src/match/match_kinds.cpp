#include "match/match_kinds.h"

namespace game {

void RegisterMatchKinds() {
    RegisterPoolKinds();
    RegisterRulesKinds();
    RegisterTankKinds();
    RegisterPickupKinds();
}

}  // namespace game
