/*
 * Keeps the run's sign-in kind, the stored sign-in and the provider's profile in step. A sign-in
 * has two stages: Login notes the pending kind in cacheLoginServiceType and raises the provider's
 * outcome, then SaveLoginData makes that kind the run's and stores it with the access token.
 * LoadData reads the stored pair back, and ClearData removes it. The run's kind is held in an App
 * service, not in the component, so the static accessors need a current App but no LoginService.
 */
#include "account/login_service.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "account/login_panel.h"
#include "backend/api_manager.h"
#include "engine/core/app.h"
#include "persistence/pref_keys.h"
#include "persistence/save_game_manager.h"
#include "platform/local_identity_provider.h"
#include "platform/secure_key_storage.h"

namespace game {
namespace {

// The run's sign-in kind, kept per App.
struct LoginState {
    LoginServiceType current = LoginServiceType::GUEST;
};

// Creates the state on first use, so a fresh App starts as GUEST. The current App is dereferenced
// directly: callers must have one.
LoginState& State() {
    engine::App& app = *engine::App::Current();
    if (auto* s = app.Service<LoginState>()) return *s;
    return *app.SetService(std::make_unique<LoginState>());
}

// A save still asked for is made as the player it belongs to, before the sign-in kind changes:
// a guest's goes to the device, a signed-in player's to the account's unsent updates.
void FlushPendingSave(engine::App& app) {
    // Does nothing when the App has no save manager or no save is waiting.
    if (auto* saves = app.Service<SaveGameManager>(); saves && saves->isRequestSave) saves->ForceSaveGame();
}

// Tells a sealed token from a plain one in the stored JSON; LoadData checks for it before it tries
// to open the token.
constexpr const char* kSealedPrefix = "sealed:";
// Given to both Seal in Store and Open in LoadData, so the two calls have to keep using the same
// text.
constexpr const char* kTokenPurpose = "rivetfall.login.access_token";

}  // namespace

// With no default case, a compiler can warn when a new kind is left out; the return after the
// switch serves numbers cast from outside the enum.
const char* LoginServiceTypeName(LoginServiceType type) {
    switch (type) {
        case LoginServiceType::FB:
            return "FB";
        case LoginServiceType::GG:
            return "GG";
        case LoginServiceType::TWITTER:
            return "TWITTER";
        case LoginServiceType::EMAIL:
            return "EMAIL";
        case LoginServiceType::GUEST:
            return "GUEST";
        case LoginServiceType::NONE:
            return "NONE";
    }
    return "NONE";
}

LoginService* LoginService::Instance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<LoginService>() : nullptr;
}

LoginServiceType LoginService::CurLoginServiceType() {
    return State().current;
}

void LoginService::SetCurLoginServiceType(LoginServiceType type) {
    State().current = type;
}

void LoginService::Awake() {
    app().ClaimPersistentInstance(this);
}

// Awake's claim decides which component Instance returns; a LoginService that does not hold it
// adds no panel.
void LoginService::Start() {
    if (Instance() == this) LoginPanel::Install(app());
}

void LoginService::OnDestroy() {
    app().instances().ClearIf(this);
}

void LoginService::Store(const LoginData& data) {
    auto& storage = platform::SecureKeyStorage::Of(app());
    nlohmann::ordered_json j;
    // The enum's number is what gets stored, so renumbering the kinds would change what existing
    // entries mean: GG is written as 1.
    j["LoginType"] = static_cast<int>(data.LoginType);
    // An empty token is stored as "" without the prefix, which LoadData reads back as no token and
    // does not try to open.
    j["AccessToken"] = data.AccessToken.empty()
                           ? std::string()
                           : kSealedPrefix + storage.Seal(data.AccessToken, kTokenPurpose);
    auto& prefs = app().prefs();
    prefs.SetString(KEY_LOGIN_DATA, j.dump());
    if (!prefs.Save()) app().log().Error("Saving the sign-in failed: " + prefs.saveError());
}

LoginData LoginService::LoadData() {
    auto& prefs = app().prefs();
    // Writing the default entry first lets a first run go through the same parsing below as any
    // later one.
    if (!prefs.HasKey(KEY_LOGIN_DATA)) Store(LoginData{cacheLoginServiceType, ""});
    LoginData data;
    // With exceptions turned off, malformed text yields a discarded value; it is not an object, so
    // it ends in the error branch.
    const auto j = nlohmann::json::parse(prefs.GetString(KEY_LOGIN_DATA), nullptr, false);
    bool rewrite = false;
    // The object test has to come first, because value() throws on other JSON types. A missing key
    // yields null, which fails the type test.
    if (j.is_object() && j.value("LoginType", nlohmann::json()).is_number_integer() &&
        j.value("AccessToken", nlohmann::json()).is_string()) {
        // Numbers outside the enum fall back to GUEST: 1 gives GG, 6 or -1 gives GUEST. The token
        // is still read in either case.
        const int type = j["LoginType"].get<int>();
        data.LoginType =
            type >= 0 && type <= 5 ? static_cast<LoginServiceType>(type) : LoginServiceType::GUEST;
        const std::string stored = j["AccessToken"].get<std::string>();
        // rfind from position 0 can match only at the start, so this is a prefix test. Of
        // "sealed:AB", the seven prefix characters are cut and "AB" goes to Open.
        if (stored.rfind(kSealedPrefix, 0) == 0) {
            auto token = platform::SecureKeyStorage::Of(app()).Open(stored.substr(std::strlen(kSealedPrefix)),
                                                                    kTokenPurpose);
            if (token) {
                data.AccessToken = *token;
            } else {
                // The kind is kept and the token stays empty; rewrite remains false, so the sealed
                // text is left in the prefs.
                app().log().Warning(
                    "The stored sign-in cannot be opened with this device's key; signing in again is needed");
            }
        } else if (!stored.empty()) {
            data.AccessToken = stored;  // written in the clear by an earlier version
            rewrite = true;
        }
    } else {
        app().log().Error("The stored sign-in cannot be read; starting as a guest");
        data = LoginData{};
        rewrite = true;
    }
    // Seals a token found in the clear, or replaces an unreadable entry with the guest default, so
    // the next load takes the normal path.
    if (rewrite) Store(data);
    SetCurLoginServiceType(data.LoginType);
    return data;
}

// Uses the pending kind, so Login or SetCacheLoginEmailType has to run before it. The flush must
// precede the change of kind, or the guest's waiting save would be made as the new player; guest
// to guest needs none.
void LoginService::SaveLoginData(const std::string& accessToken) {
    if (IsGuestUser() && cacheLoginServiceType != LoginServiceType::GUEST) FlushPendingSave(app());
    SetCurLoginServiceType(cacheLoginServiceType);
    Store(LoginData{cacheLoginServiceType, accessToken});
}

void LoginService::ClearData() {
    // Has to run while the kind is still the signed-in one, for the same reason as in
    // SaveLoginData.
    if (!IsGuestUser()) FlushPendingSave(app());
    if (CurLoginServiceType() == LoginServiceType::FB && providerSession_) providerSession_ = false;
    cacheLoginServiceType = LoginServiceType::GUEST;
    SetCurLoginServiceType(LoginServiceType::GUEST);
    auto& prefs = app().prefs();
    prefs.DeleteKey(KEY_LOGIN_DATA);
    if (!prefs.Save()) app().log().Error("Saving the sign-out failed: " + prefs.saveError());
}

void LoginService::Logout() {
    // The request goes out before ClearData, while the sign-in is still in place; without an API
    // manager only the local part is done.
    if (APIManager* api = APIManager::Instance()) api->RequestSignOut();
    ClearData();
    app().scenes().LoadScene(0);
}

bool LoginService::IsFirstOpenApp() const {
    // A missing key counts as 1, so an install that has stored nothing yet is on its first open.
    return app().prefs().GetInt(PrefKeys::FIRST_OPEN_APP, 1) == 1;
}

void LoginService::SetFirstOpenApp(bool value) {
    app().prefs().SetInt(PrefKeys::FIRST_OPEN_APP, value ? 1 : 0);
    // Raised on each call, even when the value has not changed.
    onFirstOpenAppChange.Raise(value);
}

void LoginService::Init(LoginServiceType type) {
    switch (type) {
        case LoginServiceType::FB:
            app().log().Info("OnInitCompleteCalled IsLoggedIn='" +
                             std::string(providerSession_ ? "True" : "False") + "' IsInitialized='True'");
            break;
        case LoginServiceType::GG:
            googleConfigured_ = true;
            break;
        default:
            break;
    }
}

// Every kind becomes the pending one, but EMAIL, GUEST and NONE return early without raising
// onLoginResult.
void LoginService::Login(LoginServiceType type) {
    profileData.ProfileType = type;
    cacheLoginServiceType = type;
    if (type != LoginServiceType::FB && type != LoginServiceType::GG && type != LoginServiceType::TWITTER)
        return;
    if (type == LoginServiceType::FB && providerSession_) providerSession_ = false;  // a fresh log-in
    if (type == LoginServiceType::GG) app().log().Info("Calling SignIn");
    // The result is back when this call returns, so the outcome is raised before Login itself
    // ends.
    const platform::IdentityResult r = platform::SignInWithLocalProvider(app(), static_cast<int>(type));
    using Outcome = platform::IdentityResult::Outcome;
    if (r.outcome == Outcome::Cancel) {
        profileData.Status = LoginStatus::CANCEL;
        onLoginResult.Raise(profileData);
        return;
    }
    if (r.outcome == Outcome::Fail) {
        profileData.Status = LoginStatus::FAIL;
        // Facebook leaves the profile's message as it was; the others report the provider's.
        if (type != LoginServiceType::FB) profileData.Message = r.message;
        onLoginResult.Raise(profileData);
        return;
    }
    providerSession_ = true;
    if (type == LoginServiceType::FB) {
        // Starting from an empty profile drops the Message, Password and Ip of an earlier attempt.
        // The path for the other providers overwrites single fields, so Password and Ip stay
        // there.
        profileData = ProfileData{};
        profileData.ProfileType = type;
        profileData.ProviderToken = r.providerToken;
        // The Graph profile ("/me?fields=id,name,email").
        profileData.ID = r.id;
        profileData.Username = r.username;
        profileData.Email = r.email;
        profileData.Status = LoginStatus::SUCCESS;
        onLoginResult.Raise(profileData);
        return;
    }
    profileData.Status = LoginStatus::SUCCESS;
    profileData.ID = r.id;
    profileData.Username = r.username;
    // Twitter's e-mail is left empty even if the provider's result carries one.
    profileData.Email = type == LoginServiceType::TWITTER ? std::string() : r.email;
    profileData.Message.clear();
    profileData.ProviderToken = r.providerToken;
    onLoginResult.Raise(profileData);
}

void LoginService::LogOutSocialAccount() {
    providerSession_ = false;
}

void LoginService::FetchProfile(const std::function<void(const ProfileData&)>& onFetchCallback) {
    // Without a pending FB kind and an open session the callback is not called, so a caller must
    // not wait for it. Otherwise it gets the profile Login filled in; nothing is requested anew.
    if (cacheLoginServiceType != LoginServiceType::FB || !providerSession_) return;
    profileData.ProfileType = LoginServiceType::FB;
    profileData.Status = LoginStatus::SUCCESS;
    onFetchCallback(profileData);
}

}  // namespace game
