// The client program as a player or a test script starts it: headless, a scene, a frame count.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/recorder.h"
#include "engine/temp_dir.h"

namespace {

struct ClientRun {
    int status;
    std::string output;
};

ClientRun Client(const std::string& args) {
    std::string cmd = std::string(std::getenv("RF_BIN_DIR")) + "/rivetfall " + args + " 2>&1";
    ClientRun r{0, ""};
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    r.status = p ? WEXITSTATUS(::pclose(p)) : -1;
    return r;
}

}  // namespace

TEST(ClientProgram, StepsEveryBuiltSceneHeadlessAndExitsZero) {
    enginetest::TempDir data;
    for (int scene : {0, 1, 2, 3, 4}) {
        // Start-up switches the log off unless a log level is asked for.
        ClientRun r = Client("--headless --frames 120 --set log.level=info --scene " + std::to_string(scene) +
                             " --data-dir " + data.path());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("scene " + std::to_string(scene) + " \""), std::string::npos) << r.output;
    }
}

TEST(ClientProgram, StartUpSwitchesTheLogOffUnlessALogLevelIsAsked) {
    enginetest::TempDir data;
    ClientRun r = Client("--headless --frames 30 --scene 0 --data-dir " + data.path());
    EXPECT_EQ(r.status, 0) << r.output;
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
