/*
 * Holds the client's settings in one table and derives two things from it: the declarations given
 * to engine::Settings and the text of the settings help. Table builds the rows afresh on each
 * call, the fixed ones first and then one relay address per region. Because DeclareClientSettings
 * and ClientSettingsHelp both walk the same rows, a new row is declared and documented at once.
 * Nothing here reads a setting's value.
 */
#include "app/client_settings.h"

#include <fmt/format.h>

#include "backend/api_constant.h"
#include "engine/core/settings.h"
#include "net/region_table.h"

namespace app {
namespace {

using Type = engine::SettingSpec::Type;

// Each row gives the key, the kind of value, the default, the help text, then optionally the
// lowest and highest value and the secret mark. A secret row without a range still has to fill
// both range places with {} so that true lands in the last one.
std::vector<engine::SettingSpec> Table() {
    // Defaults are written as text whatever the kind, so a number is "0.5" and a switch is
    // "false". A default should lie within its own range: ads.load_latency starts at 0.5 within 0
    // to 600. Where the default is empty, the help text often names what is used instead, as
    // api.key_file does with api.key in the data folder. The rows that hold a key itself (api.key,
    // analytics.api_key, identity.key) are marked secret; the key_file rows hold only a path and
    // are not.
    std::vector<engine::SettingSpec> t = {
        {"api.server_host_url", Type::Text, game::APIConstant::SERVER_HOST_URL,
         "base address of the game API"},
        {"api.key_file", Type::Text, "",
         "file holding the game API key (default: api.key in the data folder)"},
        {"api.key", Type::Text, "", "the game API key itself, instead of api.key_file", {}, {}, true},
        {"audio.mute", Type::Bool, "false", "play no sound at all"},
        {"audio.master_volume", Type::Number, "1", "loudness of every sound", 0, 1},
        {"device.offline", Type::Bool, "false", "behave as if the network were unreachable"},
        {"clock.utc_now", Type::Text, "",
         "the device clock's date and time at start-up, \"YYYY-MM-DDTHH:MM:SSZ\" (default: the system's)"},
        {"ui.drag_threshold", Type::Number, "10", "pixels a pointer moves before a drag begins", 0, 1000},
        {"ui.safe_area", Type::Text, "", "the screen part free of notches: \"x,y,width,height\" in pixels"},
        // The local stand-ins of the ad network, analytics, games services and the web bridge.
        {"ads.app_id", Type::Text, "local-app", "ad network application id"},
        {"ads.banner_id", Type::Text, "local-banner", "ad unit of the banner"},
        {"ads.interstitial_id", Type::Text, "local-interstitial", "ad unit of interstitials"},
        {"ads.reward_id", Type::Text, "local-rewarded", "ad unit of rewarded videos"},
        {"ads.fill_rate", Type::Number, "1", "share of ad requests that get an ad", 0, 1},
        {"ads.load_latency", Type::Number, "0.5", "seconds an ad takes to load", 0, 600},
        {"ads.failure", Type::Text, "", "when set, every ad load fails with this error"},
        {"ads.show_seconds", Type::Number, "5", "seconds a shown ad stays up", 0, 600},
        {"analytics.api_key",
         Type::Text,
         "LOCALANALYTICSKEY000",
         "key of the analytics service",
         {},
         {},
         true},
        {"platform.app_sdk_status", Type::Text, "Available",
         "what the app-platform service reports at start"},
        {"app.product_name", Type::Text, "Rivetfall", "the game's name in reminders"},
        {"games.available", Type::Bool, "false", "whether the games-services sign-in is offered"},
        {"games.player_id", Type::Text, "local-player", "player id the games services report"},
        {"games.user_name", Type::Text, "Player", "player name the games services report"},
        {"web.domain", Type::Text, "http://127.0.0.1:8080", "address of the web pages the game opens"},
        {"log.level", Type::Text, "",
         "console log level for the whole run (as --log-level): info, warning, error or off"},
        {"store.app_link", Type::Text, "https://store.rivetfall.example/app/",
         "store page address, before the app id"},
        {"store.app_id", Type::Text, "rivetfall", "the game's id in the store"},
        {"store.deep_link", Type::Text,
         "market://details?id=", "the store app's page address, before the app id (the update pop-up)"},
        // The local stand-ins of the share sheet and the store's review form.
        {"share.result", Type::Text, "shared", "what the share sheet reports: shared, or anything else"},
        {"share.installed_apps", Type::Text, "",
         "package names said to be installed, comma-separated (none: no Messenger)"},
        {"review.result", Type::Text, "ok",
         "how the store's review form ends: ok, request_error, launch_error"},
        {"dev.cheats", Type::Bool, "false", "show the developer cheat panel in matches"},
        {"dev.fps", Type::Bool, "false", "show the frame time and frame rate in the bottom right corner"},
        {"http.timeout_seconds", Type::Number, "15",
         "seconds a request to the game API may take before it fails (0: no limit)", 0, 600},
        {"net.app_id", Type::Text, "rivetfall", "application id the relay serves"},
        {"net_time.url", Type::Text, "",
         "host whose \"date\" header gives the network time (default: the game API)"},
        // The local identity provider's answers and key.
        {"identity.result", Type::Text, "success",
         "what a provider sign-in gives: success, cancel or an error"},
        {"identity.message", Type::Text, "The provider refused the sign-in", "the refusal's text"},
        {"identity.id", Type::Text, "", "the provider's user id (default: local-<provider>-1)"},
        {"identity.username", Type::Text, "Local Player", "the provider's user name"},
        {"identity.email", Type::Text, "", "the provider's e-mail address"},
        {"identity.key",
         Type::Text,
         "",
         "the identity provider's signing key, instead of identity.key_file",
         {},
         {},
         true},
        {"identity.key_file", Type::Text, "",
         "file of the identity provider's signing key (default: in the data folder)"},
        {"device.key_file", Type::Text, "",
         "file of the device key of the secure storage (default: in the data folder)"},
        {"game.daily_rewards_link", Type::Text, "", "address shared by the daily-rewards button"},
        {"game.default_referral_link", Type::Text, "", "invitation address until the account gives one"},
    };
    // Adds net.regions.eu, net.regions.asia and net.regions.us, which share one default relay
    // address until a setting overrides them. A further region code needs an entry in this list to
    // have its key declared. These rows come after the fixed ones, so the help prints them last.
    for (const char* region : {"eu", "asia", "us"})
        t.push_back({fmt::format("net.regions.{}", region), Type::Text, net::kDefaultRelayAddress,
                     fmt::format("relay address (host:port) of the region \"{}\"", region)});
    return t;
}

}  // namespace

void DeclareClientSettings(engine::Settings& settings) {
    // The loop keeps the returned table alive until it ends, so binding spec by reference to its
    // rows is valid.
    for (auto& spec : Table()) settings.Declare(spec);
}

// Prints one line per row in table order, so moving a row in Table also moves it in the help.
std::string ClientSettingsHelp() {
    std::string out = "Settings (a TOML file given with --config, or --set KEY=VALUE):\n";
    for (auto& s : Table()) {
        // The default is left out when there is none to show, and also for secrets:
        // analytics.api_key has a default, yet the help does not print it.
        std::string def =
            s.defaultValue.empty() || s.secret ? "" : fmt::format("; default {}", s.defaultValue);
        // Keys are padded to 27 characters so the help texts line up: audio.mute has 10, so 17
        // spaces follow, then the help text, the kind from Describe and "; default false". The
        // longest key, game.default_referral_link, has 26. A longer one than 27 would not be cut
        // but would push its own line to the right.
        out += fmt::format("  {:<27} {}: {}{}\n", s.key, s.help, s.Describe(), def);
    }
    return out;
}

}  // namespace app
