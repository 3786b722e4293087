/*
 * Keeps one record per unordered pair of body slots, stamped with the step that last saw it. The
 * stamp tells duplicates, continuing pairs and ended pairs apart, so one Update call must carry a
 * whole step's overlaps.
 */
#include "engine/physics/trigger_pairs.h"

#include <algorithm>

namespace engine {

// The lower index fills the high half, so slots (7, 3) and (3, 7) share one key.
std::uint64_t TriggerPairs::Key(BodyId a, BodyId b) {
    auto lo = std::min(a.index, b.index), hi = std::max(a.index, b.index);
    return (std::uint64_t{lo} << 32) | hi;
}

std::vector<TriggerEvent> TriggerPairs::Update(const std::vector<std::pair<BodyId, BodyId>>& overlaps) {
    ++step_;
    std::vector<TriggerEvent> events;
    for (auto [a, b] : overlaps) {
        if (a.index > b.index) std::swap(a, b);
        // Stamp 0 cannot equal step_, which is at least 1 here, so a fresh record passes the
        // duplicate test.
        auto [it, inserted] = pairs_.try_emplace(Key(a, b), Pair{a, b, 0});
        if (it->second.step == step_) continue;  // duplicate within this step
        // A slot reused by a new body is a new pair.
        if (!inserted && (it->second.a != a || it->second.b != b)) {
            it->second = Pair{a, b, 0};
            inserted = true;
        }
        it->second.step = step_;
        events.push_back({inserted ? TriggerEvent::Kind::Enter : TriggerEvent::Kind::Stay, a, b});
    }
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.step != step_) {
            events.push_back({TriggerEvent::Kind::Exit, it->second.a, it->second.b});
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    return events;
}

// A forgotten pair that overlaps again later reports Enter, not Stay.
void TriggerPairs::Forget(BodyId body) {
    std::erase_if(pairs_, [&](const auto& kv) { return kv.second.a == body || kv.second.b == body; });
}

}  // namespace engine
