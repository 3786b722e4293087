// The client program as a player or a test script starts it: headless, a scene, a frame count.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/recorder.h"
#include "engine/temp_dir.h"

namespace {

// Runs the built client as a child process and judges it from outside, by exit status, printed
// text and the files it leaves. Client() returns after the process has ended, so Events() then
// reads a finished events file and FindEvent() points into the vector it returned. The cases here
// expect status 0 for a completed run, 2 for a refused option, settings file or script, and 1 for
// a script that fails midway or a window that cannot open. The offline game goes through
// scripts/run.sh instead, with its own pipe. RF_BIN_DIR must be set, and RF_SOURCE_DIR too for
// that test.
struct ClientRun {
    int status;
    std::string output;
};

// Runs the client with `args` (and `env` assignments before it) and collects what it printed.
ClientRun Client(const std::string& args, const std::string& env = "") {
    // A shell parses this line, so args is split at spaces and env may be variable assignments or
    // a whole wrapper such as "env -u DISPLAY timeout 20". The 2>&1 puts error messages into the
    // same text that the tests search.
    std::string cmd = env + " " + std::string(std::getenv("RF_BIN_DIR")) + "/rivetfall " + args + " 2>&1";
    ClientRun r{0, ""};
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    // The loop above has read to end of file, so the client is not cut off while writing; pclose
    // then waits for it. -1 means that the pipe could not be opened.
    r.status = p ? WEXITSTATUS(::pclose(p)) : -1;
    return r;
}

// The events file's lines as JSON.
std::vector<nlohmann::json> Events(const std::string& path) {
    // A missing file gives an empty vector, while a malformed line makes parse throw and fails the
    // test.
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Returns the first match, or null. The pointer refers into the caller's vector, which must
// outlive it unchanged; each event needs an "event" key, because operator[] on a const object does
// not add a missing one.
const nlohmann::json* FindEvent(const std::vector<nlohmann::json>& events, const std::string& name) {
    for (auto& e : events)
        if (e["event"] == name) return &e;
    return nullptr;
}

}  // namespace

TEST(ClientProgram, StepsEveryBuiltSceneHeadlessAndExitsZero) {
    enginetest::TempDir data;
    for (int scene : {0, 1, 2, 3, 4}) {
        // The level is asked for explicitly because the scene line looked for below is not printed
        // by default.
        ClientRun r = Client("--headless --frames 120 --log-level info --scene " + std::to_string(scene) +
                             " --data-dir " + data.path());
        EXPECT_EQ(r.status, 0) << r.output;
        // The space and opening quote end the number, so "scene 1" could not match a line about
        // scene 12.
        EXPECT_NE(r.output.find("scene " + std::to_string(scene) + " \""), std::string::npos) << r.output;
    }
}

TEST(ClientProgram, StartUpSwitchesTheLogOffUnlessALogLevelIsAsked) {
    enginetest::TempDir data;
    ClientRun r = Client("--headless --frames 30 --scene 0 --data-dir " + data.path());
    EXPECT_EQ(r.status, 0) << r.output;
    // This is the same text that the test above finds at level info, so its absence here comes
    // from the log level and not from other wording.
    EXPECT_EQ(r.output.find("scene 0 \""), std::string::npos) << r.output;
}

TEST(ClientProgram, RefusesBadUsageWithAMessage) {
    enginetest::TempDir data;
    ClientRun r = Client("--headless --frames 1 --scene 99 --data-dir " + data.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("no scene has the build index 99"), std::string::npos) << r.output;
    r = Client("--headless --set nonsense --data-dir " + data.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("--set expects key=value"), std::string::npos) << r.output;
}

TEST(ClientProgram, WithoutADisplayAWindowedRunStopsAtOnceSayingToRunHeadless) {
    // SDL_VIDEODRIVER is removed along with the display variables, since a driver such as
    // offscreen would let the window open without a display.
    enginetest::TempDir data;
    // `timeout` ends a run that goes on without a window (status 124).
    ClientRun r = Client("--data-dir " + data.path(),
                         "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("rivetfall: no display: the game window cannot open"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST(RunCommand, AnOfflineGameStartsNoServer) {
    enginetest::TempDir data;
    // The sticks show only while the local tank lives, so seeing hud.aim_stick means that the
    // match is under way. Its 60 s limit lies inside the 120 s of `timeout`, so a stick that never
    // shows is reported by the script first.
    const std::string script = data.Write("s.txt", "wait-for hud.aim_stick 60\nquit\n");
    const std::string events = data.path() + "/e.jsonl";
    // The programs of this build; the API server's files would go under XDG_STATE_HOME.
    std::string cmd =
        "XDG_STATE_HOME=" + data.path() + "/state timeout 120 bash " + std::getenv("RF_SOURCE_DIR") +
        "/scripts/run.sh --bin-dir " + std::getenv("RF_BIN_DIR") + " --data-dir " + data.path() +
        "/game -- --offline --headless --map 0 --script " + script + " --events " + events + " 2>&1";
    // Client() starts the rivetfall program directly, so the launcher's output is collected here
    // in the same way.
    std::string output;
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) output += buf.data();
    const int status = p ? WEXITSTATUS(::pclose(p)) : -1;
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("offline:    a match against bots on this machine"), std::string::npos) << output;
    EXPECT_EQ(output.find("relay:"), std::string::npos) << output;
    EXPECT_EQ(output.find("API server:"), std::string::npos) << output;
    // The files are checked as well as the text, to catch a relay, bots or API server that started
    // without being announced.
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/game/relay.log"));
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/game/bots"));
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/state/rivetfall-api"));
    auto lines = Events(events);
    EXPECT_TRUE(FindEvent(lines, "joined_room")) << "the offline match started: " << output;
    EXPECT_TRUE(FindEvent(lines, "script_done")) << output;
}

TEST(ScriptedClient, DrivesAndFiresOnAnArenaAndRecordsTheRunInTheEventsFile) {
    enginetest::TempDir data;
    std::string script = data.Write("s.txt",
                                    "# drive forward for a second, then fire\n"
                                    "wait 0.5\n"
                                    "hold W 1\n"
                                    "key Space\n"
                                    "quit\n");
    std::string events = data.path() + "/f.jsonl";
    // --frames bounds the run at 20 s of game time should the script hang.
    ClientRun r = Client("--headless --scene 2 --frames 1200 --data-dir " + data.path() + " --events " +
                         events + " --script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = Events(events);
    ASSERT_GE(lines.size(), 3u) << r.output;
    const nlohmann::json* loaded = FindEvent(lines, "scene_loaded");
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["index"], 2);
    EXPECT_EQ((*loaded)["name"], "2_Foundry");
    for (auto& e : lines) {
        EXPECT_TRUE(e.contains("t") && e.contains("game_t")) << e.dump();
        if (e["event"] == "shot") {
            EXPECT_TRUE(e.contains("view")) << e.dump();
        }
    }
    ASSERT_TRUE(FindEvent(lines, "script_done"));
    EXPECT_EQ(lines.back()["event"], "quit");
    EXPECT_EQ(lines.back()["status"], 0);
    // The script waits 0.5 s and holds W for 1 s, so game time at quit is at least 1.5 s. A run
    // ended by --frames would reach 20 s and break the upper bound below.
    EXPECT_GE(lines.back()["game_t"].get<double>(), 1.5) << "the wait and the hold took their time";
    EXPECT_LT(lines.back()["game_t"].get<double>(), 10.0) << "quit ended the run, not --frames";
}

TEST(ScriptedClient, AFailedWaitForOrAHiddenElementExitsNonZeroNamingTheElement) {
    enginetest::TempDir data;
    struct Case {
        const char* script;
        const char* says;
    } cases[] = {
        {"wait 0.2\nwait-for menu.play 0.5\nquit\n",
         "line 2: wait-for menu.play: not shown after 0.5 s (shown now: "},
        // The sticks show only while the local tank lives, and a hidden element takes no tap.
        {"tap hud.move_stick\nquit\n", "line 1: tap hud.move_stick: hud.move_stick is not shown"},
        {"\ntap menu.play\n", "line 2: tap menu.play: no element is named menu.play"},
        // expect reads what the player reads, and says what it read when the text never comes.
        {"wait-for hud.kills\nexpect hud.kills 0 5\nexpect hud.kills 999 0.5\nquit\n",
         "line 3: expect hud.kills \"999\": after 0.5 s it reads \"0\""},
        {"expect menu.play PLAY 0.5\nquit\n", "line 1: expect menu.play \"PLAY\": the element is not shown"},
    };
    for (const Case& c : cases) {
        std::string script = data.Write("s.txt", c.script);
        std::string events = data.path() + "/e.jsonl";
        // The cases share one events path, so the old file goes first; otherwise a run that wrote
        // nothing could pass on the events of the case before.
        std::filesystem::remove(events);
        ClientRun r = Client("--headless --scene 2 --frames 600 --data-dir " + data.path() + " --events " +
                             events + " --script " + script);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        auto lines = Events(events);
        const nlohmann::json* failed = FindEvent(lines, "script_failed");
        ASSERT_TRUE(failed) << c.script;
        // Adding 8 skips the "line N: " prefix, so the event's message matches with or without it.
        // This holds for one-digit line numbers.
        EXPECT_NE((*failed)["message"].get<std::string>().find(c.says + 8), std::string::npos)
            << failed->dump();
        ASSERT_FALSE(lines.empty());
        // A failed script still closes the events file with a quit event, which carries the same
        // status as the process.
        EXPECT_EQ(lines.back()["event"], "quit");
        EXPECT_EQ(lines.back()["status"], 1);
    }
}

TEST(ScriptedClient, AMalformedScriptIsRefusedBeforeAnythingRuns) {
    enginetest::TempDir data;
    std::string script = data.Write("s.txt", "wait 1\nhold W forever\nquit\n");
    std::string events = data.path() + "/e.jsonl";
    ClientRun r = Client("--headless --scene 2 --data-dir " + data.path() + " --events " + events +
                         " --script " + script);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(script +
                            ": line 2: SECONDS must be a number of seconds from 0 to 3600, got \"forever\""),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("scene 2"), std::string::npos) << "no scene was loaded";
    // This is the firmer sign that nothing ran, as the console does not show the scene line by
    // default anyway.
    EXPECT_FALSE(std::filesystem::exists(events));
}

TEST(ScriptedClient, AHeadlessScreenshotIsDrawnOffScreen) {
    enginetest::TempDir data;
    std::string png = data.path() + "/arena.png";
    std::string script = data.Write("s.txt", "wait 0.2\nscreenshot " + png + "\nquit\n");
    // The Mesa driver leaks a little inside itself at exit; the GL tests cover drawing.
    ClientRun r =
        Client("--headless --scene 2 --frames 600 --data-dir " + data.path() + " --script " + script,
               "SDL_VIDEODRIVER=offscreen LSAN_OPTIONS=detect_leaks=0");
    // Tested before the status, so that a machine without OpenGL skips the test and does not fail
    // it.
    if (r.output.find("no renderer is running") != std::string::npos)
        GTEST_SKIP() << "no OpenGL here: " << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(png, std::ios::binary);
    // Zeroed, so a missing or short file compares unequal. A PNG file starts with the byte 0x89
    // followed by the letters "PNG", hence sig + 1.
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST(ClientSettings, ErrorsNameTheKeyTheFileAndTheLineAndHelpShowsRanges) {
    enginetest::TempDir data;
    std::string unknown = data.Write("unknown.toml", "[audio]\nmute = true\n\n[net]\nreigon = 1\n");
    ClientRun r = Client("--headless --frames 1 --config " + unknown + " --data-dir " + data.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(unknown + ": line 5: unknown setting \"net.reigon\" (known: net."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("net.regions.eu"), std::string::npos) << "the known keys of that section";
    std::string wrong = data.Write("wrong.toml", "[audio]\nmaster_volume = \"loud\"\n");
    r = Client("--headless --frames 1 --config " + wrong + " --data-dir " + data.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(wrong + ": line 2: setting \"audio.master_volume\" must be a number from 0 to 1"),
              std::string::npos)
        << r.output;
    // A settings file named on the command line must exist; the client does not fall back to
    // defaults.
    r = Client("--headless --frames 1 --config " + data.path() + "/absent.toml --data-dir " + data.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("absent.toml: no such settings file"), std::string::npos) << r.output;
    r = Client("--headless --frames 1 --set audio.mute=perhaps --data-dir " + data.path());
    EXPECT_EQ(r.status, 2);
    // A value given by --set has no file or line, so the message names the option instead.
    EXPECT_NE(
        r.output.find("--set audio.mute: setting \"audio.mute\" must be true or false, got \"perhaps\""),
        std::string::npos)
        << r.output;
    // A valid value passes the same route, which shows that --set itself is not what the earlier
    // runs were refused for.
    r = Client("--headless --frames 1 --set audio.master_volume=0.5 --data-dir " + data.path());
    EXPECT_EQ(r.status, 0) << r.output;
    r = Client("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("audio.master_volume"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("a number from 0 to 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("info, warning, error or off"), std::string::npos) << r.output;
}

TEST(ClientLog, TheDataFolderKeepsTheLogAndLogLevelSetsTheConsole) {
    enginetest::TempDir data;
    ClientRun r = Client("--headless --scene 2 --frames 30 --log-level error --data-dir " + data.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("scene 2 \""), std::string::npos)
        << "information stays off the console: " << r.output;
    // The level error applies to the console alone: client.log still holds the info line that was
    // missing from the output.
    std::ifstream in(data.path() + "/client.log");
    std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("info scene 2 \"2_Foundry\""), std::string::npos) << log;
    r = Client("--headless --frames 1 --log-level loud --data-dir " + data.path());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--log-level"), std::string::npos) << r.output;
}
