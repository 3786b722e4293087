#pragma once
// The client's declared settings: every key a settings file or --set may give, with its kind of
// value, default and range. A key that code reads is declared here, in one table.

#include <string>

namespace engine {
class Settings;
}

namespace app {

void DeclareClientSettings(engine::Settings& settings);
// The table in plain words, for --help.
std::string ClientSettingsHelp();

}  // namespace app
