#include "match/match_kinds.h"

namespace game {

void RegisterPickupKinds() {}

}  // namespace game
