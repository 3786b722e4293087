#pragma once
// The game's side of the analytics SDK: starts it with the deployment's key, names the user,
// sets the push listener and logs each tracked action as a timed event.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class App;
}
namespace platform {
class AnalyticsSdk;
}

namespace game {

class AnalyticsService {
  public:
    explicit AnalyticsService(engine::App& app);
    ~AnalyticsService();
    void TrackAnalyticsEvent(const std::string& eventName,
                             const std::vector<std::pair<std::string, std::string>>& params);
    platform::AnalyticsSdk& sdk() { return *sdk_; }

    // Name of the generic event logged before every tracked action.
    static constexpr const char* GENERIC_EVENT = "game_action";

  private:
    engine::App& app_;
    std::unique_ptr<platform::AnalyticsSdk> sdk_;
};

// The second app-platform SDK: only started; it receives no events from the game.
class AppPlatformService {
  public:
    explicit AppPlatformService(engine::App& app);
    bool IsInit() const { return isInit_; }
    const std::string& App() const { return app_name_; }

  private:
    bool isInit_ = false;
    std::string app_name_;
};

}  // namespace game
