#pragma once
// The single entry point of event tracking: each event goes to analytics as a named event with
// text parameters (a JSON line in the data folder's analytics file).

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/app.h"

namespace game {

enum class TrackingEventID : int32_t {
    START_ROUND = 0,
    END_ROUND = 1,
    USE_HEART = 2,
    WATCH_ADS = 3,
    INVITE_FRIEND = 4,
    CLICK_GIFT = 5,
    BUY_ITEM = 6,
    INVITATION_GIFT = 7,
    SPIN = 8,
    PLAYER_SCORE = 9,
};

const char* TrackingEventName(TrackingEventID id);

class TrackingManager {
  public:
    explicit TrackingManager(engine::App& app) : app_(app) {}
    static TrackingManager& Instance();

    // Events whose parameters are known here; others are refused with a log line.
    void TrackEvent(TrackingEventID id, const std::vector<int32_t>& datas);
    // The analytics records of this run, oldest first.
    const std::vector<nlohmann::ordered_json>& tracked() const { return tracked_; }

  private:
    engine::App& app_;
    std::vector<nlohmann::ordered_json> tracked_;
};

}  // namespace game
