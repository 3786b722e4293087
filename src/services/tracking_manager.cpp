/*
 * Turns each tracked event into an analytics call and, for signed-in players, a queued request to
 * the game API. TrackEvent builds both forms from one key table and Enqueue adds the server form
 * to outbox_. Pump sends the front event, and OnAnswer removes it, holds the queue or sets a pause
 * before pumping again. While inFlight_ is true the front of outbox_ must stay the event that was
 * sent, because OnAnswer acts on the front.
 */
#include "services/tracking_manager.h"

#include "account/login_service.h"
#include "backend/api_constant.h"
#include "backend/api_manager.h"
#include "engine/core/app.h"
#include "persistence/game_data.h"
#include "services/analytics_service.h"

namespace game {
namespace {

// The keys of each event's elements, by position: the analytics parameter and the server key.
struct EventKeys {
    std::vector<const char*> analytics;
    std::vector<const char*> server;
};

// Rows are found by the enumeration's value, so their order must follow TrackingEventID. An id
// outside the table gets empty key lists, which need no data and give no parameters.
const EventKeys& KeysOf(TrackingEventID id) {
    static const EventKeys none{};
    static const EventKeys table[] = {
        /* START_ROUND */ {{}, {}},
        /* END_ROUND */ {{"Level", "Token"}, {"Level", "Token"}},
        /* USE_HEART */ {{"Level", "Hearts"}, {"Level", "Hearts"}},
        /* WATCH_ADS */ {{"Level", "Hearts", "Location", "Token"}, {"Level", "Hearts", "Location", "Token"}},
        /* INVITE_FRIEND */ {{"Level", "Location", "ShareType"}, {"Level", "Location", "ShareType"}},
        /* CLICK_GIFT */ {{}, {}},
        /* BUY_ITEM */ {{"BuyType", "Token"}, {"BuyType", "Token"}},
        /* INVITATION_GIFT */ {{"Heart"}, {"Heart"}},
        /* SPIN */ {{"Hearts"}, {"Hearts"}},
        /* PLAYER_SCORE */ {{"Level", "Token"}, {"Level", "Token"}},
    };
    auto i = static_cast<int32_t>(id);
    // The 10 is the number of rows; a row added to the table is reached only once this bound grows
    // with it.
    return i >= 0 && i < 10 ? table[i] : none;
}

// Enumerations go to analytics by name and to the server by value: BuyType::BUY_SKIN is "BUY_SKIN"
// here and 5 in AsNumber.
struct AsText {
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(ActionLocation v) const { return ActionLocationName(v); }
    std::string operator()(ShareType v) const { return ShareTypeName(v); }
    std::string operator()(BuyType v) const { return BuyTypeName(v); }
    std::string operator()(const std::string& v) const { return v; }
};

// The template takes the enumerations. Text has no number and gives nullopt, which makes
// ServerJson give up the whole object.
struct AsNumber {
    std::optional<int32_t> operator()(int32_t v) const { return v; }
    template <class E>
    std::optional<int32_t> operator()(E v) const {
        return static_cast<int32_t>(v);
    }
    std::optional<int32_t> operator()(const std::string&) const { return std::nullopt; }
};

constexpr double kFirstRetrySeconds = 0.5;
constexpr double kLongestRetrySeconds = 8;

}  // namespace

TrackingManager::TrackingManager(engine::App& app) : app_(app) {
    // The game API client may come and go with scenes; each send's own answer drives the queue
    // and its log, so these only listen.
    if (auto* api = app.instances().Get<APIManager>()) {
        successHandler_ = api->OnSendTrackingSuccess.Add([](std::string) {});
        failureHandler_ = api->OnSendTrackingFailed.Add([](std::string) {});
    }
}

TrackingManager::~TrackingManager() {
    if (auto* api = app_.instances().Get<APIManager>()) {
        // A waiting WakeUp would resume into this object, so it is stopped before the members go.
        if (!wake_.done()) api->StopRoutine(wake_);
        if (successHandler_) api->OnSendTrackingSuccess.Remove(successHandler_);
        if (failureHandler_) api->OnSendTrackingFailed.Remove(failureHandler_);
    }
}

TrackingManager& TrackingManager::Instance() {
    return Of(*engine::App::Current());
}

TrackingManager& TrackingManager::Of(engine::App& app) {
    if (auto* s = app.Service<TrackingManager>()) return *s;
    return *app.SetService(std::make_unique<TrackingManager>(app));
}

// A repeated call changes nothing, so pointers from analytics() and appPlatform() stay valid.
void TrackingManager::Init() {
    if (_isInit) return;
    _appPlatformService = std::make_unique<AppPlatformService>(app_);
    _analyticsService = std::make_unique<AnalyticsService>(app_);
    _isInit = true;
}

std::optional<std::vector<std::pair<std::string, std::string>>> TrackingManager::AnalyticsParams(
    TrackingEventID id, const std::vector<TrackValue>& datas) {
    const EventKeys& keys = KeysOf(id);
    // Too few elements give nothing at all, while surplus ones are ignored.
    if (datas.size() < keys.analytics.size()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> params;
    for (std::size_t i = 0; i < keys.analytics.size(); ++i)
        params.emplace_back(keys.analytics[i], std::visit(AsText{}, datas[i]));
    return params;
}

std::optional<std::string> TrackingManager::ServerJson(TrackingEventID id,
                                                       const std::vector<TrackValue>& datas) {
    const EventKeys& keys = KeysOf(id);
    if (datas.size() < keys.server.size()) return std::nullopt;
    // The ordered type keeps the table's key order. WATCH_ADS with 3, 2, AT_HOME and 40 gives
    // Level 3, Hearts 2, Location 2, Token 40.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < keys.server.size(); ++i) {
        std::optional<int32_t> v = std::visit(AsNumber{}, datas[i]);
        if (!v) return std::nullopt;
        json[keys.server[i]] = *v;
    }
    return json.dump();
}

// The two forms are independent: an event with a text element where a number belongs still reaches
// analytics, but is not queued for the server.
void TrackingManager::TrackEvent(TrackingEventID EventID, const std::vector<TrackValue>& datas) {
    if (!_isInit) {
        app_.log().Warning(std::string("Tracking before start-up dropped: ") + TrackingEventName(EventID));
        return;
    }
    bool guest = LoginService::IsGuestUser();
    if (auto params = AnalyticsParams(EventID, datas)) {
        params->insert(params->begin(), {"UserID", guest ? "Guest" : GameData::Of(app_).UserID()});
        _analyticsService->TrackAnalyticsEvent(TrackingEventName(EventID), *params);
        app_.events().Emit("tracked", {{"name", TrackingEventName(EventID)}, {"server", !guest}});
    }
    std::optional<std::string> json = ServerJson(EventID, datas);
    if (!json || guest) return;
    QueuedTrackingEvent event;
    event.id = static_cast<std::int32_t>(EventID);
    event.json = std::move(*json);
    // The time and the player are taken now and not on sending, so an event that waits keeps its
    // own moment, and Pump can tell whose it is.
    event.eventTime = APIManager::GetJavascriptTime(GameData::Of(app_).UTCNow());
    event.userId = GameData::Of(app_).UserID();
    Enqueue(std::move(event));
}

void TrackingManager::Enqueue(QueuedTrackingEvent event) {
    held_ = false;  // a signed-in player tracks again
    if (outbox_.size() >= kMaxQueuedEvents) {
        // The oldest waiting event makes room; the one in flight (the front) stays.
        const auto oldest = outbox_.begin() + (inFlight_ ? 1 : 0);
        // Only the first drop of a spell is logged; the count starts again after the next accepted
        // event.
        if (droppedInSpell_++ == 0)
            app_.log().Warning(std::string("Tracking queue full (") + std::to_string(kMaxQueuedEvents) +
                               " events): the oldest waiting events are dropped");
        outbox_.erase(oldest);
        ++dropped_;
    }
    outbox_.push_back(std::move(event));
    Pump();
}

// Sends the oldest event when nothing is in flight and its pause is over.
void TrackingManager::Pump() {
    // Called after every change to the queue, so it has to be harmless at any time. With no API
    // client the events just stay until a later call.
    if (inFlight_ || held_ || outbox_.empty()) return;
    auto* api = app_.instances().Get<APIManager>();
    if (!api) return;
    const double now = app_.time().realtimeSinceStartup;
    if (now < retryAt_) {
        // The done() check keeps one wake-up pending, however many events arrive during the pause.
        if (wake_.done()) wake_ = api->StartRoutine(WakeUp(static_cast<float>(retryAt_ - now)));
        return;
    }
    const std::string user = GameData::Of(app_).UserID();
    // Events left by another player are not sent under the one signed in now. Nothing is in flight
    // at this point, so the front may be removed.
    while (!outbox_.empty() && outbox_.front().userId != user) {
        app_.log().Warning(std::string("Tracking event of a signed-out player dropped: ") +
                           TrackingEventName(static_cast<TrackingEventID>(outbox_.front().id)));
        outbox_.pop_front();
        ++dropped_;
    }
    if (outbox_.empty()) return;
    const QueuedTrackingEvent& e = outbox_.front();
    // Set before the call: if the answer came during it, setting the flag afterwards would undo
    // OnAnswer's reset and block the queue.
    inFlight_ = true;
    api->SendTrackingEvent(
        e.id, e.json, [this](const UWebResponse<std::string>& r) { OnAnswer(r); }, e.eventTime);
}

engine::Routine TrackingManager::WakeUp(float seconds) {
    // Waits in real time because retryAt_ is measured on realtimeSinceStartup.
    co_await engine::WaitSecondsRealtime(seconds);
    Pump();
}

// An accepted event leaves the queue, an ended session holds the queue, a refusal drops the event,
// and anything else keeps it at the front for another try.
void TrackingManager::OnAnswer(const UWebResponse<std::string>& r) {
    inFlight_ = false;
    if (outbox_.empty()) return;
    const long code = r.ResponseCode();
    const std::string name = TrackingEventName(static_cast<TrackingEventID>(outbox_.front().id));
    if (!r.isError() && code == APIConstant::REQUEST_CODE_GET_USER_SUCCESS) {
        if (failures_ > 0 || droppedInSpell_ > 0)
            app_.log().Info("Tracking events sent again after " + std::to_string(failures_) +
                            " failed attempts (" + std::to_string(droppedInSpell_) + " dropped)");
        outbox_.pop_front();
        failures_ = 0;
        droppedInSpell_ = 0;
        retryAt_ = 0;
        Pump();
        return;
    }
    if (code == APIConstant::REQUEST_CODE_BAD_REQUEST) {
        // A body that cannot be read as a RespondStatus leaves -1, and the answer is then judged
        // by its status code below.
        int errorType = -1;
        try {
            errorType = FromJson<RespondStatus>(r.GetResponseData()).data.error_type;
        } catch (const JsonRecordError&) {
        }
        if (errorType == APIConstant::ERROR_TYPE_GAME_SESSION_ERROR) {
            // The player is being signed out: the queue waits for the next signed-in event.
            app_.log().Warning("Tracking event not sent: the game session ended; " +
                               std::to_string(outbox_.size()) + " events wait for the next sign-in");
            // The event stays at the front and nothing is pumped; Enqueue lifts the hold.
            held_ = true;
            return;
        }
    }
    // Statuses 408 and 429 ask for patience, so they are retried. Other 4xx answers are final, and
    // dropping the event lets those behind it go.
    const bool refused = code >= 400 && code < 500 && code != 408 && code != 429;
    if (refused) {
        app_.log().Error("Tracking event not sent: the game API refused " + name + " (status " +
                         std::to_string(code) + "): " + r.GetResponseData());
        outbox_.pop_front();
        Pump();
        return;
    }
    // Not answered, or not now: the same event goes again after a growing pause.
    if (failures_ == 0) {
        const std::string why = r.isError() ? r.ErrorMsg() : "status " + std::to_string(code);
        app_.log().Warning("Tracking event not sent: " + name + " (" + why + "); " +
                           std::to_string(outbox_.size()) + " events wait to be sent again");
    }
    // The cap keeps the counter from overflowing during a long outage.
    failures_ = std::min(failures_ + 1, 1 << 20);
    // The pauses run 0.5, 1, 2, 4 and 8 seconds. The sixth failure would give 0.5 * 32 = 16 and is
    // cut to 8; limiting the shift to 5 keeps it in range.
    retryAt_ = app_.time().realtimeSinceStartup +
               std::min(kLongestRetrySeconds, kFirstRetrySeconds * (1 << std::min(failures_ - 1, 5)));
    Pump();
}

}  // namespace game
