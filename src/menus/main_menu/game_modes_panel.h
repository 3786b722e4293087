#pragma once
// The panel between the main menu's play button and matchmaking: measures every region's ping
// and players, preselects the fastest region and the map of the day, applies the heart gate and
// starts the match, with time-outs on the measurement and on finding a match.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "match/match_types.h"
#include "menus/base_panel.h"

namespace engine {
class Dropdown;
class GameObject;
class Label;
class TextField;
class Transform;
}  // namespace engine

namespace game {

class GameModeTab;
class RegionOption;

class GameModesPanel : public engine::Behaviour<GameModesPanel, BasePanel> {
  public:
    static constexpr float TIME_UPDATE_PLAYER_LIVE_INTERVAL = 10.0f;
    static constexpr int AMOUNT_MAP = 3;
    static constexpr float MEASURE_TIMEOUT = 10.0f;
    static constexpr float MATCH_TIMEOUT = 10.0f;
    static constexpr const char* OUT_OF_HEARTS_MESSAGE = "Oops! You ran out of hearts";
    static constexpr const char* BAD_CODE_MESSAGE =
        "A room code has 6 letters and digits, as your friend sees it";
    static constexpr const char* NO_ROOM_MESSAGE = "No room has the code {0}, or it is full";

    engine::GameObject* selectMapContainer = nullptr;
    engine::Dropdown* mapDropDown = nullptr;
    std::vector<GameModeTab*> tabs;
    std::vector<RegionOption*> regionsOptions;
    engine::Label* playersLiveTxt = nullptr;
    // "FASTEST" beside the best region's row, shown once a measurement has chosen it.
    engine::GameObject* bestBadge = nullptr;
    engine::TextField* roomCodeField = nullptr;  // the code a friend shared

    // Builds the panel (closed) under a canvas element.
    static GameModesPanel* Create(engine::Transform& parent);
    // The map of the day: day of the month of a UTC time, modulo the number of maps.
    static int MapOfTheDay(std::chrono::system_clock::time_point utc);

    void Init() override;
    void Open() override;
    void OnRefreshTap();
    void OnSelectGameMode(GameMode mode);
    // A free-for-all in a private room of the selected region; its code is shown in the arena.
    void OnCreatePrivateRoomTap();
    // Joins the private room whose code is in the code field.
    void OnJoinPrivateRoomTap();
    void OnSelectRegion(int id);
    void OnDropdownMapChanged(int change) { _selectMap = change; }
    bool CanPlay() const;
    std::string GetCurrentRegion() const;
    void UpdatePlayersLive(int players);
    void OnPingRegionCompleted(const std::string& name, int ping, int player);

    int selectedMap() const { return _selectMap; }
    const std::map<std::string, std::array<int, 2>>& regions() const { return _regions; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Routine Measure();
    engine::Routine MeasureTimeout();
    engine::Routine MatchTimeout();
    void StartMeasurement();
    void StopMeasurement();
    void UseOnlineRegions();
    void ConnectionFailed();
    void OnMatchmakingFailed();
    void OnPrivateRoomFailed(const std::string& code);
    bool BeginMatch();
    void StartPrivate(const std::string& region, const std::string& code, bool create);
    void ShowBest(int index);

    std::map<std::string, std::array<int, 2>> _regions;
    float _timeCount = 0;
    bool _isFetchingData = false;
    int _selectMap = 0;
    engine::RoutineHandle measure_, measureTimeout_, matchTimeout_;
    engine::EventId pingHandler_ = 0, failedHandler_ = 0, privateFailedHandler_ = 0;
};

}  // namespace game
