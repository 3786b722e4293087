/*
 * Reads the command line into ClientOptions with CLI11. Each option is bound to a field, so one
 * that is not given leaves the field's default from the header. Bad values are refused by the
 * checks during the parse, before the caller acts on any option.
 */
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
    // Being bound to a vector, the option can be repeated and the values add up. Their KEY=VALUE
    // form is not checked here.
    cli.add_option("--set", o.overrides, "Override a setting: --set section.key=value")
        ->type_name("KEY=VALUE");
    cli.add_option("--seed", o.seed, "Seed of the random source (default: from the clock)");
    cli.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
    cli.add_flag("--gallery", o.gallery, "Open the UI gallery scene");

    cli.add_option("--events", o.eventsFile, "Append what a player notices to this file as JSON lines");

    // Quick matches, started at once.
    cli.add_option("--play", o.play, "Start a match in this region at once: eu, asia or us")
        ->check(CLI::IsMember({"eu", "asia", "us"}));
    cli.add_flag("--offline", o.offline, "Start a match against bots at once, without a server");
    cli.add_option("--map", o.map, "Arena of a quick match: 0 Foundry, 1 Canyon, 2 Harbor (default 0)")
        ->check(CLI::Range(0, 2));
    // A check returns an empty text to accept and an error message to refuse. It sees the raw
    // argument before it becomes an int, so "1" is refused as team deathmatch and "00" gets the
    // general message.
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
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives as a ParseError; exit prints the help or the error and
        // gives the status, 0 for help.
        return cli.exit(e);
    }
    // 0 is a real exit status, so going on needs a value below it.
    return -1;
}

}  // namespace app
