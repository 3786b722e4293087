// Players meeting in rooms through the matchmaking manager: which room each lands in, the team
// and spawn point the master gives each newcomer, region measurements, leavers, a master who
// leaves, and where a dropped connection leads.
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "hud/game_end_panel.h"
#include "hud/ui_game.h"
#include "match/collectible.h"
#include "match/idle_check.h"
#include "match/match_types.h"
#include "match/object_spawner.h"
#include "match_room_fixture.h"
#include "menus/information_panel.h"
#include "menus/main_menu/ui_main_menu.h"
#include "session/network_mode.h"
#include "session/region_option.h"
#include "session/rpc_names.h"

namespace game {
namespace {
using gametest::MatchRoom;

TEST(Matchmaking, GuestsAndSignedInPlayersMeetOnlyTheirOwnKindAndGetTeamsInTurn) {
    MatchRoom m;
    m.Add("guest1");
    m.Add("guest2");
    m.Add("member", /*guest=*/false, /*hearts=*/3);
    // Each client waits for its own tank before the next one starts, so the order of joining is
    // fixed: guest1 creates the room and guest2 finds it. The team numbers and spawn points
    // checked below rest on this order.
    for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.PlayAndSpawn(i)) << i;

    EXPECT_EQ(m.RoomName(0), m.RoomName(1));
    EXPECT_NE(m.RoomName(0), m.RoomName(2)) << "a signed-in player never joins a guest's room";
    EXPECT_EQ(m.Master(2), m.Actor(2)) << "the signed-in player made a room of its own";
    EXPECT_EQ(m.client(0).CurrentRoom()->maxPlayers, 6);
    EXPECT_EQ(m.room.app(0).scenes().GetActiveScene().buildIndex, 2) << "mode 0 + map 0 + 2";
    EXPECT_EQ(m.room.app(1).scenes().GetActiveScene().buildIndex, 2) << "the joiner follows the master";

    // The creator is team 0 at team 0's spawn point, the next player team 1 at team 1's.
    EXPECT_EQ(m.TeamOf(1, m.Actor(0)), 0);
    // Each team is read on the other player's client, which shows that the assignment has
    // travelled through the room and is not just known locally.
    EXPECT_EQ(m.TeamOf(0, m.Actor(1)), 1);
    EXPECT_EQ(m.MyTank(0)->transform().position(), m.SpawnOfTeam(0, 0));
    EXPECT_EQ(m.MyTank(1)->transform().position(), m.SpawnOfTeam(1, 1));
    // One count per team, read on the joiner: two players on teams 0 and 1, and four teams still
    // empty.
    EXPECT_EQ(m.RoomArray(1, "size"), (std::vector<int32_t>{1, 1, 0, 0, 0, 0}));

    // Joining cost the signed-in player one heart; guests pay none.
    EXPECT_EQ(m.Hearts(2), 2);
    // Guests were added with no hearts, so a spawned guest at 0 shows that an empty stock does not
    // keep a guest out. The member went from 3 to 2.
    EXPECT_EQ(m.Hearts(0), 0);
}

TEST(Matchmaking, ARegionMeasurementGivesTheCodePingAndPlayersAndJoinsNothing) {
    MatchRoom m;
    m.Add("a");
    m.Add("b");
    m.Add("meter");
    // Both players go to "eu", the default region of Play, so the measurement there should count
    // two and the one in "asia" none.
    ASSERT_TRUE(m.PlayAndSpawn(0));
    ASSERT_TRUE(m.PlayAndSpawn(1));
    struct Answer {
        std::string region;
        int ping = -1, players = -1;
    };
    // Declared outside the block because the handler keeps a reference to it and goes on adding
    // answers after the block has ended. The later waits count the entries.
    std::vector<Answer> answers;
    {
        // Statics() and PingRegion take no app argument; the scope makes them act for the third
        // client.
        engine::AppScope s(m.room.app(2));
        NetworkManagerCustom::Statics().OnPingRegionCompleted.Add(
            [&](const std::string& r, int ping, int players) {
                answers.push_back({r, ping, players});
            });
        NetworkManagerCustom::PingRegion("eu");
    }
    ASSERT_TRUE(m.Until([&] { return answers.size() == 1; }, 3));
    EXPECT_EQ(answers[0].region, "eu");
    EXPECT_GE(answers[0].ping, 0);
    // The measuring client is not counted, as it is in no room.
    EXPECT_EQ(answers[0].players, 2);
    EXPECT_FALSE(m.client(2).InRoom());

    // Measuring another region while connected disconnects first.
    {
        engine::AppScope s(m.room.app(2));
        NetworkManagerCustom::PingRegion("asia");
    }
    ASSERT_TRUE(m.Until([&] { return answers.size() == 2; }, 3));
    EXPECT_EQ(answers[1].region, "asia");
    EXPECT_EQ(answers[1].players, 0);
    EXPECT_EQ(m.client(2).CurrentRegion(), "asia");
}

// Three players; the last one carries a flag. When it leaves, the master drops the flag where the
// tank stood, destroys the tank, clears its team's score and shrinks the team; when the master
// itself leaves, the next master does the same for it.
TEST(Matchmaking, TheMasterCleansUpAfterLeaversAndANewMasterAfterTheOldOne) {
    MatchRoom m;
    for (const char* n : {"master", "p2", "p3"}) m.Add(n);
    for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.PlayAndSpawn(i)) << i;
    // The leaver's tank has to stand on both remaining clients first, or its absence after the
    // disconnect would prove nothing.
    ASSERT_TRUE(m.Until([&] { return m.TankOf(0, m.Actor(2)) && m.TankOf(1, m.Actor(2)); }, 3));

    // Each client builds its own spawner, but all with view id 40, so a call sent from one reaches
    // the matching object on the others. The scope is renewed in each round because components are
    // created for the current app.
    for (std::size_t c = 0; c < 3; ++c) {
        engine::AppScope s(m.room.app(c));
        engine::GameObject* g = m.room.app(c).CreateObject("FlagSpawner");
        g->transform().SetPosition({0, 0, 8});
        g->AddComponent<net::NetworkView>()->SetViewId(40);
        auto* spawner = g->AddComponent<ObjectSpawner>();
        spawner->prefab = m.room.app(c).content().Prefab("TeamFlag0");
    }
    m.Seconds(0.5);
    auto spawnerOn = [&](std::size_t c) {
        return net::NetSystem::Of(m.room.app(c))->Find(40)->GetComponent<ObjectSpawner>();
    };
    const int32_t leaver = m.Actor(2);
    const int leaverTeam = m.TeamOf(0, leaver);
    {
        engine::AppScope s(m.room.app(0));
        auto view = static_cast<int16_t>(m.TankOf(0, leaver)->GetView()->viewId);
        // The master sends the pickup with the view id of the leaver's tank, so the flag is
        // carried by the player who is about to go. The score of 4 added next makes the later
        // reset to 0 visible.
        spawnerOn(0)->SendFresh(rpc::Pickup, {net::Value(view)});
        RoomExtensions::AddScore(leaverTeam, 4);
    }
    // Time for the pickup and the score to reach the other clients; the next checks read the flag
    // on client 1, not on the sender.
    m.Seconds(0.5);
    ASSERT_NE(spawnerOn(1)->collectible(), nullptr);
    ASSERT_GT(spawnerOn(1)->collectible()->carrierId, 0);
    // The position is saved before the disconnect because the tank is destroyed with its player.
    // The dropped flag must lie within half a unit of it.
    glm::vec3 where = m.TankOf(0, leaver)->transform().position();

    m.client(2).Disconnect();
    m.room.Frames(3);
    // Both remaining clients are checked, so the cleanup must have been passed on by the master
    // and not just done on its own copy.
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(m.TankOf(c, leaver), nullptr) << c;
        EXPECT_EQ(m.RoomArray(c, "score")[static_cast<std::size_t>(leaverTeam)], 0) << c;
        EXPECT_EQ(m.RoomArray(c, "size")[static_cast<std::size_t>(leaverTeam)], 0) << c;
        Collectible* flag = spawnerOn(c)->collectible();
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->carrierId, -1) << "dropped on client " << c;
        EXPECT_LT(glm::distance(flag->transform().position(), where), 0.5f);
    }

    // The master leaves: p2 takes over and removes the old master's tank.
    const int32_t oldMaster = m.Actor(0);
    m.client(0).Disconnect();
    ASSERT_TRUE(m.Until([&] { return m.Master(1) == m.Actor(1); }, 2));
    m.Seconds(0.5);
    EXPECT_EQ(m.TankOf(1, oldMaster), nullptr);
    // The sizes went from one player each on teams 0, 1 and 2, to teams 0 and 1 after the first
    // leaver, and now to team 1 alone. The new master has shrunk the old master's team.
    EXPECT_EQ(m.RoomArray(1, "size"), (std::vector<int32_t>{0, 1, 0, 0, 0, 0}));
}

TEST(Matchmaking, ADroppedConnectionLeadsToTheMenuUnlessTheEndPanelIsOpen) {
    // The same drop is played twice in fresh rooms. An open end panel must keep the player in the
    // arena, build index 2; otherwise the menu, index 1, is loaded. The failure event fires once
    // in both cases.
    for (bool endPanelOpen : {false, true}) {
        MatchRoom m;
        m.Add("a");
        ASSERT_TRUE(m.PlayAndSpawn(0));
        int failures = 0;
        engine::App& app = m.room.app(0);
        {
            engine::AppScope s(app);
            NetworkManagerCustom::Statics().connectionFailedEvent.Add([&] { ++failures; });
            if (endPanelOpen) {
                UIGame* hud = UIGame::Of(app);
                ASSERT_NE(hud, nullptr);
                ASSERT_NE(hud->gameWinPanel, nullptr);
                hud->gameWinPanel->Open();
            }
        }
        // The relay drops the client (as a timeout would).
        m.room.relay().Region("local")->DisconnectAll(net::DisconnectCause::ServerTimeout);
        ASSERT_TRUE(m.room.FramesUntil([&] { return !m.client(0).IsConnected(); }));
        // The result is not asserted, because with the end panel open the menu is not expected and
        // the 120 frames simply run out. That wait also gives an unwanted scene change time to
        // show up before the index is checked.
        m.room.FramesUntil(
            [&] { return !app.scenes().isReading() && app.scenes().GetActiveScene().buildIndex == 1; }, 120);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(app.scenes().GetActiveScene().buildIndex, endPanelOpen ? 2 : 1) << endPanelOpen;
    }
}

TEST(Matchmaking, LeavingOnRequestIsNoConnectionFailure) {
    MatchRoom m;
    m.Add("a");
    ASSERT_TRUE(m.PlayAndSpawn(0));
    engine::App& app = m.room.app(0);
    int failures = 0;
    {
        engine::AppScope s(app);
        NetworkManagerCustom::Statics().connectionFailedEvent.Add([&] { ++failures; });
        // Leaving this way marks the player as kicked from the room at once, before the connection
        // is gone. The scene still ends at the menu, but the failure event stays silent.
        UIGame::Of(app)->Disconnect(true);
        EXPECT_TRUE(NetworkManagerCustom::Statics().IsKickFromRoom);
    }
    ASSERT_TRUE(m.room.FramesUntil([&] { return app.scenes().GetActiveScene().buildIndex == 1; }));
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(m.client(0).IsConnected());
}

TEST(Matchmaking, AnIdlePlayerIsSentToTheMenuWithTheIdleNotice) {
    MatchRoom m;
    m.Add("a");
    ASSERT_TRUE(m.PlayAndSpawn(0));
    engine::App& app = m.room.app(0);
    // Moves the last action to one second beyond the timeout, so the idle check trips in the
    // coming frames without the test playing through the whole wait.
    IdleCheck::Of(app).lastAction = app.time().time - IdleCheck::Of(app).Timeout - 1;
    ASSERT_TRUE(m.room.FramesUntil([&] { return app.scenes().GetActiveScene().buildIndex == 1; }, 300));
    // The menu scene is active as soon as the wait ends; a few more frames let its objects start
    // and open the notice.
    m.room.Frames(3);
    engine::AppScope s(app);
    // The menu explains the kick once and clears the mark.
    UIMainMenu* menu = UIMainMenu::Instance();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->informationPanel->IsOpen());
    EXPECT_EQ(menu->informationPanel->titleTxt->text(), "Disconnected");
    EXPECT_EQ(menu->informationPanel->messageTxt->text(), "You are AFK!\n\n Moved to the Main Menu");
    EXPECT_FALSE(NetworkManagerCustom::Statics().IsKickFromRoom);
}

TEST(Matchmaking, LanPlayGoesToTheStoredServerAddress) {
    MatchRoom m;
    engine::App& app = m.Add("lan");
    // With this entry the normal route through the region cannot connect, so a spawned tank proves
    // that the stored address was used. Both prefs have to be written before the match is started,
    // when the route is chosen.
    m.client(0).regions.Set("eu", "nowhere");  // the region's own relay is not reachable
    app.prefs().SetInt(KV_networkMode, static_cast<int>(NetworkMode::LAN));
    app.prefs().SetString(NetworkManagerCustom::KV_serverAddress, "local");
    EXPECT_TRUE(m.PlayAndSpawn(0));
}

// A build of an older protocol: its hello carries the previous protocol number.
class OldProtocolLink : public net::Transport {
  public:
    // Wraps and owns a real transport. Outgoing messages are decoded, and a Hello has its protocol
    // number lowered by one and is encoded again; other messages go out with their original bytes.
    // Everything else is handed straight to the inner link, so the relay's refusal comes back
    // unaltered.
    explicit OldProtocolLink(std::unique_ptr<net::Transport> inner) : inner_(std::move(inner)) {}
    bool Connect(const std::string& address) override { return inner_->Connect(address); }
    void Send(uint8_t channel, net::Bytes message) override {
        net::ClientMessage m = net::DecodeClientMessage(channel, message.data(), message.size());
        if (auto* hello = std::get_if<net::c2s::Hello>(&m)) {
            hello->protocol = net::kProtocolVersion - 1;
            message = net::Encode(m);
        }
        inner_->Send(channel, std::move(message));
    }
    void Flush() override { inner_->Flush(); }
    bool Poll(net::TransportEvent& e) override { return inner_->Poll(e); }
    void Disconnect(net::DisconnectCause cause) override { inner_->Disconnect(cause); }

  private:
    std::unique_ptr<net::Transport> inner_;
};

TEST(Matchmaking, ARelayRefusingThisVersionAsksForAnUpdateInsteadOfAConnectionFailure) {
    MatchRoom m;
    // Set before Add, so that the client is created with the wrapped link.
    m.room.wrapTransport = [](std::unique_ptr<net::Transport> t) {
        return std::make_unique<OldProtocolLink>(std::move(t));
    };
    engine::App& app = m.Add("old");
    int failures = 0;
    net::DisconnectCause cause = net::DisconnectCause::None;
    {
        engine::AppScope s(app);
        NetworkManagerCustom::Statics().connectionFailedEvent.Add([&] { ++failures; });
        // The handler stores the cause named in the app's own "disconnected" event. None serves as
        // the mark for not yet disconnected, and the wait below ends when it changes.
        app.events().onEvent.Add([&](const nlohmann::ordered_json& e) {
            if (e["event"] == "disconnected")
                cause = static_cast<net::DisconnectCause>(e["cause"].get<int>());
        });
    }
    // Play and not PlayAndSpawn, since the relay refuses the client and no tank will ever stand in
    // the arena.
    m.Play(0);
    ASSERT_TRUE(m.room.FramesUntil([&] { return cause != net::DisconnectCause::None; }));
    EXPECT_EQ(cause, net::DisconnectCause::ProtocolMismatch);
    EXPECT_EQ(failures, 0);
    engine::AppScope s(app);
    EXPECT_TRUE(ShareUIManager::Instance()->updatePopupOpen());
}

TEST(RegionRow, ShowsPlayersPingAndTheColourOfItsBand) {
    engine::App app;
    engine::AppScope s(app);
    engine::GameObject* g = app.CreateObject("Row");
    auto* row = g->AddComponent<RegionOption>();
    row->nameRegion = app.CreateObject("Name")->AddComponent<engine::Label>();
    row->pingTxt = app.CreateObject("Ping")->AddComponent<engine::Label>();
    row->wifiIcon = app.CreateObject("Wifi")->AddComponent<engine::Image>();
    row->checkMark = app.CreateObject("Check")->AddComponent<engine::Image>();
    struct Case {
        int ping;
        const char* text;
        engine::Color colour;
    };
    // The cases sit on the edges of the bands: up to 100 ms takes the first colour, 101 to 170 the
    // second, from 171 the third. A ping of -1 means not measured and shows a dash in white.
    for (const Case& c : {Case{100, "100ms", row->wifiColors[0]}, Case{101, "101ms", row->wifiColors[1]},
                          Case{170, "170ms", row->wifiColors[1]}, Case{171, "171ms", row->wifiColors[2]},
                          Case{-1, "-", engine::Color{1, 1, 1, 1}}}) {
        // One row is reused for all cases, so each Init has to overwrite the text and colour left
        // by the one before. The white case comes last and would fail if the third colour stayed.
        row->Init(0, "EU", 12, c.ping, true, {});
        EXPECT_EQ(row->pingTxt->text(), c.text);
        EXPECT_EQ(row->wifiIcon->color.r, c.colour.r) << c.ping;
        EXPECT_EQ(row->wifiIcon->color.g, c.colour.g) << c.ping;
    }
    EXPECT_EQ(row->nameRegion->text(), "EU(12)");
    int clicked = -1;
    // The first argument is the id the row hands to its callback: OnClick passes on the 2 given
    // here. The fifth argument is the selection, and false also switches the check mark's object
    // off.
    row->Init(2, "US", 0, 50, false, [&](int id) { clicked = id; });
    EXPECT_FALSE(row->IsSelected());
    EXPECT_FALSE(row->checkMark->gameObject().activeSelf());
    row->OnClick();
    EXPECT_EQ(clicked, 2);
}

}  // namespace
}  // namespace game
