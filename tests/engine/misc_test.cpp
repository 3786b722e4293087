// Events, several Apps in one process, settings, log switch and the seeded random source.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/event_log.h"
#include "recorder.h"
#include "temp_dir.h"

using namespace engine;
using namespace enginetest;

// The first counted raise gives a1, b1, c1, during which b drops out and "late" joins. The second
// gives a2, c2, late2, which leaves three subscribers.
TEST(Events, RaiseInSubscriptionOrderAndToleratesChangesWhileRaising) {
    Event<int> ev;
    ev.Raise(1);  // nobody listens: nothing happens
    std::vector<std::string> got;
    // Declared ahead of the handler because the lambda reads it by reference. The id is assigned
    // when Add returns, before any raise can run the handler.
    EventId second = 0;
    ev.Add([&](int v) { got.push_back("a" + std::to_string(v)); });
    second = ev.Add([&](int v) {
        got.push_back("b" + std::to_string(v));
        ev.Remove(second);                                                  // removes itself
        // This runs after the handler has removed itself, so the event must keep the handler and
        // its captures alive until the call returns.
        ev.Add([&](int w) { got.push_back("late" + std::to_string(w)); });  // runs from the next raise
    });
    ev.Add([&](int v) { got.push_back("c" + std::to_string(v)); });
    ev.Raise(1);
    ev.Raise(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2", "late2"}));
    EXPECT_EQ(ev.size(), 3u);
}

namespace {
// Registers itself with the app that owns it, so that each app's instance lookup can be compared
// with the component created there.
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
    // Writes down which app counts as current during its own Update; the result goes through a
    // pointer passed to AddComponent.
    struct Peek : Component {
        App** out;
        explicit Peek(App** o) : out(o) {}
        void Update() override { *out = App::Current(); }
    };
    b->CreateObject("peek")->AddComponent<Peek>(&seen);
    // App a steps first, on purpose: if its turn left it as the current app, the Peek in b would
    // record a instead of b.
    a.Frames(3);
    b.Frames(1);
    EXPECT_EQ(seen, b.app.get()) << "the App stepping now is the current one";
    EXPECT_EQ(ca->frames, 3);
    EXPECT_EQ(cb->frames, 1);
    EXPECT_EQ(a->FindObject("peek"), nullptr);
}

// Emit gets four fields, two of which clash with the line's own "event" and "t". Only "name" and
// "sent" may follow the line's own three keys.
TEST(EventLog, LinesKeepTheirOwnKeysAndFieldsFollowInOrder) {
    TempDir dir;
    TestApp a;
    std::string err;
    ASSERT_TRUE(a->events().Open(dir.path() + "/events.jsonl", err)) << err;
    std::vector<nlohmann::ordered_json> seen;
    a->events().onEvent.Add([&](const nlohmann::ordered_json& e) { seen.push_back(e); });
    // A field named like one of the line's own keys is left out, so the line still says what it is.
    a->events().Emit("tracked", {{"event", "END_ROUND"}, {"t", -1}, {"name", "END_ROUND"}, {"sent", false}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["event"], "tracked");
    // The caller passed -1 for "t", so a value of zero or more shows that the log's own time was
    // kept.
    EXPECT_GE(seen[0]["t"].get<double>(), 0.0);
    EXPECT_EQ(seen[0]["name"], "END_ROUND");
    std::ifstream in(dir.path() + "/events.jsonl");
    std::string line;
    // The app is still running and has the log open, so the line must already be readable in the
    // file, not just after closing.
    ASSERT_TRUE(std::getline(in, line));
    // Parsed as ordered_json because it keeps the keys in file order; plain json would sort them
    // and make the order check below meaningless.
    auto written = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"t", "game_t", "event", "name", "sent"}));
}

TEST(Settings, FileValuesWithCommandLineOverrides) {
    TempDir dir;
    std::string file = dir.Write("config.toml",
                                 "[api]\nbase_url = \"http://127.0.0.1:8080\"\ntimeout = 5\n[net]\nsend_rate "
                                 "= 20.5\noffline = false\n");
    Settings s;
    EXPECT_EQ(s.LoadFile(file), "");
    // The file says offline = false, so the true read back below can only come from the override.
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

// Runs each file against a fresh Settings, then does the same kind of checks for command-line
// overrides, whose messages start with "--set" instead of a file and line.
TEST(Settings, DeclaredKeysRefuseUnknownKeysAndWrongValuesNamingFileLineAndKey) {
    using Type = SettingSpec::Type;
    auto declare = [](Settings& s) {
        s.Declare({"net.port", Type::Integer, "5055", "port", 1, 65535});
        s.Declare({"audio.volume", Type::Number, "1", "volume", 0, 1});
        s.Declare({"audio.mute", Type::Bool, "false", "mute"});
        s.Declare({"api.url", Type::Text, "", "url"});
        SettingSpec key{"api.key", Type::Integer, "", "key", 0, 9};
        // The key allows 0 to 9, so the case with 12 is refused, and its message must say
        // "(hidden)" where other settings quote the value.
        key.secret = true;
        s.Declare(key);
    };
    TempDir dir;
    // An empty "says" means the file must load; otherwise it is a piece of the expected error, not
    // the whole text.
    struct Case {
        const char* file;
        const char* says;
    } cases[] = {
        {"[net]\nport = 80\n[audio]\nvolume = 0.5\nmute = true\n[api]\nurl = \"http://x\"\n", ""},
        {"[net]\nport = 80\n\n[net.extra]\nmode = 1\n",
         "line 5: unknown setting \"net.extra.mode\" (known: net.port)"},
        {"[nett]\nport = 80\n", "line 2: unknown setting \"nett.port\" (known: net.port, audio.volume"},
        {"[net]\nport = \"80\"\n", "line 2: setting \"net.port\" must be a whole number from 1 to 65535"},
        {"[net]\nport = 0\n",
         "line 2: setting \"net.port\" must be a whole number from 1 to 65535, got \"0\""},
        {"[net]\nport = 80.5\n", "must be a whole number from 1 to 65535"},
        {"[audio]\n\nvolume = 2\n",
         "line 3: setting \"audio.volume\" must be a number from 0 to 1, got \"2\""},
        {"[audio]\nmute = \"yes\"\n", "line 2: setting \"audio.mute\" must be true or false"},
        {"[api]\nurl = 5\n", "line 2: setting \"api.url\" must be text"},
        {"[api]\nkey = 12\n", "got (hidden)"},
        {"[net]\nport = [1, 2]\n", "line 2: setting \"net.port\" must be a whole number"},
        {"[net\nport = 1\n", "line 1:"},
    };
    for (const Case& c : cases) {
        Settings s;
        declare(s);
        std::string file = dir.Write("c.toml", c.file);
        std::string err = s.LoadFile(file);
        if (std::string(c.says).empty()) {
            EXPECT_EQ(err, "") << c.file;
            EXPECT_EQ(s.GetInt("net.port"), 80);
            continue;
        }
        EXPECT_EQ(err.rfind(file + ": ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.file << " -> " << err;
        EXPECT_FALSE(s.Has("net.port")) << "a refused file changes nothing";
        // The file path is cut off first, because the temporary folder's name could itself contain
        // "12".
        EXPECT_EQ(err.substr(file.size()).find("12"), std::string::npos) << "a secret value is never shown";
    }
    Settings s;
    declare(s);
    std::string err;
    EXPECT_TRUE(s.AddOverride("net.port=8080", &err)) << err;
    EXPECT_FALSE(s.AddOverride("net.prot=8080", &err));
    // The bracket right after net.port shows that the hint lists only the matching section. The
    // misspelt section [nett] above matches none, so its hint goes on to audio.volume.
    EXPECT_NE(err.find("--set net.prot: unknown setting \"net.prot\" (known: net.port)"), std::string::npos)
        << err;
    EXPECT_FALSE(s.AddOverride("audio.mute=maybe", &err));
    EXPECT_NE(err.find("setting \"audio.mute\" must be true or false, got \"maybe\""), std::string::npos)
        << err;
    EXPECT_FALSE(s.AddOverride("=1", &err));
    EXPECT_NE(err.find("--set expects key=value"), std::string::npos) << err;
    // The refused overrides in between must leave the accepted 8080 in place.
    EXPECT_EQ(s.GetInt("net.port"), 8080);
    // The second argument turns a missing file into an error; without it, the test above gets an
    // empty string for the same situation.
    EXPECT_NE(s.LoadFile(dir.path() + "/absent.toml", true).find("absent.toml: no such settings file"),
              std::string::npos)
        << "a file asked for by name must exist";
}

TEST(Log, TheFileKeepsEveryLineWithoutSecretsAndStaysWithinItsCap) {
    TempDir dir;
    std::string path = dir.path() + "/client.log";
    {
        // The inner scope destroys the log, and so closes its file, before the sizes and contents
        // are read.
        Log log;
        log.SetEcho(false);
        std::string err;
        ASSERT_TRUE(log.OpenFile(path, 4096, 2, err)) << err;
        log.AddSecret("s3cr3t-token");
        log.Info("signed in with s3cr3t-token and s3cr3t-token");
        log.SetEnabled(false);  // start-up switches the console off
        log.Warning("after the switch");
        for (int i = 0; i < 400; ++i) log.Info("filler line " + std::to_string(i));
    }
    std::uintmax_t total = 0;
    std::string all;
    // Looks for one file more than the two older ones allowed, so a log that keeps too many is
    // noticed.
    for (const char* name : {"client.log", "client.1.log", "client.2.log", "client.3.log"}) {
        std::filesystem::path p = std::filesystem::path(dir.path()) / name;
        if (!std::filesystem::exists(p)) continue;
        total += std::filesystem::file_size(p);
        std::ifstream in(p);
        all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_LE(total, 3u * 4096) << "the file and two older ones, each capped";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "client.3.log"));
    EXPECT_NE(all.find("filler line 399"), std::string::npos) << "the newest lines are kept";
    EXPECT_EQ(all.find("s3cr3t"), std::string::npos);
    std::string err;
    Log other;
    std::string plainFile = dir.Write("plain.txt", "x");
    EXPECT_FALSE(other.OpenFile(plainFile + "/x.log", 4096, 2, err)) << "a file is no folder";
    EXPECT_NE(err.find("cannot open the log file"), std::string::npos) << err;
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
    // Only "a" came before the switch. Subscribers go quiet with it, unlike the log file in the
    // test above.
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
        // The result is dropped, but the draw is needed: it keeps b in step with a, or the next
        // float comparison would fail.
        b.Range(0, 6);
        EXPECT_GE(k, 0);
        // Whole numbers exclude the upper bound, while the float range above may reach it; the
        // argument types pick the overload.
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
    // Ten frames of 0.01 s make 0.1 s, which is five fixed steps of 0.02 s.
    EXPECT_EQ(f->steps, 5);
    t->time().timeScale = 0;
    t.Frames(10, 0.01);
    EXPECT_EQ(f->steps, 5);
    t->time().timeScale = 1;
    t.Frames(1, 5.0);  // a stall: counts as maximumDeltaTime
    // Without the cap, 5 s would add 250 steps of 0.02 s; at most 17 are accepted.
    EXPECT_LE(f->steps, 5 + 17);
    // Real time ignores both the zero time scale and the cap: 0 + 0.1 + 0.1 + 5.0 = 5.2 s.
    EXPECT_NEAR(t->time().realtimeSinceStartup, 5.2, 1e-6);
}

TEST(WallClock, AFixedStartRunsOnWithTheAppsClockAndOnlyWholeUtcTimesAreRead) {
    using std::chrono::seconds;
    const auto start = ParseUtcTime("2026-03-03T23:59:20Z");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->time_since_epoch(), seconds(1772582360));
    auto steady = std::make_shared<ManualClock>();
    // Set to a value other than zero before the wall clock is built, to show that it counts from
    // the reading at construction and does not add these 500 seconds.
    steady->Set(500);
    FixedStartWallClock wall(*start, steady);
    EXPECT_EQ(wall.UtcNow(), *start);
    steady->Advance(45);  // past midnight: the 4th
    // 23:59:20 plus 45 s is 00:00:05 on the next day, so the date has to roll over as well.
    EXPECT_EQ(wall.UtcNow(), *start + seconds(45));
    // Each text breaks one rule or more: no time part, a space for the "T", a day that does not
    // exist, hour 24, extra text at the end, or no "Z".
    for (const char* bad : {"", "2026-03-03", "2026-03-03 10:00:00Z", "2026-02-30T10:00:00Z",
                            "2026-03-03T24:00:00Z", "2026-03-03T10:00:00Z trailing", "2026-03-03T10:00:00"})
        EXPECT_FALSE(ParseUtcTime(bad)) << bad;
}
