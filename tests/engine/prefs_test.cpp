// The preference store: typed values, atomic saves, unreadable files kept aside.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/core/prefs.h"
#include "recorder.h"
#include "temp_dir.h"

using namespace engine;
using namespace enginetest;

// The first store is gone before the second opens the same path, so the values checked come from
// the file and not from memory.
TEST(Prefs, ValuesKeepTheirTypeAcrossASave) {
    TempDir dir;
    std::string path = dir.path() + "/prefs.json";
    {
        PreferenceStore s(path);
        s.SetInt("KEY_COUNT", -7);
        s.SetFloat("Music_volume", 0.3f);
        // JSON has no number for infinity, so the store needs its own way of writing it.
        s.SetFloat("inf", INFINITY);
        // Quotes, a backslash and a two-byte UTF-8 character have to pass through JSON escaping
        // unchanged.
        s.SetString("KEY_LOGIN_DATA", "{\"a\":\"\xc3\xa9\\n\"}");
        s.SetString("gone", "x");
        s.DeleteKey("gone");
        ASSERT_TRUE(s.Save());
    }
    PreferenceStore s(path);
    EXPECT_TRUE(s.loadError().empty());
    EXPECT_EQ(s.GetInt("KEY_COUNT"), -7);
    EXPECT_EQ(s.GetFloat("Music_volume"), 0.3f) << "a float reads back bit for bit";
    EXPECT_EQ(s.GetFloat("inf"), INFINITY);
    EXPECT_EQ(s.GetString("KEY_LOGIN_DATA"), "{\"a\":\"\xc3\xa9\\n\"}");
    EXPECT_FALSE(s.HasKey("gone"));
    // A key read as another type gives the default, as a missing key does.
    EXPECT_EQ(s.GetInt("Music_volume", 42), 42);
    EXPECT_EQ(s.GetString("KEY_COUNT", "d"), "d");
    EXPECT_EQ(s.GetFloat("missing", 1.5f), 1.5f);
}

TEST(Prefs, AnUnreadableStoreIsKeptAsideAndReported) {
    TempDir dir;
    std::string path = dir.Write(
        "prefs.json", "{\"format\": \"rivetfall-prefs\", \"version\": 1, \"entries\": {\"a\": {\"int\": ");
    PreferenceStore s(path);
    EXPECT_NE(s.loadError().find("could not be read"), std::string::npos);
    EXPECT_FALSE(s.HasKey("a"));
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        aside += e.path().filename().string().rfind("prefs.json.unreadable-", 0) == 0;
    EXPECT_EQ(aside, 1) << "the old bytes are not overwritten";
    s.SetInt("b", 1);
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(PreferenceStore(path).GetInt("b"), 1);
}

TEST(Prefs, DecoderRefusesWhatIsNotAStore) {
    const char* bad[] = {
        "",
        "[]",
        "{\"format\": \"other\", \"version\": 1, \"entries\": {}}",
        "{\"format\": 1, \"version\": 1, \"entries\": {}}",
        "{\"format\": \"rivetfall-prefs\", \"version\": 2, \"entries\": {}}",
        "{\"format\": \"rivetfall-prefs\", \"version\": 1, \"entries\": {\"a\": {\"int\": 1.5}}}",
        "{\"format\": \"rivetfall-prefs\", \"version\": 1, \"entries\": {\"a\": {\"int\": 99999999999}}}",
        "{\"format\": \"rivetfall-prefs\", \"version\": 1, \"entries\": {\"a\": {\"int\": "
        "18446744073709551611}}}",
        "{\"format\": \"rivetfall-prefs\", \"version\": 1, \"entries\": {\"a\": {\"int\": 1, \"float\": 2}}}",
    };
    for (const char* b : bad) {
        std::string why;
        EXPECT_FALSE(ParsePreferences(b, &why)) << b;
        EXPECT_FALSE(why.empty());
    }
}

TEST(Prefs, AppSavesOnPauseAndOnQuit) {
    TempDir dir;
    AppOptions o;
    o.dataDir = dir.path();
    {
        TestApp t(o);
        t->prefs().SetInt("a", 1);
        t->SetPaused(true);
        // A second store reads the file while the App is alive and paused, so the value must have
        // been written by then.
        EXPECT_EQ(PreferenceStore(dir.path() + "/prefs.json").GetInt("a"), 1);
        t->SetPaused(false);
        t->prefs().SetInt("a", 2);
        t->Quit();
        t->Run(5);
        // Read before the block ends, so the save cannot be the work of the App's destructor.
        EXPECT_EQ(PreferenceStore(dir.path() + "/prefs.json").GetInt("a"), 2);
    }
}

// A writer killed with SIGKILL in the middle of its saves leaves the old or the new store, whole,
// and keeps every save that had finished. The writer reports each finished save through a pipe;
// it is killed once it has finished a few more (a different number each round), so the kill lands
// during a save however fast or loaded the machine is.
TEST(Prefs, SurvivesAWriterKilledMidSave) {
    TempDir dir;
    std::string path = dir.path() + "/prefs.json";
    const std::string filler(200000, 'z');  // makes each save a long write
    for (int round = 0; round < 12; ++round) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(saved[0]);
            PreferenceStore s(path);
            for (int i = s.GetInt("n") + 1;; ++i) {
                s.SetInt("n", i);
                s.SetString("filler", filler + std::to_string(i));
                s.SetInt("m", i);
                s.Save();
                if (::write(saved[1], &i, sizeof i) != sizeof i) ::_exit(1);
            }
        }
        ::close(saved[1]);
        int last = 0, finished = 0;
        pollfd p{saved[0], POLLIN, 0};
        while (finished < 1 + round % 4 && ::poll(&p, 1, 30000) > 0 &&
               ::read(saved[0], &last, sizeof last) == sizeof last)
            ++finished;
        ::kill(child, SIGKILL);
        ::close(saved[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(finished, 1 + round % 4) << "the writer stopped reporting its saves";
        PreferenceStore s(path);
        ASSERT_TRUE(s.loadError().empty()) << s.loadError();
        EXPECT_GE(s.GetInt("n"), last) << "a finished save was lost";
        EXPECT_EQ(s.GetInt("n"), s.GetInt("m"));
        EXPECT_EQ(s.GetString("filler"), filler + std::to_string(s.GetInt("n")));
    }
}
