/*
 * Registers factories by component name; each adds its component to the object it is given and
 * returns it, without using the content reader. The APIManager factory also connects rewarded
 * videos to the ads manager.
 */
#include "startup/startup_kinds.h"

#include "account/login_service.h"
#include "backend/api_manager.h"
#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "menus/share_ui_manager.h"
#include "services/ads_manager.h"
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
        auto* api = go.AddComponent<APIManager>();
        // Rewarded videos (the wheel's video spin) go to the ads manager; without one they fail.
        api->showRewardedVideo = [](APIManager::Action done, APIManager::Action failed) {
            // The ads manager is looked up at each request, so it may be created after the
            // APIManager. Without one, `failed` is called at once, if set, so the requester gets
            // an answer.
            if (AdsManager* ads = AdsManager::Instance())
                ads->RequestShowRewardedAds(std::move(done), std::move(failed));
            else if (failed)
                failed();
        };
        return api;
    });
    ComponentKinds::Register("LoginService", [](GameObject& go, ContentReader&) -> engine::Component* {
        return go.AddComponent<LoginService>();
    });
    // A ShareUIManager factory registered earlier is kept; this one only fills the gap, so the
    // result depends on which registration runs first.
    if (!ComponentKinds::Find("ShareUIManager")) {
        ComponentKinds::Register("ShareUIManager", [](GameObject& go, ContentReader&) -> engine::Component* {
            return go.AddComponent<ShareUIManager>();
        });
    }
}

}  // namespace game
