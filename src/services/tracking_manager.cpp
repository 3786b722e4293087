#include "services/tracking_manager.h"

#include "account/login_service.h"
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
    return i >= 0 && i < 10 ? table[i] : none;
}

struct AsText {
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(ActionLocation v) const { return ActionLocationName(v); }
    std::string operator()(ShareType v) const { return ShareTypeName(v); }
    std::string operator()(BuyType v) const { return BuyTypeName(v); }
    std::string operator()(const std::string& v) const { return v; }
};

struct AsNumber {
    std::optional<int32_t> operator()(int32_t v) const { return v; }
    template <class E>
    std::optional<int32_t> operator()(E v) const {
        return static_cast<int32_t>(v);
    }
    std::optional<int32_t> operator()(const std::string&) const { return std::nullopt; }
};

}  // namespace

TrackingManager::TrackingManager(engine::App& app) : app_(app) {
    // The game API client may come and go with scenes; its answers are only logged.
    if (auto* api = app.instances().Get<APIManager>()) {
        successHandler_ = api->OnSendTrackingSuccess.Add([](std::string) {});
        failureHandler_ = api->OnSendTrackingFailed.Add(
            [this](std::string message) { app_.log().Error("Tracking event not sent: " + message); });
    }
}

TrackingManager::~TrackingManager() {
    if (auto* api = app_.instances().Get<APIManager>()) {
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

void TrackingManager::Init() {
    if (_isInit) return;
    _appPlatformService = std::make_unique<AppPlatformService>(app_);
    _analyticsService = std::make_unique<AnalyticsService>(app_);
    _isInit = true;
}

std::optional<std::vector<std::pair<std::string, std::string>>> TrackingManager::AnalyticsParams(
    TrackingEventID id, const std::vector<TrackValue>& datas) {
    const EventKeys& keys = KeysOf(id);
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
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < keys.server.size(); ++i) {
        std::optional<int32_t> v = std::visit(AsNumber{}, datas[i]);
        if (!v) return std::nullopt;
        json[keys.server[i]] = *v;
    }
    return json.dump();
}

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
    if (auto* api = app_.instances().Get<APIManager>())
        api->SendTrackingEvent(static_cast<int32_t>(EventID), *json);
}

}  // namespace game
