/*
 * Starts the analytics SDK when the service is constructed and turns each tracked action into a
 * generic event followed by a named one. The second class here only turns a status setting into a
 * ready flag and an app name.
 */
#include "services/analytics_service.h"

#include "account/login_service.h"
#include "engine/core/app.h"
#include "persistence/game_data.h"
#include "platform/analytics_sdk.h"
#include "services/carrowen_listener.h"

namespace game {

AnalyticsService::AnalyticsService(engine::App& app)
    : app_(app), sdk_(std::make_unique<platform::AnalyticsSdk>(app.options().dataDir)) {
    sdk_->Start(app.settings().GetString("analytics.api_key", "LOCALANALYTICSKEY000"), true, true, true);
    app_.log().Info("AgentVersion: " + sdk_->AgentVersion());
    app_.log().Info("ReleaseVersion: " + sdk_->ReleaseVersion());
    sdk_->SetAge(0);
    // The user id is chosen once, at construction; guests share the id "Guest".
    sdk_->SetUserId(LoginService::IsGuestUser() ? "Guest" : GameData::Of(app).UserID());
    sdk_->SetPushListener(std::make_shared<CarrowenListener>(app));
    sdk_->SetLocationReporting(true);
}

// Defined here, where AnalyticsSdk is a complete type, as the unique_ptr member needs.
AnalyticsService::~AnalyticsService() = default;

void AnalyticsService::TrackAnalyticsEvent(const std::string& eventName,
                                           const std::vector<std::pair<std::string, std::string>>& params) {
    platform::AnalyticsSdk::Params map(params.begin(), params.end());
    sdk_->LogEvent(GENERIC_EVENT);
    // Parameters go along only from two entries up: with none or one, the event is logged by name
    // alone.
    std::string status =
        map.size() >= 2 ? sdk_->LogEvent(eventName, &map, true) : sdk_->LogEvent(eventName, nullptr, true);
    app_.log().Info("Analytics record status: " + status);
    // Ended right after it was logged, so the timed event never stays open.
    sdk_->EndTimedEvent(eventName);
}

AppPlatformService::AppPlatformService(engine::App& app) {
    // The dependency check of the stand-in answers at once with the status from the settings.
    std::string status = app.settings().GetString("platform.app_sdk_status", "Available");
    // Any other status leaves isInit_ false and the name empty.
    if (status == "Available") {
        app_name_ = "[DEFAULT]";
        isInit_ = true;
    } else {
        app.log().Error("Could not resolve all app platform dependencies: " + status);
    }
}

}  // namespace game
