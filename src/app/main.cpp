// The game client: reads its options and settings, makes the App and runs the first scene.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/client_options.h"
#include "app/client_settings.h"
#include "app/client_setup.h"
#include "app/client_tools.h"
#include "app/offline_match.h"
#include "app/quick_play.h"
#include "app/script.h"
#include "app/script_runner.h"
#include "app/window_keeper.h"
#include "engine/core/app.h"
#include "engine/core/paths.h"
#include "engine/render/gallery.h"
#include "engine/render/presentation.h"
#include "match/autopilot.h"
#include "session/network_mode.h"
#include "util/audio_manager.h"
#include "util/fps_display.h"

namespace {

// The App for the signal handler, which is handed nothing but the signal number. It is null until
// main has built the App.
engine::App* g_app = nullptr;

// The handler stays installed for the rest of the process, so a signal may come after main has
// cleared the pointer; the null check covers that.
void OnSignal(int) {
    if (g_app) g_app->Quit();
}

}  // namespace

// Exit status 2 stands for options, a script or settings that cannot be used, 1 for a window,
// screenshot or scene that failed. Otherwise FinishRun decides, starting from the exit code of the
// match starter if there is one.
int main(int argc, char** argv) {
    app::ClientOptions opt;
    // A negative result means carry on; 0 or more is the status to leave with at once.
    if (int code = app::ParseClientOptions(argc, argv, opt); code >= 0) return code;
    if (opt.offline && !opt.play.empty()) {
        std::fprintf(stderr, "rivetfall: --offline and --play start different matches; choose one\n");
        return 2;
    }
    // The whole script is checked before anything runs.
    app::Script script;
    if (!opt.scriptFile.empty()) {
        script = app::LoadScript(opt.scriptFile);
        if (!script.error.empty()) {
            std::fprintf(stderr, "rivetfall: %s\n", script.error.c_str());
            return 2;
        }
    }

    engine::AppOptions ao;
    ao.contentDir = opt.contentDir.empty() ? engine::FindContentDir() : opt.contentDir;
    ao.dataDir = opt.dataDir.empty() ? engine::DefaultDataDir() : opt.dataDir;
    if (ao.contentDir.empty()) {
        std::fprintf(stderr, "rivetfall: no content folder next to the executable; pass --content-dir\n");
        return 2;
    }
    // Empty in a real-time run. The frame loop at the end of main is chosen by this pointer, so
    // the clock given to the App and the loop that advances it always match.
    std::shared_ptr<engine::ManualClock> manual;
    // A match against others runs on the wall clock, as they do.
    if (opt.headless && !opt.realtime && opt.play.empty()) {
        manual = std::make_shared<engine::ManualClock>();
        ao.clock = manual;
    }
    // A seed of 0 counts as none given: the steady clock then supplies one, and two runs differ.
    ao.seed =
        opt.seed
            ? opt.seed
            : static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    // With an error_code the call reports a failure instead of throwing, and start-up goes on
    // without the folder.
    std::error_code ec;
    std::filesystem::create_directories(ao.dataDir, ec);

    app::RegisterAllKinds();
    engine::App app(ao);
    g_app = &app;
    app::InstallSimulation(app);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // The order gives the precedence: settings are declared, then the file is loaded, then the
    // command line's overrides are added.
    app::DeclareClientSettings(app.settings());
    std::string configFile = opt.configFile.empty() ? engine::DefaultConfigFile() : opt.configFile;
    // The second argument is true only when the command line named the file, which tells LoadFile
    // a chosen file from the default one.
    if (std::string err = app.settings().LoadFile(configFile, !opt.configFile.empty()); !err.empty()) {
        std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
        return 2;
    }
    for (auto& o : opt.overrides) {
        if (std::string err; !app.settings().AddOverride(o, &err)) {
            std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
            return 2;
        }
    }
    if (const std::string now = app.settings().GetString("clock.utc_now", ""); !now.empty()) {
        const auto start = engine::ParseUtcTime(now);
        if (!start) {
            std::fprintf(stderr, "rivetfall: clock.utc_now: '%s' is not YYYY-MM-DDTHH:MM:SSZ\n", now.c_str());
            return 2;
        }
        // The date starts at the given time and is tied to the App's own clock, which a
        // manual-clock run moves by 1/60 s a frame.
        app.SetWallClock(std::make_shared<engine::FixedStartWallClock>(*start, app.sharedClock()));
    }
    // Log file, --log-level and --events.
    if (std::string err = app::StartLog(app, opt); !err.empty())
        std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
    // A log that cannot be started is only reported, but a run without its requested events ends
    // here.
    if (std::string err = app::StartEvents(app, opt); !err.empty()) {
        std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
        return 2;
    }
    app.device().SetForcedOffline(app.settings().GetBool("device.offline", false));
    app::InstallNetwork(app);

    // Build indexes start at 0, so with 5 scenes the last one accepted is 4. The check also
    // applies to a gallery run, which loads no scene.
    if (opt.scene >= app.scenes().sceneCountInBuildSettings()) {
        std::fprintf(stderr, "rivetfall: no scene has the build index %d (there are %d)\n", opt.scene,
                     app.scenes().sceneCountInBuildSettings());
        return 2;
    }
    // Added before the first LoadScene below, so the first scene is logged too.
    app.scenes().sceneLoaded.Add([&app](const engine::Scene& s) {
        app.log().Info("scene " + std::to_string(s.buildIndex) + " \"" + s.name + "\" loaded with " +
                       std::to_string(app.scenes().GetRootGameObjects().size()) + " root objects");
    });
    engine::PresentationOptions po;
    po.headless = opt.headless;
    po.screenshotPath = opt.screenshot;
    // A limited run takes its picture at its last frame, 120 for a limit of 120; without a
    // positive limit it is frame 1.
    po.screenshotFrame = opt.frames > 0 ? opt.frames : 1;
    po.sound = !app.settings().GetBool("audio.mute", false);
    bool scriptShoots = false;
    for (auto& step : script.steps)
        scriptShoots = scriptShoots || step.kind == app::ScriptStep::Kind::Screenshot;
    if (opt.headless && scriptShoots) {
        // A headless script's screenshots are drawn in a window that is never shown.
        po.headless = false;
        po.hiddenWindow = true;
        // The hidden window still belongs to a headless run, so it stays silent whatever
        // audio.mute says.
        po.sound = false;
    }
    // A window the player sees opens as it was left.
    const bool shownWindow = !po.headless && !po.hiddenWindow && po.screenshotPath.empty();
    // LoadInto changes the options and so has to come before InstallPresentation uses them.
    if (shownWindow) app::WindowKeeper::LoadInto(app, po);
    // An error is fatal in two cases: the player's window did not open, or a requested screenshot
    // could not be made. Otherwise it is printed and the run goes on.
    if (std::string err = engine::InstallPresentation(app, po); !err.empty()) {
        if (shownWindow && !engine::WindowOf(app)) {
            // A player would wait for a window that never comes: say so and stop.
            std::fprintf(stderr,
                         "rivetfall: no display: the game window cannot open (%s)\n"
                         "  Run it on a desktop (DISPLAY or WAYLAND_DISPLAY set), or pass --headless to run "
                         "without a window (with --script, --offline or --play).\n",
                         err.c_str());
            return 1;
        }
        std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
        if (!opt.screenshot.empty()) return 1;
    }
    if (shownWindow) app::WindowKeeper::Install(app);
    if (!game::AudioManager::GetInstance()) game::AudioManager::Create(app);
    if (app.settings().GetBool("dev.fps", false)) game::FpsDisplay::Create(app);
    if (opt.autopilot) game::Autopilot::Create(app);
    app::ScriptRunner* runner =
        opt.scriptFile.empty() ? nullptr : app::StartScript(app, script, opt.scriptFile);
    // Stays empty for the gallery, hence the null checks before its error is read.
    std::shared_ptr<engine::SceneLoadOperation> load;
    if (opt.gallery)
        engine::BuildGallery(app);
    else
        load = app.scenes().LoadScene(opt.scene);
    app::QuickPlay* play = nullptr;
    if (opt.offline) {
        play = app::StartOfflineMatch(app, opt.map);
    } else if (!opt.play.empty()) {
        // A match online: an earlier offline run's stored choice gives way.
        if (game::StoredNetworkMode(app) == game::NetworkMode::Offline)
            app.prefs().SetInt(game::KV_networkMode, static_cast<int>(game::NetworkMode::Online));
        engine::AppScope scope(app);
        play = app.CreateObject("QuickPlay")->AddComponent<app::QuickPlay>();
        // These three must be set before QuickPlay's Start, whose routine reads them; its Awake
        // does not.
        play->region = opt.play;
        play->map = opt.map;
        play->mode = opt.mode;
    }

    if (manual) {
        // A negative frame limit means no limit, and the run then lasts until something asks the
        // App to quit.
        for (long f = 0; (opt.frames < 0 || f < opt.frames) && !app.lifecycle().quitRequested; ++f) {
            // Frames wait for a scene file being read, so a run's frame count means game time.
            while (app.scenes().isReading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Each frame is worth exactly 1/60 s however long it took to compute, so 600 frames
            // are 10 s of game time.
            manual->Advance(1.0 / 60);
            app.Step();
            if (load && load->isDone() && !load->error().empty()) return app::FinishRun(app, runner, 1);
        }
        // This loop steps the App itself instead of calling Run, so it also raises the quit event
        // itself.
        app.lifecycle().onQuit.Raise();
    } else {
        app.time().targetFrameRate = 60;
        app.Run(opt.frames);
        if (load && load->isDone() && !load->error().empty()) return app::FinishRun(app, runner, 1);
    }
    int status = app::FinishRun(app, runner, play ? play->exitCode : 0);
    // The App is destroyed when main returns, so the handler must lose its pointer first.
    g_app = nullptr;
    return status;
}
