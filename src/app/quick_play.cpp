#include "app/quick_play.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "account/login_service.h"
#include "engine/http/http_client.h"
#include "menus/share_ui_manager.h"
#include "net/engine/net_system.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "services/tracking_manager.h"
#include "session/network_manager_custom.h"
#include "util/audio_manager.h"

namespace app {
using game::LoginService;
using game::LoginServiceType;

namespace {

// The sign-in kind of the stored sign-in; a guest when none is stored or it cannot be read.
LoginServiceType StoredLoginType(engine::App& app) {
    std::string text = app.prefs().GetString(LoginService::KEY_LOGIN_DATA, "");
    if (text.empty()) return LoginServiceType::GUEST;
    auto data = nlohmann::json::parse(text, nullptr, false);
    if (!data.is_object() || !data.contains("LoginType") || !data["LoginType"].is_number_integer())
        return LoginServiceType::GUEST;
    int type = data["LoginType"].get<int>();
    if (type < 0 || type > static_cast<int>(LoginServiceType::NONE)) return LoginServiceType::GUEST;
    return static_cast<LoginServiceType>(type);
}

}  // namespace

void QuickPlay::Awake() {
    // Kept from creation on: the first scene may finish loading before the first frame.
    app().DontDestroyOnLoad(&gameObject());
}

void QuickPlay::Start() {
    if (net::NetSystem* ns = net::NetSystem::Of(app())) {
        callbacksOn_ = &ns->client();
        callbacksOn_->AddCallbacks(this);
    }
    StartRoutine(Run());
}

void QuickPlay::OnDestroy() {
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
    callbacksOn_ = nullptr;
}

engine::Routine QuickPlay::Run() {
    // Start-up: the stored sign-in (a guest without one) and the player's progress.
    LoginService::SetCurLoginServiceType(StoredLoginType(app()));
    game::GameData& data = game::GameData::Instance();
    co_await engine::NextFrame();
    if (!LoginService::IsGuestUser()) {
        // A signed-in player plays with the account the server holds, which the start-up scene
        // loads: its hearts, and a progress record that defaults must never overwrite.
        const double until = app().time().realtimeSinceStartup + kAccountTimeout;
        while (!game::SaveGameManager::Of(app()).sessionReady()) {
            if (app().time().realtimeSinceStartup > until) {
                Fail("The account was not loaded within 60 s: check the game API server and the sign-in");
                co_return;
            }
            co_await engine::NextFrame();
        }
    }
    // Tracking starts once the player is known, as the start-up scene's tap to start would have it.
    if (game::TrackingManager& tracking = game::TrackingManager::Of(app()); !tracking.isInit())
        tracking.Init();
    // The game-mode panel's rules for starting a match.
    if (!LoginService::IsGuestUser() && data.Heart() <= 0) {
        Fail("Oops! You ran out of hearts");
        co_return;
    }
    app().prefs().SetInt("KV_gameMode", mode);
    if (auto* ui = game::ShareUIManager::Instance()) ui->ActiveLoadingPanel(true, "Find Match ...");
    game::NetworkManagerCustom::StartMatch(region, static_cast<game::GameMode>(mode), map);
    if (auto* audio = game::AudioManager::GetInstance()) audio->Play2D(audio->startGameSFX);
    co_await engine::WaitSecondsRealtime(kJoinTimeout);
    if (joined_ || exitCode != 0) co_return;
    if (callbacksOn_) callbacksOn_->Disconnect();
    Fail("No match joined within 10 s: connection failed, please try again");
}

void QuickPlay::OnJoinedRoom() {
    joined_ = true;
}

void QuickPlay::OnDisconnected(net::DisconnectCause cause) {
    if (exitCode != 0) return;
    if (game::IsVersionRefusal(cause)) {
        Fail("The relay does not accept this version of the game: please update the game");
        return;
    }
    if (cause != net::DisconnectCause::None && cause != net::DisconnectCause::ClientRequested) {
        Fail(std::string("Connection failed (") + net::CauseName(cause) + "), please try again");
        return;
    }
    // The match connection ended as asked (the player left): the run is over.
    if (joined_) StartRoutine(QuitWhenDelivered());
}

engine::Routine QuickPlay::QuitWhenDelivered() {
    // What a signed-in player earned reaches the server first (a later start would resend it),
    // and so do the requests under way (the round's tracking).
    const double until = app().time().realtimeSinceStartup + kDeliveryTimeout;
    while (app().time().realtimeSinceStartup < until) {
        game::SaveGameManager& save = game::SaveGameManager::Of(app());
        const bool saved = LoginService::IsGuestUser() ||
                           (save.pendingUpdates().empty() && !save.isRequestSave && !save.isSendDataToServer);
        const auto* tracking = app().Service<game::TrackingManager>();
        const bool tracked = !tracking || tracking->queued().empty();
        if (saved && tracked && engine::HttpClient::Of(app()).inFlight() == 0) break;
        co_await engine::NextFrame();
    }
    app().Quit();
}

void QuickPlay::Fail(const std::string& message) {
    std::fprintf(stderr, "rivetfall: %s\n", message.c_str());
    app().log().Error(message);
    app().events().Emit("play_failed", {{"message", message}});
    exitCode = 1;
    app().Quit();
}

}  // namespace app
