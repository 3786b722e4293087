#pragma once
// Receives the analytics SDK's push-messaging callbacks: logs them and leaves showing and
// opening to the SDK.

#include "platform/analytics_sdk.h"

namespace engine {
class App;
}

namespace game {

class CarrowenListener final : public platform::PushListener {
  public:
    explicit CarrowenListener(engine::App& app) : app_(app) {}
    bool OnNotificationReceived(const std::string& title) override;
    bool OnNotificationClicked(const std::string& title) override;
    void OnNotificationCancelled(const std::string& title) override;
    void OnTokenRefresh(const std::string& token) override;
    void OnOtherNotificationReceived() override;

  private:
    engine::App& app_;
};

}  // namespace game
