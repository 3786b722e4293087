#include "app/client_setup.h"

#include "engine/core/app.h"
#include "engine/nav/nav_kinds.h"
#include "engine/physics/data_block.h"
#include "engine/physics/physics_kinds.h"
#include "engine/render/presentation_kinds.h"
#include "match/match_kinds.h"
#include "startup/startup_kinds.h"

namespace app {

void RegisterAllKinds() {
    engine::RegisterPhysicsKinds();
    engine::RegisterNavKinds();
    engine::RegisterDataBlockKind();
    engine::RegisterPresentationKinds();
    game::RegisterMatchKinds();
    game::RegisterStartupKinds();
}

void InstallSimulation(engine::App& app) {
    engine::InstallPhysics(app);
    engine::InstallNavigation(app);
}

}  // namespace app
