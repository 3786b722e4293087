// The match's connection rules with real round trips on the test bench's links: the slow master
// hands over, a master that recovers in time keeps the role, a pausing master hands over to the
// players that qualify, and the held heart of a player alone in the room.
#include <gtest/gtest.h>

#include <random>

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

// The search itself, on reported pings: a player that has not reported (0) is never chosen, the
// earlier of two equal pings wins, otherwise the lowest.
TEST(ConnectionQuality, TheSearchSkipsUnreportedPingsAndPrefersTheEarlierOfEqualOnes) {
    struct Case {
        int ping2, ping3;
        std::size_t chosen;
    };
    for (const Case& c : {Case{0, 20, 2}, Case{20, 20, 1}, Case{30, 10, 2}}) {
        ThreeInAMatch t(0, 0, 0);
        t.m.room.SetDelay(0, 0.100);
        ASSERT_TRUE(t.m.Until([&] { return t.m.client(0).Ping() > 60; }, 10));  // the grace has begun
        for (std::size_t i : {1u, 2u}) {
            t.m.Manager(i)->_timeCountUpdatePing = 1000;  // no regular report meanwhile
            engine::AppScope s(t.m.room.app(i));
            PlayerExtensions::SetPing(*t.m.client(i).LocalPlayer(), i == 1 ? c.ping2 : c.ping3);
        }
        t.m.room.Frames(20);  // the master's link takes 50 ms each way
        ASSERT_EQ(t.PingSeenByMaster(1), c.ping2);
        ASSERT_EQ(t.PingSeenByMaster(2), c.ping3);
        {
            engine::AppScope s(t.m.room.app(0));
            ASSERT_GT(t.m.client(0).Ping(), 60);
            t.m.Manager(0)->FindBestMasterClient();
        }
        EXPECT_TRUE(t.m.Until([&] { return t.m.Master(1) == t.m.Actor(c.chosen); }, 1))
            << c.ping2 << " / " << c.ping3;
    }
}

// Every link at 100 +- 40 ms, changing ten times a second: nobody is clearly better connected,
// so the role must stay put however the readings cross (a fixed limit alone moved it every
// few seconds). A master that really is slow still hands over.
TEST(ConnectionQuality, JitteryPingsDoNotMoveTheMasterBackAndForth) {
    MatchRoom m;
    for (const char* n : {"master", "p2", "p3", "p4"}) m.Add(n);
    for (std::size_t i = 0; i < 4; ++i) ASSERT_TRUE(m.PlayAndSpawn(i)) << i;
    std::mt19937 random(29);
    std::uniform_real_distribution<double> jitter(0.060, 0.140);
    int changes = 0;
    int32_t master = m.Master(1);
    // `slow`: the actor whose link is 150 ms slower than everyone's (0: none).
    auto play = [&](double seconds, int32_t slow) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            if (f % 6 == 0)
                for (std::size_t i = 0; i < 4; ++i)
                    m.room.SetDelay(i, jitter(random) + (m.Actor(i) == slow ? 0.150 : 0));
            m.room.Frames(1);
            if (m.Master(1) != master) {
                master = m.Master(1);
                ++changes;
            }
        }
    };
    play(180, 0);
    EXPECT_LE(changes, 1) << "master changes in 3 minutes of jitter";
    int asked = 0;
    for (std::size_t i = 0; i < 4; ++i) asked += m.Manager(i)->handoversRequested();
    EXPECT_LE(asked, 1);

    // The master's link gets 150 ms slower than everyone's: the role moves, once.
    changes = 0;
    const int32_t slow = m.Master(1);
    play(40, slow);
    EXPECT_NE(m.Master(1), slow);
    EXPECT_EQ(changes, 1);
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
