/*
 * Writes each push callback to the App's log, except the token refresh, which does nothing.
 * Received and clicked both return false, so the SDK goes on with its own handling.
 */
#include "services/carrowen_listener.h"

#include "engine/core/app.h"

namespace game {

bool CarrowenListener::OnNotificationReceived(const std::string& title) {
    app_.log().Info("Notification received: " + title);
    return false;
}

bool CarrowenListener::OnNotificationClicked(const std::string& title) {
    app_.log().Info("Notification clicked: " + title);
    return false;
}

void CarrowenListener::OnNotificationCancelled(const std::string& title) {
    app_.log().Info("Notification cancelled: " + title);
}

// The token is neither stored nor logged.
void CarrowenListener::OnTokenRefresh(const std::string&) {}

// This callback brings no title, so the log line is fixed.
void CarrowenListener::OnOtherNotificationReceived() {
    app_.log().Info("Notification from another sender received");
}

}  // namespace game
