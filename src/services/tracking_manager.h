#pragma once
// The single entry point of event tracking: each event goes to the analytics SDK as a named
// event with text parameters and, for signed-in players, to the game API as a small JSON object
// of integers. Events tracked before Init() (before sign-in) are dropped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "services/tracking_types.h"

namespace engine {
class App;
}
namespace platform {
class AnalyticsSdk;
}

namespace game {

class AnalyticsService;
class AppPlatformService;

class TrackingManager {
  public:
    explicit TrackingManager(engine::App& app);
    ~TrackingManager();
    // The App's instance, created on first use.
    static TrackingManager& Instance();
    static TrackingManager& Of(engine::App& app);

    // Starts the analytics services; called once the user's profile is known.
    void Init();
    bool isInit() const { return _isInit; }
    void TrackEvent(TrackingEventID EventID, const std::vector<TrackValue>& datas);

    // The analytics parameters of an event, or nothing when an element is missing.
    static std::optional<std::vector<std::pair<std::string, std::string>>> AnalyticsParams(
        TrackingEventID id, const std::vector<TrackValue>& datas);
    // The game API's JSON of an event, or nothing when an element is missing or not a number.
    static std::optional<std::string> ServerJson(TrackingEventID id, const std::vector<TrackValue>& datas);

    AnalyticsService* analytics() const { return _analyticsService.get(); }
    AppPlatformService* appPlatform() const { return _appPlatformService.get(); }

  private:
    engine::App& app_;
    std::unique_ptr<AnalyticsService> _analyticsService;
    std::unique_ptr<AppPlatformService> _appPlatformService;
    bool _isInit = false;
    engine::EventId successHandler_ = 0, failureHandler_ = 0;
};

}  // namespace game
