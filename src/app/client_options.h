#pragma once
// The client's command line.

#include <string>
#include <vector>

namespace app {

struct ClientOptions {
    bool headless = false;
    bool realtime = false;  // headless frames follow the wall clock instead of 1/60 s steps
    long frames = -1;       // step this many frames and exit 0; -1 runs until quit
    int scene = 0;
    std::string dataDir, configFile, contentDir;
    std::vector<std::string> overrides;  // "key=value" settings
    unsigned long long seed = 0;         // 0 = from the clock
    std::string screenshot;
    bool gallery = false;

    // Quick matches: a region code for --play ("" = none), or offline against bots.
    std::string play;
    bool offline = false;
    int map = 0;  // the arena of a quick match
    int mode = 0;
    bool autopilot = false;  // the bot driver steers the local tank

    // Tools for tests, soak runs and bug reports.
    std::string eventsFile;  // JSON lines of what a player notices
    std::string scriptFile;  // UI actions, one a line
    std::string logLevel;    // "" keeps the console log as start-up leaves it; else info, warning, error, off
};

// Parses argv; returns an exit code >= 0 when the program should stop (help, bad usage).
int ParseClientOptions(int argc, char** argv, ClientOptions& out);

}  // namespace app
