#pragma once
// The single entry point of event tracking: each event goes to the analytics SDK as a named
// event with text parameters and, for signed-in players, to the game API as a small JSON object
// of integers. Events tracked before Init() (before sign-in) are dropped. Server events wait in
// a bounded queue, kept for the run, and go one at a time in the order tracked; one that gets no
// answer (server down, time-out, 5xx, 408, 429) is sent again after a growing pause.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/u_web_response.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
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

// A server event not yet accepted by the game API.
struct QueuedTrackingEvent {
    std::int32_t id = 0;
    std::string json;
    std::int64_t eventTime = 0;  // milliseconds since 1970, when it was tracked
    std::string userId;
};

class TrackingManager {
  public:
    // Events kept while the game API does not answer; a new one beyond it drops the oldest
    // waiting one (not the one in flight).
    static constexpr std::size_t kMaxQueuedEvents = 256;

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

    const std::deque<QueuedTrackingEvent>& queued() const { return outbox_; }
    std::size_t droppedEvents() const { return dropped_; }

    AnalyticsService* analytics() const { return _analyticsService.get(); }
    AppPlatformService* appPlatform() const { return _appPlatformService.get(); }

  private:
    void Enqueue(QueuedTrackingEvent event);
    void Pump();
    void OnAnswer(const UWebResponse<std::string>& response);
    engine::Routine WakeUp(float seconds);

    engine::App& app_;
    std::deque<QueuedTrackingEvent> outbox_;
    bool inFlight_ = false;
    bool held_ = false;  // the session ended: the queue waits for the next signed-in event
    int failures_ = 0;
    double retryAt_ = 0;
    std::size_t dropped_ = 0;
    std::size_t droppedInSpell_ = 0;
    engine::RoutineHandle wake_;
    std::unique_ptr<AnalyticsService> _analyticsService;
    std::unique_ptr<AppPlatformService> _appPlatformService;
    bool _isInit = false;
    engine::EventId successHandler_ = 0, failureHandler_ = 0;
};

}  // namespace game
