#include "app/client_options.h"

#include <CLI/CLI.hpp>

#include "app/client_settings.h"

namespace app {

int ParseClientOptions(int argc, char** argv, ClientOptions& o) {
    CLI::App cli{"Rivetfall: online multiplayer tank battle"};
    cli.add_flag("--headless", o.headless, "Run without window, rendering or sound");
    cli.add_flag("--realtime", o.realtime,
                 "With --headless: follow the wall clock instead of fixed 1/60 s frames");
    cli.add_option("--frames", o.frames,
                   "Step this many frames (a whole number), then exit with status 0; "
                   "-1, the default, runs until quit")
        ->check(CLI::Range(-1L, 1000000000L));
    cli.add_option("--scene", o.scene, "Build index of the first scene, a whole number from 0")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", o.dataDir, "Folder of the preference store, the log file and local data");
    cli.add_option("--config", o.configFile, "Settings file (TOML); when given, it must exist");
    cli.add_option("--content-dir", o.contentDir, "Folder of the game content")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--set", o.overrides, "Override a setting (listed below): --set section.key=value")
        ->type_name("KEY=VALUE");
    cli.add_option("--seed", o.seed,
                   "Seed of the random source, a whole number from 1 (default: from the clock)");
    cli.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
    cli.add_flag("--gallery", o.gallery, "Open the UI gallery scene");
    // Quick matches, started at once.
    cli.add_option("--play", o.play, "Start a match in this region at once: eu, asia or us")
        ->check(CLI::IsMember({"eu", "asia", "us"}));
    cli.add_flag("--offline", o.offline, "Start a match against bots at once, without a server");
    cli.add_option("--map", o.map, "Arena of a quick match: 0 Foundry, 1 Canyon, 2 Harbor (default 0)")
        ->check(CLI::Range(0, 2));
    cli.add_option("--mode", o.mode, "With --play: the game mode; only 0, the free-for-all, can be played")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                if (v == "0") return {};
                if (v == "1" || v == "2")
                    return "mode " + v + " (" + (v == "1" ? "team deathmatch" : "capture the flag") +
                           ") cannot be played yet; only 0, the free-for-all";
                return "the mode is 0 (free-for-all); 1 and 2 cannot be played yet";
            },
            "0"));
    cli.add_flag("--autopilot", o.autopilot, "Let the bot driver steer the local tank (soak and load runs)");
    // Tools for tests, soak runs and bug reports.
    cli.add_option("--events", o.eventsFile, "Append what a player notices to this file, one JSON line each");
    cli.add_option("--script", o.scriptFile, "Run the UI actions of this file, one a line (docs/elements.md)")
        ->check(CLI::ExistingFile);
    cli.add_option(
           "--log-level", o.logLevel,
           "Print log lines of this level and above on the console all run long: info, warning, error or "
           "off (the log file in the data folder keeps every line either way)")
        ->check(CLI::IsMember({"info", "warning", "error", "off"}));
    cli.footer(ClientSettingsHelp());
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e);    // prints help or the problem
        return code == 0 ? 0 : 2;  // bad usage is status 2, as for the client's own checks
    }
    return -1;
}

}  // namespace app
