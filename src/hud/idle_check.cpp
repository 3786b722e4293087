/*
 * Tells whether the player has been inactive: ReportAction stamps the current game time into one
 * IdleCheck per App, created on first use, and IsIdle tests whether more than Timeout has passed
 * since.
 */
#include "hud/idle_check.h"

#include "engine/core/app.h"

namespace game {

IdleCheck& IdleCheck::Of(engine::App& app) {
    if (auto* c = app.Service<IdleCheck>()) return *c;
    return *app.SetService(std::make_unique<IdleCheck>());
}

IdleCheck& IdleCheck::Current() {
    return Of(*engine::App::Current());
}

void IdleCheck::ReportAction() {
    engine::App& app = *engine::App::Current();
    Of(app).lastAction = app.time().time;
}

bool IdleCheck::IsIdle() {
    engine::App& app = *engine::App::Current();
    IdleCheck& c = Of(app);
    return app.time().time - c.lastAction > static_cast<float>(c.Timeout);
}

}  // namespace game
