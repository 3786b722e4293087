#pragma once
// Standard folders: the data folder, the config file and the running executable's folder.

#include <string>

namespace engine {

// $XDG_DATA_HOME/rivetfall, else ~/.local/share/rivetfall.
std::string DefaultDataDir();
// $XDG_CONFIG_HOME/rivetfall/config.toml, else ~/.config/rivetfall/config.toml.
std::string DefaultConfigFile();
// Folder of the running executable ("" if unknown).
std::string ExecutableDir();
// The content folder: "content" next to the executable, else one level up; "" if neither exists.
std::string FindContentDir();

}  // namespace engine
