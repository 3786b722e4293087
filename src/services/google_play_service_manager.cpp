/*
 * Keeps one sign-in manager per App in a service holder. Constructing it configures the games
 * client and starts the sign-in, whose callback fills in the id.
 */
#include "services/google_play_service_manager.h"

#include "engine/core/app.h"
#include "platform/games_client.h"

namespace game {
namespace {
struct Holder {
    std::unique_ptr<GooglePlayServiceManager> manager;
};
}  // namespace

GooglePlayServiceManager* GooglePlayServiceManager::Instance(engine::App& app) {
    auto* h = app.Service<Holder>();
    return h ? h->manager.get() : nullptr;
}

GooglePlayServiceManager& GooglePlayServiceManager::Create(engine::App& app) {
    // A second call returns the first manager, so no new sign-in starts.
    if (auto* existing = Instance(app)) return *existing;
    auto* h = app.SetService(std::make_unique<Holder>());
    h->manager = std::make_unique<GooglePlayServiceManager>(app);
    return *h->manager;
}

GooglePlayServiceManager::GooglePlayServiceManager(engine::App& app) : app_(app) {
    // Init comes first, because the sign-in uses client_.
    Init();
    SignInGooglePlay();
}

GooglePlayServiceManager::~GooglePlayServiceManager() = default;

void GooglePlayServiceManager::Init() {
    client_ = std::make_unique<platform::GamesClient>(app_);
    client_->Configure(true, true, false);
}

void GooglePlayServiceManager::SignInGooglePlay() {
    // The success flag is not looked at; _id takes whatever id the answer carries.
    client_->Authenticate(true, [this](bool, const platform::GamesUser& user) {
        _id = user.id;
        app_.log().Info("-" + user.id + "-" + user.userName + "-" + user.id);
    });
}

}  // namespace game
