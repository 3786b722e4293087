/*
 * Keeps one idle clock per App, created on first use; without a current App, reporting does
 * nothing and nobody is idle.
 */
#include "match/idle_check.h"

#include "engine/core/app.h"

namespace game {

IdleCheck& IdleCheck::Of(engine::App& app) {
    if (auto* c = app.Service<IdleCheck>()) return *c;
    return *app.SetService(std::make_unique<IdleCheck>());
}

void IdleCheck::ReportAction(engine::App& app) {
    Of(app).lastAction = app.time().time;
}

bool IdleCheck::IsIdle(engine::App& app) {
    IdleCheck& c = Of(app);
    // With Timeout 300 and an action at 50, 350 is not yet idle.
    return app.time().time - c.lastAction > static_cast<float>(c.Timeout);
}

void IdleCheck::ReportAction() {
    if (engine::App* app = engine::App::Current()) ReportAction(*app);
}

bool IdleCheck::IsIdle() {
    engine::App* app = engine::App::Current();
    return app && IsIdle(*app);
}

}  // namespace game
