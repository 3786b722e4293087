/*
 * Brackets a run with its diagnostics: log and events are opened before scenes load, the script
 * runner joins the App as a system, and the end of the run settles the exit status. The start
 * functions report failure as text and leave the caller to decide whether it is fatal.
 */
#include "app/client_tools.h"

#include <cstdio>
#include <filesystem>

#include "app/script_runner.h"
#include "engine/core/app.h"

namespace app {

std::string StartLog(engine::App& app, const ClientOptions& o) {
    engine::Log& log = app.log();
    const std::string level = o.logLevel.empty() ? app.settings().GetString("log.level") : o.logLevel;
    // A word other than these four leaves the console level as it was.
    if (level == "off")
        log.ForceConsole(std::nullopt);
    else if (level == "info")
        log.ForceConsole(engine::LogLevel::Info);
    else if (level == "warning")
        log.ForceConsole(engine::LogLevel::Warning);
    else if (level == "error")
        log.ForceConsole(engine::LogLevel::Error);
    // Secrets are registered before the file is opened, with the values settings have now, so
    // overrides must already be applied.
    for (const auto& spec : app.settings().declared())
        if (spec.secret) log.AddSecret(app.settings().GetString(spec.key));
    const std::string& dir = app.options().dataDir;
    if (dir.empty()) return "";
    std::string error;
    log.OpenFile((std::filesystem::path(dir) / kLogFileName).string(), 1 << 20, 2, error);
    return error;
}

std::string StartEvents(engine::App& app, const ClientOptions& o) {
    if (o.eventsFile.empty()) return "";
    std::string error;
    if (!app.events().Open(o.eventsFile, error)) return error;
    // Scenes loaded before this point leave no event.
    app.scenes().sceneLoaded.Add([&app](const engine::Scene& s) {
        app.events().Emit("scene_loaded", {{"index", s.buildIndex}, {"name", s.name}});
    });
    return "";
}

ScriptRunner* StartScript(engine::App& app, Script script, const std::string& source) {
    return static_cast<ScriptRunner*>(
        app.AddSystem(std::make_unique<ScriptRunner>(app, std::move(script.steps), source)));
}

int FinishRun(engine::App& app, ScriptRunner* runner, int status) {
    // Either script outcome replaces the caller's status; without a runner it passes through
    // unchanged.
    if (runner && runner->failed()) {
        status = 1;
    } else if (runner && !runner->done()) {
        std::fprintf(stderr, "rivetfall: the run ended before the script did (at its line %d)\n",
                     runner->currentLine());
        status = 1;
    }
    app.events().Emit("quit", {{"status", status}});
    return status;
}

}  // namespace app
