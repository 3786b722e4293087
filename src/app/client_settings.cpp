#include "app/client_settings.h"

#include <fmt/format.h>

#include "backend/api_constant.h"
#include "engine/core/settings.h"
#include "net/region_table.h"

namespace app {
namespace {

using Type = engine::SettingSpec::Type;

std::vector<engine::SettingSpec> Table() {
    std::vector<engine::SettingSpec> t = {
        {"api.server_host_url", Type::Text, game::APIConstant::SERVER_HOST_URL,
         "base address of the game API"},
        {"api.key_file", Type::Text, "",
         "file holding the game API key (default: api.key in the data folder)"},
        {"api.key", Type::Text, "", "the game API key itself, instead of api.key_file"},
        {"audio.mute", Type::Bool, "false", "play no sound at all"},
        {"audio.master_volume", Type::Number, "1", "loudness of every sound", 0, 1},
        {"device.offline", Type::Bool, "false", "behave as if the network were unreachable"},
        {"ui.drag_threshold", Type::Number, "10", "pixels a pointer moves before a drag begins", 0, 1000},
        {"ui.safe_area", Type::Text, "", "the screen part free of notches: \"x,y,width,height\" in pixels"},
    };
    t[2].secret = true;
    for (const char* region : {"eu", "asia", "us"})
        t.push_back({fmt::format("net.regions.{}", region), Type::Text, net::kDefaultRelayAddress,
                     fmt::format("relay address (host:port) of the region \"{}\"", region)});
    return t;
}

}  // namespace

void DeclareClientSettings(engine::Settings& settings) {
    for (auto& spec : Table()) settings.Declare(spec);
}

std::string ClientSettingsHelp() {
    std::string out = "Settings (a TOML file given with --config, or --set KEY=VALUE):\n";
    for (auto& s : Table()) {
        std::string def = s.defaultValue.empty() ? "" : fmt::format("; default {}", s.defaultValue);
        out += fmt::format("  {:<22} {}: {}{}\n", s.key, s.help, s.Describe(), def);
    }
    return out;
}

}  // namespace app
