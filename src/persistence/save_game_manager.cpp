/*
 * Loads the player's balances and progress, keeps them in memory and writes them back, to the
 * preference store for a guest and to the server for a signed-in player. Both kinds of load end in
 * Apply, which fills userData and savedPack. A signed-in save runs from DoSaveGame through
 * SendData and Enqueue into outbox_, a queue mirrored in the preference store; Pump sends its
 * front report and OnUpdateAnswer decides whether that report is dropped, kept or repeated. An
 * APIManager must be attached and a signed-in load announced before reports go out. A report keeps
 * its id and, once marked sent, its content, so every repeat is the same update.
 */
#include "persistence/save_game_manager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "account/login_service.h"
#include "backend/api_constant.h"
#include "backend/api_manager.h"
#include "backend/json_fields.h"
#include "crypto/base64.h"
#include "crypto/secure_random.h"
#include "engine/core/app.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "persistence/pref_keys.h"
#include "persistence/progress_events.h"

namespace game {
namespace {

constexpr double kFirstRetrySeconds = 0.5;
constexpr double kLongestRetrySeconds = 8;

std::string NewUpdateId() {
    return HexLower(SecureRandomBytes(16));
}

// Adds in 64 bits and clamps, so extreme balances stop at the limit instead of wrapping:
// 2147483000 + 1000 gives 2147483647.
std::int32_t SaturatedAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The account values of a guest as the device keeps them.
RequestUserInfor GuestInfor(engine::App& app) {
    auto& prefs = app.prefs();
    RequestUserInfor infor;
    // A drawn name is not stored here, so another call may give a different one.
    infor.UserName = prefs.HasKey(PrefKeys::TEMP_NAME)
                         ? prefs.GetString(PrefKeys::TEMP_NAME)
                         : "Guest " + std::to_string(app.random().Range(0, 9999));
    infor.UserID = "Local User";
    infor.Token = prefs.GetInt(PrefKeys::PLAYER_TOKEN, 0);
    infor.Heart = prefs.GetInt(PrefKeys::PLAYER_HEART, PrefKeys::PLAYER_HEART_DEFAULT);
    return infor;
}

}  // namespace

SaveGameManager::SaveGameManager(engine::App& app) : app_(app) {
    // Reports left by an earlier run must be in the queue before the first Apply, which adds them
    // to the server's balances.
    LoadOutbox();
}

SaveGameManager::~SaveGameManager() {
    // The subscribed handler captures this object, so it must be removed before the object goes.
    if (api_) Detach(*api_);
}

SaveGameManager& SaveGameManager::Of(engine::App& app) {
    if (auto* m = app.Service<SaveGameManager>()) return *m;
    return *app.SetService(std::make_unique<SaveGameManager>(app));
}

SaveGameManager& SaveGameManager::Instance() {
    return Of(*engine::App::Current());
}

bool SaveGameManager::HasGuestSave() {
    return engine::App::Current()->prefs().HasKey(PrefKeys::KEY_GUEST_SAVE);
}

// Attaching the same manager again changes nothing, which prevents a second subscription; a
// different one replaces the old after its handler is removed.
void SaveGameManager::Attach(APIManager& api) {
    if (api_ == &api) return;
    if (api_) Detach(*api_);
    api_ = &api;
    subscriptions_ = {api.OnRequestUserInforSuccess.Add(
        [this](const RequestUserInfor& infor) { OnRequestUserInforSuccess(infor); })};
}

void SaveGameManager::Detach(APIManager& api) {
    if (api_ != &api) return;
    for (auto id : subscriptions_) api.OnRequestUserInforSuccess.Remove(id);
    subscriptions_.clear();
    api_ = nullptr;
    // Lets a later Attach send again. The queue is untouched, so its front report goes out once
    // more with the same id.
    inFlight_ = false;
}

// Creates the pack on first use. A guest's is read from the device without announcing it; a
// signed-in player gets a default record until the server's answer replaces it.
PlayerSavePack& SaveGameManager::SavedPack() {
    if (!savedPack) {
        engine::AppScope scope(app_);
        if (LoginService::IsGuestUser()) {
            Apply(GuestInfor(app_), false);
        } else {
            savedPack.emplace();
        }
    }
    return *savedPack;
}

UserData& SaveGameManager::User() {
    if (!userData) {
        // For a guest this may fill userData through Apply, so the empty default is made only if
        // nothing was filled in.
        SavedPack();
        if (!userData) userData.emplace();
    }
    return *userData;
}

void SaveGameManager::DoLoadSavedGame() {
    engine::AppScope scope(app_);
    if (!LoginService::IsGuestUser()) {
        if (api_) api_->RequestUserInfor();
        return;
    }
    // The guest load travels through the API manager's event, so without a manager or subscriber
    // there is nothing to do.
    if (!api_ || api_->OnRequestUserInforSuccess.size() == 0) return;
    RequestUserInfor infor = GuestInfor(app_);
    infor.Heart = SaturatedAdd(infor.Heart, GameData::Of(app_).InventoryHeart);
    // Marks the event as the guest's own load; OnRequestUserInforSuccess otherwise ignores answers
    // while a guest is playing.
    loadingGuest_ = true;
    api_->OnRequestUserInforSuccess.Raise(infor);
    loadingGuest_ = false;
}

void SaveGameManager::OnRequestUserInforSuccess(const RequestUserInfor& infor) {
    engine::AppScope scope(app_);
    // A signed-in answer that arrives after the player went on as a guest is not theirs.
    if (LoginService::IsGuestUser() && !loadingGuest_) return;
    Apply(infor, true);
}

// Replaces the account values and then the progress record. With `announce` false it stops there,
// as SavedPack needs for its quiet first read; with true it also opens the session, tells
// listeners and starts sending.
void SaveGameManager::Apply(const RequestUserInfor& infor, bool announce) {
    const bool guest = LoginService::IsGuestUser();
    std::int32_t token = infor.Token, heart = infor.Heart;
    if (!guest) {
        // Changes the server has not confirmed yet are still the player's.
        for (const PendingUpdate& u : outbox_) {
            // Reports of other accounts stay queued but do not count here. If the server says 100
            // tokens and this account has an unconfirmed -30, the player sees 70.
            if (u.userId != infor.UserID) continue;
            token = SaturatedAdd(token, u.token);
            heart = SaturatedAdd(heart, u.heart);
        }
    }
    userData.emplace(infor.UserID, infor.UserName, token, heart, infor.SupporterLevel, infor.TierExpired);
    referralLink = app_.settings().GetString("game.default_referral_link", Constants::DEFAULT_REFERRAL_LINK);
    if (!guest) {
        if (!infor.ReferralLink.empty()) referralLink = infor.ReferralLink;
        // Either positive field marks the configuration as filled in, so a tax of 0 is accepted
        // when time_show_ads is set. A tax_per_kill of 5 becomes 0.05; with both at 0 the earlier
        // rate stays.
        if (infor.GameConfig.time_show_ads > 0 || infor.GameConfig.tax_per_kill > 0)
            Constants::PERCENT_TAX_PER_GAME = static_cast<float>(infor.GameConfig.tax_per_kill) / 100.0f;
    }
    ProgressEvents::Of(app_).userInforApplied.Raise(infor, guest);
    TakeProgress(infor);
    if (!announce) return;
    if (!guest) {
        sessionReady_ = true;
        failures_ = 0;
    }
    app_.events().Emit(
        "signed_in", {{"kind", LoginServiceTypeName(LoginService::CurLoginServiceType())}, {"guest", guest}});
    ProgressEvents::Of(app_).progressReady.Raise();
    // The amount does not change; the call raises onBalanceChanged for the counters and asks for a
    // save.
    GameData::Of(app_).SetToken(userData->Token());
    app_.events().Emit("progress_loaded", {{"guest", guest},
                                           {"token", userData->Token()},
                                           {"heart", userData->Heart()},
                                           {"level", savedPack->SaveData.PlayerLevel()},
                                           {"pending_updates", outbox_.size()}});
    Pump();
}

// Takes the progress record of the account (signed in) or of the device (guest). A record that
// cannot be read keeps the one in memory, or else plays with a new one that never replaces it.
void SaveGameManager::TakeProgress(const RequestUserInfor& infor) {
    std::optional<std::string> text;
    if (!LoginService::IsGuestUser()) {
        if (!infor.GameSave.empty()) text = std::string(infor.GameSave.begin(), infor.GameSave.end());
    } else if (app_.prefs().HasKey(PrefKeys::KEY_GUEST_SAVE)) {
        text = app_.prefs().GetString(PrefKeys::KEY_GUEST_SAVE);
    }
    // Cleared before each read, so a readable record ends the state in which DoSaveGame repeats
    // the old text.
    unreadableRecord_.reset();
    if (!text) {
        savedPack.emplace();
        OnRequestSaveGame();
        return;
    }
    try {
        // Parsing finishes before the assignment, so a throw leaves the pack in memory as it was.
        savedPack = ParsePlayerSavePack(*text);
    } catch (const SavePackError& e) {
        app_.log().Error(std::string("Saved progress cannot be read: ") + e.what());
        if (!savedPack) savedPack.emplace();
        unreadableRecord_ = *text;
    }
}

// Turns the current state into text and stores it at once for a guest. For a signed-in player it
// only sets isSendDataToServer, and the caller must follow with SendData.
void SaveGameManager::DoSaveGame() {
    if (isThreadSaving) {
        isDirty = true;
        return;
    }
    engine::AppScope scope(app_);
    const bool guest = LoginService::IsGuestUser();
    auto& prefs = app_.prefs();
    if (guest) {
        // The progress record holds no balances, so a guest's are stored under their own keys.
        prefs.SetInt(PrefKeys::PLAYER_TOKEN, User().Token());
        prefs.SetInt(PrefKeys::PLAYER_HEART, User().Heart());
    }
    // While the stored record is unreadable, its original text is passed on unchanged, so balance
    // reports still go out without overwriting it.
    stringSavedPack = unreadableRecord_ ? *unreadableRecord_ : ToJson(SavedPack());
    isThreadSaving = true;
    if (!guest) {
        isSendDataToServer = true;
    } else {
        if (!unreadableRecord_) prefs.SetString(PrefKeys::KEY_GUEST_SAVE, stringSavedPack);
        // On the device at once: a killed app keeps what was saved (the file is replaced whole).
        if (!prefs.Save()) app_.log().Error("Saving progress failed: " + prefs.saveError());
    }
    isThreadSaving = false;
    isDirty = false;
    isRequestSave = false;
}

// Forgets the unreported changes but not the balances. SendData must copy them first; for a guest
// they are simply dropped, as no report is made.
void SaveGameManager::ClearPending() {
    if (!userData) return;
    userData->SetMemo("");
    userData->SetDifToken(0);
    userData->SetDifHeart(0);
    userData->LevelToken = 0;
}

void SaveGameManager::SendData() {
    isSendDataToServer = false;
    UserData& user = User();
    PendingUpdate u;
    u.id = NewUpdateId();
    u.userId = user.UserID();
    u.token = user.DifToken();
    u.heart = user.DifHeart();
    u.gameSave = stringSavedPack;
    u.memo = user.Memo();
    u.level = user.LevelToken;
    // The differences are cleared once copied, so the next report counts only later changes.
    ClearPending();
    Enqueue(std::move(u));
}

// Does the work of OnLateUpdate without waiting for a save request. For a signed-in player the
// report is in the preference store when this returns, even if it cannot be sent yet.
void SaveGameManager::ForceSaveGame() {
    DoSaveGame();
    if (isSendDataToServer) {
        SendData();
    } else {
        ClearPending();
    }
}

void SaveGameManager::OnLateUpdate() {
    // Saving comes first because it sets the flag and the text that the send below uses in the
    // same call.
    if (isRequestSave) DoSaveGame();
    if (isSendDataToServer) {
        SendData();
    } else {
        ClearPending();
    }
    if (!inFlight_ && !outbox_.empty() && app_.time().realtimeSinceStartup >= retryAt_) Pump();
}

// Adds a report; one not yet sent takes in the next change when their memos agree, so a burst
// of changes goes out as one update.
void SaveGameManager::Enqueue(PendingUpdate u) {
    if (!outbox_.empty()) {
        PendingUpdate& tail = outbox_.back();
        // Two token changes with different memos stay separate, so each keeps its reason. A report
        // without a token change fits any memo.
        const bool memoFits = tail.memo == u.memo || u.token == 0 || tail.token == 0;
        // A sent report must not change, since the server may already have taken it under its id.
        if (!tail.sent && tail.userId == u.userId && memoFits) {
            // Checked before the tokens are added: a tail with 0 tokens that takes in 20 with memo
            // "win" must take the memo too.
            if (tail.token == 0) tail.memo = u.memo;
            tail.token = SaturatedAdd(tail.token, u.token);
            tail.heart = SaturatedAdd(tail.heart, u.heart);
            tail.level = SaturatedAdd(tail.level, u.level);
            // The record is a full snapshot, not a difference, so the newest replaces the older
            // one.
            tail.gameSave = std::move(u.gameSave);
            StoreOutbox();
            Pump();
            return;
        }
    }
    outbox_.push_back(std::move(u));
    StoreOutbox();
    Pump();
}

// Sends the oldest report when nothing is in flight and a signed-in session is ready.
void SaveGameManager::Pump() {
    if (inFlight_ || outbox_.empty() || !api_ || !sessionReady_) return;
    engine::AppScope scope(app_);
    if (LoginService::IsGuestUser()) return;
    if (app_.time().realtimeSinceStartup < retryAt_) return;
    PendingUpdate& u = outbox_.front();
    // Marked before the request leaves, so Enqueue no longer merges into it. The flag itself is
    // not stored; LoadOutbox treats every stored report as sent.
    if (!u.sent) {
        u.sent = true;
        StoreOutbox();
    }
    UserInfor infor;
    infor.UserID = u.userId;
    infor.Token = u.token;
    infor.Heart = u.heart;
    infor.GameSave.assign(u.gameSave.begin(), u.gameSave.end());
    infor.Memo = u.memo;
    infor.Level = u.level;
    infor.UpdateId = u.id;
    // Set before the call, so an answer delivered during it can clear the flag again.
    inFlight_ = true;
    api_->UpdateUserInfor(std::move(infor),
                          [this](const UWebResponse<std::string>& r) { OnUpdateAnswer(r); });
}

// Handles the answer for the front report, which Enqueue leaves in place. Success removes it, a
// refusal removes it and reloads the balances, a session error keeps it for the next sign-in, and
// anything else repeats it later.
void SaveGameManager::OnUpdateAnswer(const UWebResponse<std::string>& r) {
    inFlight_ = false;
    if (outbox_.empty()) return;
    const long code = r.ResponseCode();
    if (!r.isError() && code == APIConstant::REQUEST_CODE_GET_USER_SUCCESS) {
        outbox_.pop_front();
        failures_ = 0;
        retryAt_ = 0;
        StoreOutbox();
        Pump();
        return;
    }
    bool refused = false;
    if (code == APIConstant::REQUEST_CODE_BAD_REQUEST) {
        int errorType = -1;
        try {
            errorType = FromJson<RespondStatus>(r.GetResponseData()).data.error_type;
        } catch (const JsonRecordError&) {
        }
        if (errorType == APIConstant::ERROR_TYPE_GAME_SESSION_ERROR) {
            // The player is signed out; the report waits for the next signed-in load.
            sessionReady_ = false;
            return;
        }
        // An unreadable body leaves errorType at -1, which counts as no clear refusal and leads to
        // a retry.
        refused = errorType >= 0;
    } else if (code >= 400 && code < 500 && code != 408 && code != 429) {
        // Repeating the same update would not help, for example after 404. Timeouts (408), rate
        // limits (429) and 5xx codes go to the retry below.
        refused = true;
    }
    if (refused) {
        app_.log().Error("The server refused a progress update; balances are loaded again");
        outbox_.pop_front();
        failures_ = 0;
        StoreOutbox();
        // The balances in memory still contain the refused change; the answer passes through
        // Apply, which rebuilds them from the server's values and the reports still queued.
        ReloadBalances();
        Pump();
        return;
    }
    // Not answered, or not now: the same update goes again after a growing pause.
    failures_ = std::min(failures_ + 1, 16);
    // Successive failures wait 0.5, 1, 2, 4 and then 8 seconds. The inner limit of 5 keeps the
    // shift small however many failures follow.
    const double wait =
        std::min(kLongestRetrySeconds, kFirstRetrySeconds * (1 << std::min(failures_ - 1, 5)));
    retryAt_ = app_.time().realtimeSinceStartup + wait;
}

void SaveGameManager::ReloadBalances() {
    if (api_) api_->RequestUserInfor();
}

void SaveGameManager::StoreOutbox() {
    auto& prefs = app_.prefs();
    if (outbox_.empty()) {
        // With nothing queued and nothing stored, the write to disk is skipped.
        if (!prefs.HasKey(PrefKeys::KEY_PENDING_UPDATES)) return;
        prefs.DeleteKey(PrefKeys::KEY_PENDING_UPDATES);
    } else {
        nlohmann::json list = nlohmann::json::array();
        for (const PendingUpdate& u : outbox_)
            list.push_back({{"id", u.id},
                            {"user", u.userId},
                            {"token", u.token},
                            {"heart", u.heart},
                            {"save", u.gameSave},
                            {"memo", u.memo},
                            {"level", u.level}});
        // Invalid UTF-8 in a name or memo is replaced, where the default handler would throw and
        // the queue would not be stored.
        prefs.SetString(PrefKeys::KEY_PENDING_UPDATES,
                        list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    if (!prefs.Save()) app_.log().Error("Keeping the unsent updates failed: " + prefs.saveError());
}

void SaveGameManager::LoadOutbox() {
    auto& prefs = app_.prefs();
    if (!prefs.HasKey(PrefKeys::KEY_PENDING_UPDATES)) return;
    // Exceptions are off for this parse; broken text gives a discarded value, which fails the
    // array check below.
    const auto list = nlohmann::json::parse(prefs.GetString(PrefKeys::KEY_PENDING_UPDATES), nullptr, false);
    if (!list.is_array()) {
        app_.log().Error("The stored unsent updates cannot be read; they are left as they are");
        return;
    }
    try {
        for (const auto& e : list) {
            PendingUpdate u;
            u.id = e.at("id").get<std::string>();
            u.userId = e.at("user").get<std::string>();
            u.token = e.at("token").get<std::int32_t>();
            u.heart = e.at("heart").get<std::int32_t>();
            u.gameSave = e.at("save").get<std::string>();
            u.memo = e.at("memo").get<std::string>();
            u.level = e.at("level").get<std::int32_t>();
            // Whether it reached the server before the restart is unknown, so it is repeated
            // unchanged under its old id and takes in no new changes.
            u.sent = true;
            outbox_.push_back(std::move(u));
        }
    } catch (const nlohmann::json::exception& e) {
        app_.log().Error(std::string("The stored unsent updates cannot be read: ") + e.what());
        // One bad entry empties the whole queue, so a partly read list is never sent.
        outbox_.clear();
    }
}

}  // namespace game
