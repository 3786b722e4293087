// Six tanks on one arena for 60 s of game time over the in-process relay, driven by a script:
// every kill is scored once, every client agrees on who is alive, and copies follow their tanks.

#include <gtest/gtest.h>

#include <cmath>

#include "persistence/game_data.h"
#include "session/room_extensions.h"
#include "support/tank_match.h"
#include "support/tank_room.h"

using namespace game;

TEST(TankMatch, SixTanksPlaySixtySecondsAndEveryClientAgrees) {
    gametest::TankMatch m(gametest::ContentDir(), 6, 2);
    ASSERT_TRUE(m.ok);
    for (int f = 0; f < 60 * 60; ++f) m.Frame();
    m.room.Frames(30);  // no more input: let the last calls and packets arrive
    int kills = 0, deaths = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        kills += GameData::Of(m.room.app(i)).KillInGame;
        deaths += GameData::Of(m.room.app(i)).TotalDeath();
    }
    std::vector<int32_t> score;
    {
        engine::AppScope s(m.room.app(0));
        score = RoomExtensions::GetScore().value_or(std::vector<int32_t>{});
    }
    int scored = 0;
    for (int32_t v : score) scored += v;
    RecordProperty("kills", kills);
    RecordProperty("deaths", deaths);
    EXPECT_GT(kills, 0) << "the script's tanks meet and fire";
    EXPECT_EQ(scored, kills) << "each kill scored once, credited once";
    EXPECT_GE(deaths, kills);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(m.room.client(i).InRoom()) << "client " << i;
        Player* owner = m.own[i].get();
        ASSERT_NE(owner, nullptr);
        glm::vec3 at = owner->transform().position();
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
        for (std::size_t j = 0; j < 6; ++j) {
            ASSERT_EQ(m.held[j].size(), 6u);
            Player* copy = nullptr;
            for (auto& r : m.held[j])
                if (Player* p = r.get(); p && p->GetView()->ownerActor == owner->GetView()->ownerActor)
                    copy = p;
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->isDeath, owner->isDeath) << "tank " << i << " on client " << j;
            if (!owner->isDeath) {
                EXPECT_LT(glm::length(copy->transform().position() - at), 0.5f) << i << " on " << j;
            }
        }
    }
}
