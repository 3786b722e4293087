/*
 * Runs the start-up sequence as a chain of event callbacks and delayed routines. Loading opens a
 * run and takes the guest or the signed-in path; both meet in LoadGameData, and the user-info
 * events report how the load ended. Success shows the tap-to-start button, which leads to
 * LoadMainMenu. The delayed steps carry the run number they were started with and give up once
 * run_ has moved on, while loading_ and loaded_ let one load and one success through per run.
 */
#include "startup/loading_manager.h"

#include "account/lives_system.h"
#include "account/login_service.h"
#include "backend/api_constant.h"
#include "backend/api_manager.h"
#include "backend/download_handler_json.h"
#include "backend/u_web_request_creator.h"
#include "engine/core/app.h"
#include "engine/http/http_client.h"
#include "engine/ui/button.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "services/google_play_service_manager.h"
#include "services/tracking_manager.h"
#include "startup/network_time.h"
#include "startup/ui_loading.h"
#include "util/audio_manager.h"

namespace game {

void LoadingManager::Awake() {
    // The log stays off for the whole run unless the client was asked for a log level.
    if (!app().settings().Has("log.level")) app().log().SetEnabled(false);
    app().time().targetFrameRate = 60;
    app().device().SetKeepAwake(true);
    _uiLoading = gameObject().GetComponent<UILoading>();
    if (!_uiLoading) _uiLoading = gameObject().AddComponent<UILoading>();
    // The buttons must exist before the handlers below are attached. If UILoading's own Awake has
    // built them already, this call returns at once.
    _uiLoading->Build();
    _uiLoading->SetVersion(APIManager::GetGameVersion());
    _uiLoading->guestBtn->onClick.Add([this] { OnGuestTap(); });
    _uiLoading->touchToStartBtn->onClick.Add([this] { TapToStartOnClick(); });
    _uiLoading->playOfflineBtn->onClick.Add([this] { OnPlayOfflineTap(); });
}

void LoadingManager::Start() {
    apiManager = APIManager::Instance();
    livesSystem = &LivesSystem::Instance();
    if (apiManager) {
        // The handlers are in place before Loading starts the first run, so its answers find them.
        // They capture this, hence the ids kept for OnDestroy.
        authSub_ = apiManager->OnRequestAuthencationDataSuccess.Add([this] { LoadGameData(); });
        inforOkSub_ = apiManager->OnRequestUserInforSuccess.Add(
            [this](const RequestUserInfor& infor) { OnRequestUserInforSuccess(infor); });
        inforFailSub_ =
            apiManager->OnRequestUserInforFailed.Add([this](std::string m) { OnRequestUserInforFailed(m); });
    } else {
        app().log().Error("start-up: no game API client in the scene");
    }
    if (!GooglePlayServiceManager::Instance(app())) GooglePlayServiceManager::Create(app());
    TrackingManager::Of(app());
    Loading();
}

void LoadingManager::OnDestroy() {
    // The stored pointer is used only while it still names the current manager; if that one has
    // been replaced or is gone, there is nothing to unsubscribe from.
    if (APIManager* api = APIManager::Instance(); api && api == apiManager) {
        api->OnRequestAuthencationDataSuccess.Remove(authSub_);
        api->OnRequestUserInforSuccess.Remove(inforOkSub_);
        api->OnRequestUserInforFailed.Remove(inforFailSub_);
    }
}

std::string LoadingManager::NetworkTimeUrl() const {
    const auto& s = app().settings();
    // The inner lookup is the fallback of the outer one: net_time.url wins, then
    // api.server_host_url, then the built-in host.
    return s.GetString("net_time.url", s.GetString("api.server_host_url", APIConstant::SERVER_HOST_URL));
}

void LoadingManager::Loading() {
    // The new number makes delayed steps of an earlier run drop out when they wake, so a retry
    // from the error pop-up does not mix with them.
    ++run_;
    loaded_ = false;
    loading_ = false;
    countLoginFailed = 0;
    LoginService* login = LoginService::Instance();
    const LoginData data = login ? login->LoadData() : LoginData{};
    _uiLoading->OnLoadingDataComplete(false);
    // A guest start skips the network time. With a save it loads straight away; without one the
    // run rests here until a button is tapped.
    if (data.LoginType == LoginServiceType::GUEST) {
        if (SaveGameManager::HasGuestSave()) {
            LoadingGuest();
        } else {
            _uiLoading->ActiveLoginBtn(true);
        }
        return;
    }
    // A retry restarts the offer's timer, so the 15 s count from the latest attempt.
    if (offer_.valid()) StopRoutine(offer_);
    offer_ = StartRoutine(OfferOfflineAfter(run_));
    const int run = run_;
    const std::string token = data.AccessToken;
    if (networkTime_.valid()) StopRoutine(networkTime_);
    networkTime_ = StartRoutine(NetworkTime([this, run, token] {
        if (run != run_) return;
        if (!token.empty() && apiManager) {
            // With a token, the load waits for the authentication event, whose handler calls
            // LoadGameData. Without one, the stored login data are cleared and the load starts
            // directly.
            apiManager->SetAuthenticationData(token);
        } else {
            if (LoginService* l = LoginService::Instance()) l->ClearData();
            LoadGameData();
        }
    }));
}

void LoadingManager::OnGuestTap() {
    _uiLoading->OnLoadingDataComplete(false);
    LoadingGuest();
}

void LoadingManager::LoadingGuest() {
    // The guest's start time is the device's own clock, whereas a signed-in start takes it from
    // the server's date header in NetworkTime.
    GameData::Instance().SetStartTime(app().wallClock().UtcNow());
    LoadGameData();
}

void LoadingManager::LoadGameData() {
    if (loading_) return;  // one load per run
    loading_ = true;
    _uiLoading->ActiveLoginBtn(false);
    StartRoutine(LoadAfterDelay(run_));
}

engine::Routine LoadingManager::LoadAfterDelay(int run) {
    co_await engine::WaitSecondsRealtime(kLoadDelaySeconds);
    if (run != run_) co_return;
    SaveGameManager::Of(app()).DoLoadSavedGame();
}

void LoadingManager::OnRequestUserInforSuccess(const RequestUserInfor&) {
    // An answer counts only after this run has asked for a load, and only the first one does; a
    // repeat would initialise the lives and show the start button again.
    if (loaded_ || !loading_) return;
    loaded_ = true;
    StartRoutine(AfterUserInfor(run_));
}

engine::Routine LoadingManager::AfterUserInfor(int run) {
    co_await engine::WaitSecondsRealtime(0.1f);
    if (run != run_) co_return;
    LivesSystem::Instance().Init();
    _uiLoading->OnLoadingDataComplete(true);
    if (offer_.valid()) StopRoutine(offer_);
    TrackingManager& tracking = TrackingManager::Of(app());
    if (!tracking.isInit()) tracking.Init();
}

void LoadingManager::OnRequestUserInforFailed(const std::string& msg) {
    // A failure that comes after a success is ignored. Otherwise the OK button starts a whole new
    // run, which also clears loading_ so that the load can be asked for again.
    if (loaded_) return;
    _uiLoading->ShowInformationPanel(Constants::ERROR_TITTLE,
                                     msg.empty() ? "Something went wrong.\nPlease try again!" : msg,
                                     [this] { Loading(); });
}

engine::Routine LoadingManager::OfferOfflineAfter(int run) {
    co_await engine::WaitSecondsRealtime(kOfflineOfferSeconds);
    if (run != run_ || loaded_) co_return;
    _uiLoading->ShowPlayOfflineOffer(true);
}

void LoadingManager::OnPlayOfflineTap() {
    if (loaded_) return;
    // This voids the signed-in run's pending load and offer. It has to precede LoadingGuest, whose
    // delayed load takes the new number.
    ++run_;
    if (networkTime_.valid()) StopRoutine(networkTime_);
    _uiLoading->ShowPlayOfflineOffer(false);
    _uiLoading->OnLoadingDataComplete(false);
    LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
    // The signed-in run may have set this already, and LoadGameData would then return without
    // loading anything for the guest.
    loading_ = false;
    LoadingGuest();
}

// Tries until a date header can be read, with 0.5 s between attempts and no limit on their number;
// apart from success, only StopRoutine ends it. The answer's status and body are not looked at,
// since the header alone is needed.
engine::Routine LoadingManager::NetworkTime(std::function<void()> onComplete) {
    while (true) {
        while (app().device().internetReachability() == engine::NetworkReachability::NotReachable) {
            app().log().Info("Network error!");
            co_await engine::WaitSecondsRealtime(kNetworkRetrySeconds);
        }
        auto handler = std::make_shared<DownloadHandlerJson>();
        auto request = UWebRequestCreator::GetRequest(NetworkTimeUrl(), handler);
        UWebRequestCreator::SetupRequestHeaders(
            *request, {{"Access-Control-Allow-Credentials", "true"},
                       {"Access-Control-Allow-Headers",
                        "Accept, X-Access-Token, X-Application-Name, X-Request-Sent-Time"},
                       {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                       {"Access-Control-Allow-Origin", "*"}});
        engine::HttpClient::Of(app()).Send(request);
        co_await engine::WaitFor(std::static_pointer_cast<engine::AsyncOperation>(request));
        const std::string date = request->GetResponseHeader("date");
        if (date.empty()) {
            app().log().Info(request->error());
            co_await engine::WaitSecondsRealtime(kNetworkRetrySeconds);
            continue;
        }
        const auto time = ParseHttpDate(date);
        if (!time) {
            app().log().Error("The network time cannot be read: " + date);
            co_await engine::WaitSecondsRealtime(kNetworkRetrySeconds);
            continue;
        }
        GameData::Instance().SetStartTime(*time);
        onComplete();
        co_return;
    }
}

void LoadingManager::TapToStartOnClick() {
    if (auto* audio = AudioManager::GetInstance()) audio->Play2D(audio->playButtonSFX);
    StartRoutine(LoadMainMenu());
}

engine::Routine LoadingManager::LoadMainMenu() {
    co_await engine::NextFrame();
    _uiLoading->OnStartLoading();
    auto load = app().scenes().LoadSceneAsync(Constants::MAINMENU_SCENE_NAME);
    // Holds the new scene back so that the bar can be seen full before the switch.
    load->allowSceneActivation = false;
    while (!load->isDone()) {
        _uiLoading->OnUpdateLoadingProgress(load->progress());
        // From 0.9 on the load counts as ready: the bar jumps to 100%, stays for 0.1 s, and then
        // the scene may activate. Testing the flag as well keeps this branch to a single pass.
        if (load->progress() >= 0.9f && !load->allowSceneActivation) {
            _uiLoading->OnUpdateLoadingProgress(1);
            co_await engine::WaitSecondsRealtime(0.1f);
            load->allowSceneActivation = true;
            co_await engine::NextFrame();
        }
        co_await engine::NextFrame();
    }
}

}  // namespace game
