// The game's network-synchronised clock: the network time taken at start-up plus the real
// time elapsed since, unaffected by later changes of the device clock. One per App.
#pragma once

#include <chrono>

namespace game {

class GameData {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    static GameData& Instance();

    // Takes `start` as the time now.
    void SetStartTime(TimePoint start);
    TimePoint UTCNow() const;

  private:
    TimePoint _startTime = std::chrono::system_clock::now();
    double _cacheRealtimeSession = 0;
};

}  // namespace game
