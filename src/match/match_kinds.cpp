#include "match/match_kinds.h"

#include "match/match_layers.h"
#include "match/match_meshes.h"
#include "util/game_sounds.h"

namespace game {

void RegisterMatchKinds() {
    MatchLayers::Register();
    RegisterMatchMeshes();
    RegisterGameSounds();  // the match's content names its sounds
    RegisterPoolKinds();
    RegisterRulesKinds();
    RegisterTankKinds();
    RegisterPickupKinds();
    RegisterBotKinds();
}

}  // namespace game
