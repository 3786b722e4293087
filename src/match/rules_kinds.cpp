#include "match/match_kinds.h"

namespace game {

void RegisterRulesKinds() {}

}  // namespace game
