// The match's connection rules with real round trips on the test bench's links: the slow master
// hands over, a master that recovers in time keeps the role, a pausing master hands over to the
// players that qualify, and the held heart of a player alone in the room.
#include <gtest/gtest.h>

#include "match_room_fixture.h"
#include "persistence/constants.h"

namespace game {
namespace {
using gametest::MatchRoom;

// Three players in one match; each link gets its round trip, and every client has reported its
// ping at least once.
struct ThreeInAMatch {
    MatchRoom m;
    ThreeInAMatch(double masterRtt, double rtt2, double rtt3) {
        for (const char* n : {"master", "p2", "p3"}) m.Add(n);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(m.PlayAndSpawn(i)) << i;
        m.room.SetDelay(0, masterRtt);
        m.room.SetDelay(1, rtt2);
        m.room.SetDelay(2, rtt3);
        m.Seconds(Constants::INTERVAL_UPDATE_PING + 6);  // pings settle and are reported
    }
    int32_t PingSeenByMaster(std::size_t i) {
        engine::AppScope s(m.room.app(0));
        return PlayerExtensions::GetPing(*m.client(0).FindPlayer(m.Actor(i)));
    }
};

TEST(ConnectionQuality, ASlowMasterHandsOverAfterFiveSecondsToTheLowestPing) {
    ThreeInAMatch t(0, 0.040, 0.010);
    ASSERT_EQ(t.m.Master(1), t.m.Actor(0));
    // Frames of 1/60 s add up to two frames to a measured round trip.
    EXPECT_GT(t.PingSeenByMaster(1), t.PingSeenByMaster(2));
    EXPECT_GT(t.PingSeenByMaster(2), 0);

    t.m.room.SetDelay(0, 0.080);
    ASSERT_TRUE(
        t.m.Until([&] { return t.m.client(0).Ping() > Constants::MAX_HIGH_PING_FOR_MASTER_CLIENT; }, 10));
    t.m.Seconds(Constants::INTERVAL_UPDATE_PING - 0.3);
    EXPECT_EQ(t.m.Master(1), t.m.Actor(0)) << "still master within the grace";
    ASSERT_TRUE(t.m.Until([&] { return t.m.Master(1) == t.m.Actor(2); }, 1.5))
        << "the 10 ms player takes over";
    EXPECT_TRUE(t.m.Until([&] { return t.m.Master(0) == t.m.Actor(2); }, 1));
}

TEST(ConnectionQuality, AMasterThatRecoversWithinTheGraceKeepsTheRole) {
    ThreeInAMatch t(0, 0.040, 0.010);
    t.m.room.SetDelay(0, 0.090);
    ASSERT_TRUE(
        t.m.Until([&] { return t.m.client(0).Ping() > Constants::MAX_HIGH_PING_FOR_MASTER_CLIENT; }, 10));
    t.m.Seconds(1);
    t.m.room.SetDelay(0, 0.010);
    ASSERT_TRUE(
        t.m.Until([&] { return t.m.client(0).Ping() <= Constants::MAX_HIGH_PING_FOR_MASTER_CLIENT; }, 3.5))
        << "back to a good ping before the grace ran out";
    t.m.Seconds(10);
    EXPECT_EQ(t.m.Master(1), t.m.Actor(0));
    EXPECT_FALSE(t.m.Manager(0)->_isBadNetwork);
}

TEST(ConnectionQuality, APausingMasterProposesEveryPlayerBelow500SoTheLastBecomesMaster) {
    ThreeInAMatch t(0, 0.120, 0.300);
    ASSERT_EQ(t.m.Master(1), t.m.Actor(0));
    EXPECT_NEAR(t.PingSeenByMaster(1), 120, 40);
    EXPECT_NEAR(t.PingSeenByMaster(2), 300, 40);
    t.m.room.app(0).SetPaused(true);
    ASSERT_TRUE(t.m.Until([&] { return t.m.Master(1) == t.m.Actor(2); }, 2));
    EXPECT_TRUE(t.m.Until([&] { return t.m.Master(2) == t.m.Actor(2); }, 1));
    t.m.room.app(0).SetPaused(false);
}

TEST(ConnectionQuality, ASignedInPlayerAloneGetsTheHeartBackOnPauseAndPaysItAgainOnResume) {
    MatchRoom m;
    m.Add("member", /*guest=*/false, /*hearts=*/3);
    m.Add("guest");
    ASSERT_TRUE(m.PlayAndSpawn(0));
    const int atStart = m.Hearts(0);
    EXPECT_EQ(atStart, 2) << "the entry heart";
    m.room.app(0).SetPaused(true);
    m.Seconds(0.2);
    EXPECT_EQ(m.Hearts(0), atStart + 1);
    EXPECT_EQ(m.Manager(0)->CacheHeart, 0);
    m.room.app(0).SetPaused(false);
    m.Seconds(0.2);
    EXPECT_EQ(m.Hearts(0), atStart);
    EXPECT_EQ(m.Manager(0)->CacheHeart, 1);
    EXPECT_TRUE(m.client(0).CurrentRoom()->open);
    EXPECT_TRUE(m.client(0).CurrentRoom()->visible);

    // A guest pausing alone: nothing to hand back.
    ASSERT_TRUE(m.PlayAndSpawn(1));
    m.room.app(1).SetPaused(true);
    m.room.app(1).SetPaused(false);
    EXPECT_EQ(m.Hearts(1), 0);
    EXPECT_EQ(m.Manager(1)->CacheHeart, 1);
}

}  // namespace
}  // namespace game
