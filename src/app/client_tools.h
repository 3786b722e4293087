#pragma once
// The client's tools for tests, soak runs and bug reports: the log file in the data folder,
// the events file (--events), the console level (--log-level) and the UI script (--script).

#include <string>

#include "app/client_options.h"
#include "app/script.h"

namespace engine {
class App;
}

namespace app {

class ScriptRunner;

// The client log in the data folder: at most 1 MiB, then rolled over, keeping two older files.
inline constexpr const char* kLogFileName = "client.log";

// Opens the log file, applies --log-level and keeps secret settings out of the log.
// Returns "" or the error (which is not fatal: the client runs without a log file).
std::string StartLog(engine::App& app, const ClientOptions& options);
// Opens --events (when given) and records every scene load; returns "" or the error.
std::string StartEvents(engine::App& app, const ClientOptions& options);
// Runs the checked script on the App from its first frame on.
ScriptRunner* StartScript(engine::App& app, Script script, const std::string& source);
// Records the end of the run ("quit" with the exit status) and returns the status to exit with:
// 1 when the script failed or was cut short by --frames or a closed window.
int FinishRun(engine::App& app, ScriptRunner* runner, int status);

}  // namespace app
