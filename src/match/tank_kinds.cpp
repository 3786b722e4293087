#include "match/match_kinds.h"

namespace game {

void RegisterTankKinds() {}

}  // namespace game
