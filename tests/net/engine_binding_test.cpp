// The engine binding: two Apps against one in-process relay, network creation of templates by name,
// remote calls and the state stream through NetworkViews, and automatic scene sync.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/temp_dir.h"
#include "net/engine/net_system.h"
#include "net/loopback.h"
#include "net/state_stream.h"

namespace net {
namespace {

// Notes what a network-created tank saw from Awake on.
struct TankProbe : engine::Behaviour<TankProbe> {
    // Static because the component factory creates the tanks without passing them anything. The
    // fixture points it at its own vector, and both apps write to that one list, so the order of
    // entries holds across apps.
    static inline std::vector<std::string>* journal = nullptr;
    std::vector<std::string> hits;
    glm::vec3 streamed{0};
    void Awake() override {
        auto* view = gameObject().GetComponent<NetworkView>();
        // The view must already have its id and owner when Awake runs; recording them here rather
        // than later is what proves it.
        journal->push_back(fmt::format("{} awake view {} owner {} mine {}", app().options().name,
                                       view->viewId, view->ownerActor, view->IsMine()));
        view->OnRpc("Hit",
                    [this](const RpcEvent& e) { hits.push_back(fmt::format("hit from {}", e.sender)); });
        // Each copy writes the same constant, while streamed starts at zero, so a value of (7, 0,
        // 7) on a copy can only have come through the stream.
        view->onSerialize = [] { return StateWriter().Put(Vec3{7, 0, 7}).Take(); };
        view->onDeserialize = [this](const StateEvent& e) {
            Vec3 v;
            // Assigned only when a whole Vec3 could be read, so a shorter message leaves the last
            // value in place.
            if (StateReader(e.data).Get(v)) streamed = {v.x, v.y, v.z};
        };
    }
};

// Holds two complete apps that share one content folder, one relay and one clock, and steps them
// by hand from the test.
class NetEngineBinding : public ::testing::Test {
  protected:
    enginetest::TempDir dir;
    LoopbackRelay relay;
    std::vector<std::string> journal;
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    // Declared last and so destroyed first: the clients inside the apps make their transports from
    // relay, which has to outlive them.
    std::unique_ptr<engine::App> a, b;

    void SetUp() override {
        TankProbe::journal = &journal;
        // Makes the type name in the template file below resolve to this component; the cast gives
        // the lambda the base pointer as its return type.
        engine::ComponentKinds::Register("TankProbe", [](engine::GameObject& go, engine::ContentReader&) {
            return static_cast<engine::Component*>(go.AddComponent<TankProbe>());
        });
        dir.Write(
            "templates/net.json",
            R"({"templates": {"Tank": {"name": "Tank", "components": [{"type": "NetworkView"}, {"type": "TankProbe"}]}}})");
        // The position in this list is the build index: Lobby is 0 and Arena is 1, so LoadLevel(1)
        // in the test means Arena.
        dir.Write("scenes/build.json", R"(["Lobby", "Arena"])");
        dir.Write("scenes/Lobby.json", R"({"objects": []})");
        // The id 5 is fixed in the scene file, so each app that loads Arena has a view with that
        // id without any network creation.
        dir.Write(
            "scenes/Arena.json",
            R"({"objects": [{"name": "Spawner", "components": [{"type": "NetworkView", "viewId": 5}]}]})");
        RelayConfig config;
        config.regions = {"eu"};
        relay.AddRegion("local", config);
        a = MakeApp("a");
        b = MakeApp("b");
    }

    // Builds an app whose client reaches the relay only through the factory lambda. The region
    // code "eu" is mapped to "local", the name under which SetUp added the relay's region, so
    // AddRegion and this mapping must agree.
    std::unique_ptr<engine::App> MakeApp(const std::string& name) {
        engine::AppOptions o;
        o.contentDir = dir.path();
        o.clock = clock;
        o.name = name;
        auto app = std::make_unique<engine::App>(o);
        app->log().SetEcho(false);
        auto client = std::make_unique<Client>([this] { return relay.NewTransport(); });
        client->regions.Set("eu", "local");
        client->SetAutomaticallySyncScene(true);
        NetSystem::Install(*app, std::move(client));
        return app;
    }

    // Game time moves only here, by 1/30 s a frame. The apps step in turn, a before b, so an
    // answer from b is seen by a in a later frame; the default of three leaves room for a round
    // trip.
    void Frames(int n = 3) {
        for (int i = 0; i < n; ++i) {
            clock->Advance(1.0 / 30);
            a->Step();
            b->Step();
        }
    }
    // Scene files are read in the background: steps until `done`, a few real seconds at most.
    bool FramesUntil(const std::function<bool()>& done) {
        // The sleep gives the background reading real time, which the manual clock does not. 400
        // passes of 5 ms bound the wait at roughly 2 s plus the stepping itself.
        for (int i = 0; i < 400 && !done(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more so that a condition met by the very last pass still counts.
        return done();
    }
    Client& ClientOf(engine::App& app) { return NetSystem::Of(app)->client(); }
};

TEST_F(NetEngineBinding, TemplatesCallsStreamAndScenesFollowTheRoom) {
    ClientOf(*a).ConnectToRegion("eu");
    ClientOf(*b).ConnectToRegion("eu");
    Frames();
    RoomOptions o;
    o.echoProperties = false;
    ClientOf(*a).CreateRoom("r", o);
    Frames();
    {
        // Two apps live in one process, so work done from test code on behalf of one is put inside
        // that app's scope. The braces end the scope before both apps are stepped again.
        engine::AppScope scope(*a);
        ClientOf(*a).LoadLevel(1);
    }
    ASSERT_TRUE(FramesUntil([&] { return a->scenes().GetActiveScene().buildIndex == 1; }));
    // Joins only after a has reached Arena. The test never calls LoadLevel on b, so its scene
    // change has to come from the sync.
    ClientOf(*b).JoinRoom("r");
    EXPECT_TRUE(FramesUntil([&] { return b->scenes().GetActiveScene().buildIndex == 1; }))
        << "the master's scene is loaded on join";
    EXPECT_NE(NetSystem::Of(*b)->Find(5), nullptr) << "the scene view of the loaded scene";

    // A view added in code with a fixed id, as a manager's own carrier of calls.
    NetworkView* managerView = nullptr;
    std::vector<int32_t> addPlayerSenders;
    {
        engine::AppScope scope(*b);
        managerView = b->CreateObject("Manager")->AddComponent<NetworkView>();
        managerView->SetViewId(999);
        managerView->OnRpc("AddPlayer", [&](const RpcEvent& e) { addPlayerSenders.push_back(e.sender); });
    }
    {
        engine::AppScope scope(*a);
        // The last argument names the receiving actor and matters only for RpcTarget::Player. The
        // call goes by view id alone: only b was given a view 999.
        ClientOf(*a).Rpc(999, "AddPlayer", RpcTarget::Player, {}, ClientOf(*b).LocalActor());
    }
    Frames();
    EXPECT_EQ(addPlayerSenders, (std::vector<int32_t>{1}));
    EXPECT_EQ(NetSystem::Of(*b)->Find(999), managerView);

    engine::GameObject* tank = nullptr;
    {
        engine::AppScope scope(*a);
        // Returns the local object at once, before any frame runs, which is why a's journal entry
        // comes before b's.
        tank = NetSystem::Of(*a)->Instantiate("Tank", {1, 0, 2}, glm::quat(1, 0, 0, 0));
    }
    ASSERT_NE(tank, nullptr);
    Frames();
    // Actor 1's first id is 1001. Both copies share the id and the owner, and only IsMine tells
    // them apart.
    EXPECT_EQ(journal, (std::vector<std::string>{"a awake view 1001 owner 1 mine true",
                                                 "b awake view 1001 owner 1 mine false"}));
    NetworkView* remote = NetSystem::Of(*b)->Find(1001);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->gameObject().transform().position(), glm::vec3(1, 0, 2));

    // Sent from b's copy, although a owns the tank. With AllViaServer the sender also waits for
    // the relay, and both copies see actor 2 as the sender.
    remote->Rpc("Hit", RpcTarget::AllViaServer);
    Frames();
    EXPECT_EQ(tank->GetComponent<TankProbe>()->hits, (std::vector<std::string>{"hit from 2"}));
    EXPECT_EQ(remote->gameObject().GetComponent<TankProbe>()->hits, (std::vector<std::string>{"hit from 2"}));
    EXPECT_EQ(remote->gameObject().GetComponent<TankProbe>()->streamed, glm::vec3(7, 0, 7));

    {
        engine::AppScope scope(*a);
        // The pointers tank and remote must not be used after this, so the checks below look the
        // view up by id instead.
        EXPECT_TRUE(NetSystem::Of(*a)->Destroy(*tank));
    }
    Frames();
    EXPECT_EQ(NetSystem::Of(*b)->Find(1001), nullptr);
    EXPECT_EQ(NetSystem::Of(*a)->Find(1001), nullptr);
}

TEST(NetRegionSettings, SettingsOverrideTheEmbeddedLocalRelay) {
    engine::Settings settings;
    settings.Set("net.regions.us", "10.0.0.7:6000");
    // A key of the form net.regions.<code> replaces the address of that one code; codes without a
    // setting keep the embedded relay's local address.
    RegionTable t = NetSystem::RegionsFromSettings(settings);
    EXPECT_EQ(t.AddressOf("us"), "10.0.0.7:6000");
    EXPECT_EQ(t.AddressOf("eu"), "127.0.0.1:5055");
    EXPECT_EQ(t.AddressOf("asia"), "127.0.0.1:5055");
}

}  // namespace
}  // namespace net
