#pragma once
// What the save manager tells the services that follow the player's progress (the ads, the
// hearts, the reminders), which it knows nothing of. One per App, kept for the whole run.

#include <memory>

#include "backend/api_records.h"
#include "engine/core/app.h"
#include "engine/core/event.h"

namespace game {

class ProgressEvents {
  public:
    // The App's hub (created on first use).
    static ProgressEvents& Of(engine::App& app) {
        if (auto* hub = app.Service<ProgressEvents>()) return *hub;
        return *app.SetService(std::make_unique<ProgressEvents>());
    }

    // The account values of the server (or of the device, for a guest) were taken in.
    engine::Event<const RequestUserInfor&, bool /*guest*/> userInforApplied;
    // The progress of the run is loaded and announced: hearts and reminders start from it.
    engine::Event<> progressReady;
};

}  // namespace game
