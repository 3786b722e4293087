#include "app/client_options.h"

#include <CLI/CLI.hpp>

namespace app {

int ParseClientOptions(int argc, char** argv, ClientOptions& o) {
    CLI::App cli{"Rivetfall: online multiplayer tank battle"};
    cli.add_flag("--headless", o.headless, "Run without window, rendering or sound");
    cli.add_flag("--realtime", o.realtime,
                 "With --headless: follow the wall clock instead of fixed 1/60 s frames");
    cli.add_option("--frames", o.frames, "Step this many frames, then exit with status 0");
    cli.add_option("--scene", o.scene, "Build index of the first scene")->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", o.dataDir, "Folder of the preference store and local data");
    cli.add_option("--config", o.configFile, "Settings file (TOML)");
    cli.add_option("--content-dir", o.contentDir, "Folder of the game content")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--set", o.overrides, "Override a setting: --set section.key=value")
        ->type_name("KEY=VALUE");
    cli.add_option("--seed", o.seed, "Seed of the random source (default: from the clock)");
    cli.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
    cli.add_flag("--gallery", o.gallery, "Open the UI gallery scene");
    // Quick matches.
    cli.add_flag("--offline", o.offline, "Start a match against bots at once, without a server");
    cli.add_option("--map", o.map, "Arena of a quick match: 0 Foundry, 1 Canyon, 2 Harbor")
        ->check(CLI::Range(0, 2));
    cli.add_flag("--autopilot", o.autopilot, "Let the bot driver steer the local tank (soak and load runs)");
    cli.add_option("--events", o.eventsFile, "Append what a player notices to this file as JSON lines");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    return -1;
}

}  // namespace app
