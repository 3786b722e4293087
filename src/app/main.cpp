// The game client: reads its options and settings, makes the App and runs the first scene.

#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/client_options.h"
#include "app/client_setup.h"
#include "app/quick_play.h"
#include "app/offline_match.h"
#include "engine/core/app.h"
#include "engine/core/paths.h"
#include "engine/render/gallery.h"
#include "engine/render/presentation.h"
#include "match/autopilot.h"
#include "session/network_mode.h"

namespace {

engine::App* g_app = nullptr;

void OnSignal(int) {
    if (g_app) g_app->Quit();
}

}  // namespace

int main(int argc, char** argv) {
    app::ClientOptions opt;
    if (int code = app::ParseClientOptions(argc, argv, opt); code >= 0) return code;

    if (opt.offline && !opt.play.empty()) {
        std::fprintf(stderr, "rivetfall: --offline and --play start different matches; choose one\n");
        return 2;
    }
    engine::AppOptions ao;
    ao.contentDir = opt.contentDir.empty() ? engine::FindContentDir() : opt.contentDir;
    ao.dataDir = opt.dataDir.empty() ? engine::DefaultDataDir() : opt.dataDir;
    if (ao.contentDir.empty()) {
        std::fprintf(stderr, "rivetfall: no content folder next to the executable; pass --content-dir\n");
        return 2;
    }
    std::shared_ptr<engine::ManualClock> manual;
    // A match against others runs on the wall clock, as they do.
    if (opt.headless && !opt.realtime && opt.play.empty()) {
        manual = std::make_shared<engine::ManualClock>();
        ao.clock = manual;
    }
    ao.seed = opt.seed ? opt.seed
                       : static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::error_code ec;
    std::filesystem::create_directories(ao.dataDir, ec);

    app::RegisterAllKinds();
    engine::App app(ao);
    g_app = &app;
    app::InstallSimulation(app);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::string configFile = opt.configFile.empty() ? engine::DefaultConfigFile() : opt.configFile;
    if (std::string err = app.settings().LoadFile(configFile); !err.empty()) {
        std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
        return 2;
    }
    for (auto& o : opt.overrides) {
        if (!app.settings().AddOverride(o)) {
            std::fprintf(stderr, "rivetfall: --set expects key=value, got \"%s\"\n", o.c_str());
            return 2;
        }
    }
    app.device().SetForcedOffline(app.settings().GetBool("device.offline", false));
    app::InstallNetwork(app);
    if (std::string err; !opt.eventsFile.empty() && !app.events().Open(opt.eventsFile, err)) {
        std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
        return 2;
    }

    if (opt.scene >= app.scenes().sceneCountInBuildSettings()) {
        std::fprintf(stderr, "rivetfall: no scene has the build index %d (there are %d)\n", opt.scene,
                     app.scenes().sceneCountInBuildSettings());
        return 2;
    }
    app.scenes().sceneLoaded.Add([&app](const engine::Scene& s) {
        app.log().Info("scene " + std::to_string(s.buildIndex) + " \"" + s.name + "\" loaded with " +
                       std::to_string(app.scenes().GetRootGameObjects().size()) + " root objects");
        app.events().Emit("scene_loaded", {{"index", s.buildIndex}, {"name", s.name}});
    });
    engine::PresentationOptions po;
    po.headless = opt.headless;
    po.screenshotPath = opt.screenshot;
    po.screenshotFrame = opt.frames > 0 ? opt.frames : 1;
    po.sound = !app.settings().GetBool("audio.mute", false);
    if (std::string err = engine::InstallPresentation(app, po); !err.empty()) {
        std::fprintf(stderr, "rivetfall: %s\n", err.c_str());
        if (!opt.screenshot.empty()) return 1;
    }
    if (opt.autopilot) game::Autopilot::Create(app);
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
        play->region = opt.play;
        play->map = opt.map;
        play->mode = opt.mode;
    }

    if (manual) {
        for (long f = 0; (opt.frames < 0 || f < opt.frames) && !app.lifecycle().quitRequested; ++f) {
            // Frames wait for a scene file being read, so a run's frame count means game time.
            while (app.scenes().isReading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            manual->Advance(1.0 / 60);
            app.Step();
            if (load && load->isDone() && !load->error().empty()) return 1;
        }
        app.lifecycle().onQuit.Raise();
    } else {
        app.time().targetFrameRate = 60;
        app.Run(opt.frames);
        if (load && load->isDone() && !load->error().empty()) return 1;
    }
    const int status = play ? play->exitCode : 0;
    app.events().Emit("quit", {{"status", status}});
    g_app = nullptr;
    return status;
}
