#pragma once
// Owner of the player's progress record and account values while the app runs: loads them (from
// the device for a guest, from the game API for a signed-in player), saves them once per frame
// when asked, and reports a signed-in player's changes to the server. Each report is an update
// with its own id that is sent again, the same id, until the server confirms it; unconfirmed
// updates are kept in the preference store so a restart sends them too. One per App.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "backend/api_records.h"
#include "backend/u_web_response.h"
#include "engine/core/event.h"
#include "persistence/player_save_data.h"
#include "persistence/user_data.h"

namespace engine {
class App;
}

namespace game {

class APIManager;

// One balance and progress report not yet confirmed by the server.
struct PendingUpdate {
    std::string id;
    std::string userId;
    std::int32_t token = 0;
    std::int32_t heart = 0;
    std::string gameSave;
    std::string memo;
    std::int32_t level = 0;
    bool sent = false;  // sent at least once (or restored): never merged with a later change
};

class SaveGameManager {
  public:
    explicit SaveGameManager(engine::App& app);
    ~SaveGameManager();
    // The manager of the App running now (created on first use).
    static SaveGameManager& Instance();
    static SaveGameManager& Of(engine::App& app);
    // True when a guest's progress is stored on the device.
    static bool HasGuestSave();

    // Listens to the API client's user-information and update events.
    void Attach(APIManager& api);
    void Detach(APIManager& api);

    void DoLoadSavedGame();
    void OnRequestSaveGame() { isRequestSave = true; }
    void OnMarkDirty() { isDirty = true; }
    void SaveIfDirty() {
        if (isDirty) OnRequestSaveGame();
    }
    void DoSaveGame();
    void ForceSaveGame();
    // The per-frame step, run by the API client after all other frame work.
    void OnLateUpdate();
    void SendData();

    // The progress record and account values; before the first load a guest's are read from the
    // device on first use, a signed-in player's start as defaults.
    PlayerSavePack& SavedPack();
    UserData& User();
    bool loaded() const { return savedPack.has_value(); }
    // The next free spin of the loaded progress (0 before a load).
    std::int64_t NextFreeSpinTicks() const { return savedPack ? savedPack->SaveData.NextFreeSpin() : 0; }
    // A signed-in player's account has been loaded from the server (since the last session error).
    bool sessionReady() const { return sessionReady_; }
    const std::string& ReferralLink() const { return referralLink; }
    const std::deque<PendingUpdate>& pendingUpdates() const { return outbox_; }

    bool isRequestSave = false;
    bool isDirty = false;
    bool isThreadSaving = false;
    bool useThreadSave = false;
    bool isSendDataToServer = false;
    std::string stringSavedPack;

  private:
    void OnRequestUserInforSuccess(const RequestUserInfor& infor);
    void Apply(const RequestUserInfor& infor, bool announce);
    void TakeProgress(const RequestUserInfor& infor);
    void ClearPending();
    void Enqueue(PendingUpdate update);
    void Pump();
    void OnUpdateAnswer(const UWebResponse<std::string>& response);
    void StoreOutbox();
    void LoadOutbox();
    void ReloadBalances();

    engine::App& app_;
    std::optional<PlayerSavePack> savedPack;
    std::optional<UserData> userData;
    std::string referralLink;
    // The stored record could not be read: it is kept as it is (sent back unchanged, never
    // replaced on the device) while a new record is played with.
    std::optional<std::string> unreadableRecord_;
    bool loadingGuest_ = false;

    APIManager* api_ = nullptr;
    std::vector<engine::EventId> subscriptions_;
    std::deque<PendingUpdate> outbox_;
    bool inFlight_ = false;
    bool sessionReady_ = false;  // a signed-in load succeeded since the last session error
    double retryAt_ = 0;
    int failures_ = 0;
};

}  // namespace game
