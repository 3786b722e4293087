/*
 * Creates a series of bots in an offline match, one per pass with a quarter-second pause between
 * them. Start decides once whether that happens at all and disables the component otherwise.
 * CreateBots links each bot to the room by writing its team and raising that team's size, which
 * the next pass reads again.
 */
#include "match/bot_spawner.h"

#include "match/game_manager.h"
#include "match/player_bot.h"
#include "net/engine/net_system.h"
#include "session/net_access.h"
#include "session/network_mode.h"
#include "session/room_extensions.h"

namespace game {

void BotSpawner::Start() {
    net::Client* client = CurrentClient();
    bool offline = StoredNetworkMode(app()) == NetworkMode::Offline;
    if (!offline || !client || !client->OfflineMode()) {
        // Bots keep their values in their own fields, which only a match without a server reads.
        if (offline) app().log().Warning("BotSpawner: offline network mode without an offline client");
        SetEnabled(false);
        return;
    }
    StartRoutine(CreateBots());
}

engine::Routine BotSpawner::CreateBots() {
    co_await engine::WaitSeconds(1.0f);
    for (int i = 0; i < maxBots && !prefabs.empty(); ++i) {
        net::NetSystem* ns = net::NetSystem::Of(app());
        GameManager* gm = GameManager::GetInstance();
        // Both are looked up on each pass because the routine sleeps between bots and either may
        // be gone when it wakes.
        if (!ns || !gm) co_return;
        // The loop condition keeps the list non-empty here; three templates give the indices 0 to
        // 2.
        const std::string& name =
            prefabs[static_cast<std::size_t>(app().random().Range(0, static_cast<int>(prefabs.size())))];
        engine::GameObject* go = ns->Instantiate(name, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        if (auto* bot = go ? go->GetComponent<PlayerBot>() : nullptr) {
            // The size must be raised before the next pass, since GetTeamFill compares these
            // sizes: two teams at 0 and 0 receive bots in the order 0, 1, 0, 1.
            bot->teamIndex = gm->GetTeamFill();
            RoomExtensions::AddSize(bot->teamIndex, 1);
            ++spawned_;
        } else {
            app().log().Error("BotSpawner: template \"" + name + "\" made no bot");
        }
        co_await engine::WaitSeconds(0.25f);
    }
}

}  // namespace game
