#include "startup/startup_kinds.h"

#include "account/login_service.h"
#include "backend/api_manager.h"
#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "menus/share_ui_manager.h"
#include "startup/loading_manager.h"

namespace game {

void RegisterStartupKinds() {
    using engine::ComponentKinds;
    using engine::ContentReader;
    using engine::GameObject;
    ComponentKinds::Register("LoadingManager", [](GameObject& go, ContentReader&) -> engine::Component* {
        return go.AddComponent<LoadingManager>();
    });
    ComponentKinds::Register("APIManager", [](GameObject& go, ContentReader&) -> engine::Component* {
        return go.AddComponent<APIManager>();
    });
    ComponentKinds::Register("LoginService", [](GameObject& go, ContentReader&) -> engine::Component* {
        return go.AddComponent<LoginService>();
    });
    if (!ComponentKinds::Find("ShareUIManager")) {
        ComponentKinds::Register("ShareUIManager", [](GameObject& go, ContentReader&) -> engine::Component* {
            return go.AddComponent<ShareUIManager>();
        });
    }
}

}  // namespace game
