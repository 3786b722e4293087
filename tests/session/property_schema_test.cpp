// The shared property tables: widths on the wire, single-update writes, arrays sent whole,
// the spawn slot, and offline bots that keep their own values.

#include <gtest/gtest.h>

#include "session/bot_values.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"
#include "support/room_clients.h"

using namespace game;
using gametest::RoomClients;

namespace {

// Counts the player-property updates a client hears, with the keys of each.
struct UpdateLog : net::RoomCallbacks {
    // One entry per update, in the order heard, so a test can tell one update with two keys from
    // two updates with one key each.
    std::vector<std::vector<std::string>> updates;
    void OnPlayerPropertiesUpdate(const net::NetPlayer&, const net::Table& changed) override {
        std::vector<std::string> keys;
        for (auto& [k, v] : changed) keys.push_back(k);
        updates.push_back(keys);
    }
};

// Three clients share one room. Clients are indexed from 0 but actor numbers start at 1, so client
// 1 is actor 2 and client 2 is actor 3.
class Schema : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* n : {"master", "p2", "p3"}) room.Add(n);
        room.JoinAll();
        // The log is attached after everyone has joined, so it starts empty for each test. It
        // listens on client 2 while the tests mostly write from client 0, so an entry proves that
        // the update travelled.
        room.client(2).AddCallbacks(&log);
    }
    // The log is declared after the room and so is destroyed before it; without this step the room
    // would still hold a pointer to a dead log while it shuts down.
    void TearDown() override { room.client(2).RemoveCallbacks(&log); }
    // Player `actor` as client `i` sees it.
    const net::NetPlayer& Seen(std::size_t i, int32_t actor) { return *room.client(i).FindPlayer(actor); }
    // A view owned by `actor`, held by client `i` (the accessors only need its owner).
    net::NetworkView& ViewOn(std::size_t i, int32_t actor) {
        engine::AppScope s(room.app(i));
        auto* v = room.app(i).CreateObject("tank")->AddComponent<net::NetworkView>();
        v->ownerActor = actor;
        return *v;
    }
    RoomClients room;
    UpdateLog log;
};

}  // namespace

TEST_F(Schema, AbsentKeysReadZeroAndBytesKeepTheirWidth) {
    engine::AppScope s(room.app(0));
    const net::NetPlayer& p2 = Seen(0, 2);
    EXPECT_EQ(PlayerExtensions::GetTeam(p2), 0);
    EXPECT_EQ(PlayerExtensions::GetHealth(p2), 0);
    EXPECT_EQ(PlayerExtensions::GetPing(p2), 0);
    // Stored as an unsigned byte, -1 wraps to 255, and that is what each client reads back, the
    // writer included. Code that looks for the marker must compare with 255.
    PlayerExtensions::SetHealth(p2, -1);  // the master writes the death marker
    // 1000 does not fit in a byte and would come back as 232, so this value shows that ping is
    // kept wider than health.
    PlayerExtensions::SetPing(p2, 1000);
    room.Frames(3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(PlayerExtensions::GetHealth(Seen(i, 2)), 255) << "client " << i;
        EXPECT_EQ(PlayerExtensions::GetPing(Seen(i, 2)), 1000) << "ping is a 32-bit integer";
    }
    EXPECT_NE(Seen(1, 2).properties.at("health").Get<uint8_t>(), nullptr) << "travels as an unsigned byte";
}

TEST_F(Schema, AmmoAndBulletChangeInOneUpdate) {
    engine::AppScope s(room.app(0));
    net::NetworkView& view = ViewOn(0, 2);
    // A bullet of -1 means leave the bullet alone: its key is left out of the update, as the first
    // log entry shows.
    PlayerExtensions::SetAmmo(Seen(0, 2), 5, -1);
    room.Frames(3);
    PlayerExtensions::SetAmmo(Seen(0, 2), 5, 2);
    room.Frames(3);
    ASSERT_EQ(log.updates.size(), 2u);
    EXPECT_EQ(log.updates[0], (std::vector<std::string>{"ammo"}));
    EXPECT_EQ(log.updates[1], (std::vector<std::string>{"ammo", "bullet"}));

    PlayerExtensions::SetAmmo(view, 3, -1);
    room.Frames(3);
    // DecreaseAmmo returns the new amount, 3 - 1 = 2. While some ammunition remains, only the ammo
    // key is sent.
    EXPECT_EQ(PlayerExtensions::DecreaseAmmo(view, 1), 2);
    room.Frames(3);
    EXPECT_EQ(log.updates.back(), (std::vector<std::string>{"ammo"}));
    PlayerExtensions::SetAmmo(view, 1, -1);
    room.Frames(3);
    // Here 1 - 1 = 0, so the same call also resets the bullet from 2 to 0, and both keys go out in
    // one update.
    EXPECT_EQ(PlayerExtensions::DecreaseAmmo(view, 1), 0);
    room.Frames(3);
    EXPECT_EQ(log.updates.back(), (std::vector<std::string>{"ammo", "bullet"}))
        << "out of ammunition: normal bullets";
    EXPECT_EQ(PlayerExtensions::GetBullet(Seen(2, 2)), 0);
    EXPECT_EQ(PlayerExtensions::GetAmmo(Seen(2, 2)), 0);
}

TEST_F(Schema, ClearKeepsTheTeamAndRefillsHealth) {
    engine::AppScope s(room.app(0));
    net::NetworkView& view = ViewOn(0, 3);
    PlayerExtensions::SetTeam(view, 4);
    // The last argument is the heal type. Health is set to 2, so the 10 expected after Clear
    // cannot be a leftover.
    PlayerExtensions::SetHealth(view, 2, 1);
    PlayerExtensions::SetShield(view, 3);
    room.Frames(3);
    EXPECT_EQ(PlayerExtensions::GetHealType(Seen(1, 3)), 1);
    // The decrease is returned at once, 3 - 1 = 2, without waiting for frames to run.
    EXPECT_EQ(PlayerExtensions::DecreaseShield(view, 1), 2);
    PlayerExtensions::Clear(view);
    room.Frames(3);
    const net::NetPlayer& p3 = Seen(1, 3);
    EXPECT_EQ(PlayerExtensions::GetTeam(p3), 4);
    EXPECT_EQ(PlayerExtensions::GetHealth(p3), 10);
    EXPECT_EQ(PlayerExtensions::GetShield(p3), 0);
    EXPECT_EQ(PlayerExtensions::GetBullet(p3), 0);
}

TEST_F(Schema, RoomArraysChangeLocallyAtOnceAndTravelWhole) {
    {
        engine::AppScope s(room.app(0));
        // The arguments are the team index and the amount to add; the result is the whole array of
        // six, not just the changed entry.
        auto size = RoomExtensions::AddSize(2, 1);
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, (std::vector<int32_t>{0, 0, 1, 0, 0, 0}));
        EXPECT_EQ(RoomExtensions::GetSize(), size) << "the sender's copy changed without an echo";
        RoomExtensions::AddScore(5, 3);
        // No frame runs between the two calls, so this one must build on the sender's own changed
        // copy: 3 + 1 = 4. Because whole arrays travel, adding to an older copy would send 1 and
        // lose the 3.
        RoomExtensions::AddScore(5, 1);
        // Resetting team 0 also sends the whole array, so team 5's 4 has to survive it.
        RoomExtensions::ResetScore(0);
        EXPECT_FALSE(RoomExtensions::AddScore(6, 1)) << "no such team: nothing sent";
    }
    room.Frames(3);
    engine::AppScope s(room.app(1));
    EXPECT_EQ(*RoomExtensions::GetSize(), (std::vector<int32_t>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(*RoomExtensions::GetScore(), (std::vector<int32_t>{0, 0, 0, 0, 0, 4}));
}

TEST_F(Schema, TheSpawnSlotGoesRound) {
    std::vector<int32_t> slots;
    for (int i = 0; i < 6; ++i) {
        engine::AppScope s(room.app(static_cast<std::size_t>(i % 3)));  // whoever spawns advances it
        slots.push_back(RoomExtensions::IncreaseSpawnID());
        // The slot is read, advanced and written back, so the next client must have received the
        // last value before its turn, or two spawns would get the same slot.
        room.Frames(3);
    }
    // The call returns the advanced value, and after 3 it wraps to 0, so there are four slots.
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 2, 3, 0, 1, 2}));
    engine::AppScope s(room.app(1));
    EXPECT_EQ(RoomExtensions::GetSpawnId(), 2);
}

namespace {
// Sits on the same object as the view, where the accessors find its fields and use them in place
// of the owner's property table.
struct FakeBot : engine::Component, BotValues {};
}  // namespace

TEST(OfflineBots, KeepTheirValuesInTheirOwnFieldsUnnarrowed) {
    RoomClients room;
    engine::App& app = room.Add("solo");
    // Offline mode is switched on before the room is created, so the room is made without a relay
    // connection.
    ASSERT_TRUE(RoomClients::client(app).SetOfflineMode(true));
    room.Frames(2);
    engine::AppScope s(app);
    RoomClients::client(app).CreateRoom("offline", gametest::MatchRoomOptions());
    room.Frames(2);
    ASSERT_TRUE(RoomClients::client(app).InRoom());
    auto* go = app.CreateObject("bot");
    auto* view = go->AddComponent<net::NetworkView>();
    // The bot's view belongs to the local player. A write that missed the bot's own fields would
    // therefore land in that player's table, which is checked to be empty below.
    view->ownerActor = RoomClients::client(app).LocalActor();
    auto* bot = go->AddComponent<FakeBot>();
    bot->myName = "Bolt";
    // 300 is more than a byte holds and would be cut to 44 in the property table; a bot's field
    // keeps it whole.
    PlayerExtensions::SetHealth(*view, 300, 1);
    PlayerExtensions::SetAmmo(*view, 7, 2);
    PlayerExtensions::SetTeam(*view, 3);
    EXPECT_EQ(PlayerExtensions::GetHealth(*view), 300);
    EXPECT_EQ(bot->healType, 1);
    EXPECT_EQ(bot->currentBullet, 2);
    EXPECT_EQ(PlayerExtensions::GetName(*view), "Bolt");
    EXPECT_TRUE(RoomClients::client(app).LocalPlayer()->properties.empty())
        << "nothing reached a property table";
    // This differs from a networked player, whose Clear refills health to 10.
    PlayerExtensions::Clear(*view);
    EXPECT_EQ(bot->health, 0) << "a bot's clear zeroes its health";
}
