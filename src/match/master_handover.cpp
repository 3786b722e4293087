/*
 * Counts tenure and one candidate's unbroken lead, and names that candidate once both are long
 * enough.
 */
#include "match/master_handover.h"

#include <algorithm>
#include <cmath>

namespace game {

int MasterHandover::Needed(int ownPing) const {
    // The larger margin counts: 200 ms gives 50, so 150; 60 ms gives 15, so 20 applies and 40
    // results.
    const int margin = std::max(rules_.marginMs, static_cast<int>(std::lround(ownPing * rules_.marginShare)));
    return ownPing - margin;
}

std::optional<int32_t> MasterHandover::Step(double dt, int ownPing, int32_t candidate, int candidatePing) {
    tenure_ += dt;
    const bool better = candidate != 0 && candidatePing > 0 && candidatePing < Needed(ownPing);
    if (!better) {
        Reset();
        return std::nullopt;
    }
    // A new candidate starts from zero.
    if (candidate != candidate_) {
        candidate_ = candidate;
        since_ = 0;
    } else {
        since_ += dt;
    }
    if (since_ < rules_.sustainSeconds || tenure_ < rules_.minTenureSeconds) return std::nullopt;
    Reset();
    return candidate;
}

}  // namespace game
