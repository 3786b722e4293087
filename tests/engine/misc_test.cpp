// Events, several Apps in one process, settings, log switch and the seeded random source.

#include <gtest/gtest.h>

#include "recorder.h"
#include "temp_dir.h"

using namespace engine;
using namespace enginetest;

TEST(Events, RaiseInSubscriptionOrderAndToleratesChangesWhileRaising) {
    Event<int> ev;
    ev.Raise(1);  // nobody listens: nothing happens
    std::vector<std::string> got;
    EventId second = 0;
    ev.Add([&](int v) { got.push_back("a" + std::to_string(v)); });
    second = ev.Add([&](int v) {
        got.push_back("b" + std::to_string(v));
        ev.Remove(second);                                     // removes itself
        ev.Add([&](int w) { got.push_back("late" + std::to_string(w)); });  // runs from the next raise
    });
    ev.Add([&](int v) { got.push_back("c" + std::to_string(v)); });
    ev.Raise(1);
    ev.Raise(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2", "late2"}));
    EXPECT_EQ(ev.size(), 3u);
}

namespace {
struct Counter : Component {
    void Awake() override { app().instances().Set<Counter>(this); }
    void Update() override { ++frames; }
    int frames = 0;
};
}  // namespace

TEST(Apps, TwoAppsInOneProcessKeepSeparateInstancesEventsAndScenes) {
    TestApp a, b;
    auto* ca = a->CreateObject("x")->AddComponent<Counter>();
    auto* cb = b->CreateObject("x")->AddComponent<Counter>();
    EXPECT_EQ(a->instances().Get<Counter>(), ca);
    EXPECT_EQ(b->instances().Get<Counter>(), cb);
    int pausedA = 0, pausedB = 0;
    a->lifecycle().onPause.Add([&](bool) { ++pausedA; });
    b->lifecycle().onPause.Add([&](bool) { ++pausedB; });
    a->SetPaused(true);
    EXPECT_EQ(pausedA, 1);
    EXPECT_EQ(pausedB, 0);
    App* seen = nullptr;
    struct Peek : Component {
        App** out;
        explicit Peek(App** o) : out(o) {}
        void Update() override { *out = App::Current(); }
    };
    b->CreateObject("peek")->AddComponent<Peek>(&seen);
    a.Frames(3);
    b.Frames(1);
    EXPECT_EQ(seen, b.app.get()) << "the App stepping now is the current one";
    EXPECT_EQ(ca->frames, 3);
    EXPECT_EQ(cb->frames, 1);
    EXPECT_EQ(a->FindObject("peek"), nullptr);
}

TEST(Settings, FileValuesWithCommandLineOverrides) {
    TempDir dir;
    std::string file = dir.Write("config.toml", "[api]\nbase_url = \"http://127.0.0.1:8080\"\ntimeout = 5\n[net]\nsend_rate = 20.5\noffline = false\n");
    Settings s;
    EXPECT_EQ(s.LoadFile(file), "");
    EXPECT_TRUE(s.AddOverride("net.offline=true"));
    EXPECT_FALSE(s.AddOverride("no-equals-sign"));
    EXPECT_EQ(s.GetString("api.base_url"), "http://127.0.0.1:8080");
    EXPECT_EQ(s.GetInt("api.timeout"), 5);
    EXPECT_DOUBLE_EQ(s.GetDouble("net.send_rate"), 20.5);
    EXPECT_TRUE(s.GetBool("net.offline"));
    EXPECT_EQ(s.GetInt("api.base_url", -1), -1) << "a value of the wrong kind gives the default";
    EXPECT_EQ(s.GetString("missing", "d"), "d");
    EXPECT_EQ(s.LoadFile(dir.path() + "/absent.toml"), "") << "a missing file is no error";
    std::string bad = dir.Write("bad.toml", "[api\n");
    EXPECT_NE(s.LoadFile(bad).find("bad.toml"), std::string::npos);
    EXPECT_EQ(s.GetInt("api.timeout"), 5) << "a broken file changes nothing";
}

TEST(Log, TheSwitchSilencesEveryLevel) {
    Log log;
    log.SetEcho(false);
    int lines = 0;
    log.onMessage.Add([&](LogLevel, const std::string&) { ++lines; });
    log.Info("a");
    log.SetEnabled(false);
    log.Warning("b");
    log.Error("c");
    EXPECT_EQ(lines, 1);
}

TEST(RandomSource, SameSeedSameDrawsAndRangesHoldTheirBounds) {
    Random a(7), b(7);
    for (int i = 0; i < 1000; ++i) {
        float x = a.Range(-2.f, 3.f);
        EXPECT_EQ(x, b.Range(-2.f, 3.f));
        EXPECT_GE(x, -2.f);
        EXPECT_LE(x, 3.f);
        int k = a.Range(0, 6);
        b.Range(0, 6);
        EXPECT_GE(k, 0);
        EXPECT_LT(k, 6);
    }
    EXPECT_EQ(a.Range(4.f, 4.f), 4.f);
}

TEST(Time, FixedStepsFollowScaledTimeAndLongFramesAreCapped) {
    struct Fixed : Component {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    TestApp t;
    auto* f = t->CreateObject("f")->AddComponent<Fixed>();
    t.Frames(1, 0.0);  // Start
    t.Frames(10, 0.01);
    EXPECT_EQ(f->steps, 5);
    t->time().timeScale = 0;
    t.Frames(10, 0.01);
    EXPECT_EQ(f->steps, 5);
    t->time().timeScale = 1;
    t.Frames(1, 5.0);  // a stall: counts as maximumDeltaTime
    EXPECT_LE(f->steps, 5 + 17);
    EXPECT_NEAR(t->time().realtimeSinceStartup, 5.2, 1e-6);
}
