// Settings of rivetfall-api: an optional TOML file (--config), then the command line on top.
// Each setting is declared once, with its range, for both.
#pragma once

#include "api/game_api.h"
#include "api/http_server.h"
#include "common/settings_table.h"

#include <string>

namespace api {

struct ServerSettings {
    std::string listen = "127.0.0.1:8080";
    std::string admin;                        // "" for no admin listener
    std::string db = "rivetfall-api.sqlite";  // a file path or a postgresql:// URL
    std::string apiKeyFile;
    std::string identityKeyFile;
    std::string logLevel = "info";
    std::string logFormat = "text";  // or "json"
    std::int64_t tokenDays = 30;
    std::int64_t graceMs = 10000;
    ApiConfig api;
    HttpLimits http;
};

// Declares every setting of `out` (file key, option, help, range) in `table`.
void DeclareSettings(common::SettingsTable& table, ServerSettings& out);

// Reads the file into `out`. Unknown keys, keys of the wrong type and values out of range are
// errors (std::runtime_error naming the file, the line and the key).
void LoadSettingsFile(const std::string& path, ServerSettings& out);

}  // namespace api
