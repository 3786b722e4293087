#pragma once
// The ranking of the main menu: the game API's current leaderboard in the server's order (its
// first 100 entries), the player's own rank and score in a row of its own, and the time left
// until the leaderboard ends. A spinner covers the list while it loads; a failed request
// closes the panel with "Download error!". Guests get the leaderboard without a row of theirs.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backend/api_records.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/tween/tweens.h"
#include "menus/base_panel.h"

namespace engine {
class CanvasGroup;
class GameObject;
class Label;
struct Sprite;
class Transform;
}  // namespace engine

namespace game {

class APIManager;
class RankingList;

class RankingPanel : public engine::Behaviour<RankingPanel, BasePanel> {
  public:
    static constexpr int ROWS = 100;
    static constexpr const char* DOWNLOAD_ERROR = "Download error!";

    engine::GameObject* TitleWarning = nullptr;
    RankingList* myRankingList = nullptr;
    engine::GameObject* content = nullptr;
    engine::GameObject* pRankingList = nullptr;  // template of an entry row (never shown)
    std::vector<RankingList*> rankingLists;
    LeaderBoardData leaderBoardData;
    engine::CanvasGroup* canvasGroupLoading = nullptr;
    engine::GameObject* loading = nullptr;
    std::vector<const engine::Sprite*> flagSprites;
    engine::Label* leaderboardEndTimeTxt = nullptr;
    bool isRankingDataLoad = false;

    // Builds the panel (closed) under a canvas element.
    static RankingPanel* Create(engine::Transform& parent);
    // "yyyy-MM-ddTHH:mm:ss" (with an optional "Z" or fraction) as UTC; nothing when unreadable.
    static std::optional<std::chrono::system_clock::time_point> ParseDate(const std::string& text);
    // "{0} days {1} hours remaining" from `now` to `end`.
    static std::string RemainingText(std::chrono::system_clock::time_point end,
                                     std::chrono::system_clock::time_point now);

    void Open() override;
    void Close() override;
    void ShowRanking();
    // Creates the 100 entry rows, on the first opening only (the row-building reset of the
    // ranking, apart from the panels' UIReset on closing).
    void CreateRows();
    void Loading(bool value);
    void UpdateLeaderboardEndTime();
    void GetData();
    const engine::Sprite* GetLangFlag(const std::string& code) const;
    void OnRequestLeaderboardDataSuccess(const std::string& jsonData);
    void OnRequestLeaderboardDataFailed(const std::string& msg);
    // Development aid: the sample answer shipped with the content.
    void GetExampleData();

    void OnDestroy() override;

  private:
    engine::Routine LoadRankingScoreCo();
    void Unsubscribe();
    APIManager* _apiManager = nullptr;
    bool _isInit = false;
    std::chrono::system_clock::time_point _leaderboardEndTime{};
    engine::RoutineHandle load_;
    engine::EventId ok_ = 0, failed_ = 0;
    engine::TweenHandle spin_, fade_;
    glm::vec3 restScale_{1};
    engine::GameObject* popup_ = nullptr;
};

}  // namespace game
