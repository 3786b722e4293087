// Scenes: load order, held activation, persistent objects and the single-instance rule.

#include <gtest/gtest.h>

#include <thread>

#include "recorder.h"
#include "temp_dir.h"

using namespace engine;
using namespace enginetest;

namespace {

// Reaches the components made by the kind factories, which get no journal passed in. The fixture
// sets it before any object exists.
Journal* g_journal = nullptr;

// A content kind that records its lifecycle under the object's name.
struct Probe : Behaviour<Probe, Recorder> {
    // The pointer is copied here, so g_journal must be set before a Probe is made. The tag stays
    // empty until Awake reads the object's name, ahead of the first note.
    Probe() : Behaviour(g_journal, "") {}
    void Awake() override {
        tag = gameObject().name();
        Recorder::Awake();
    }
};

// A long-lived single object, as the game's services are.
struct Service : Component {
    void Awake() override {
        // A refused claim returns before the note, so each "claimed" entry stands for an instance
        // that won. The reload test below counts on that.
        if (!app().ClaimPersistentInstance(this)) return;
        g_journal->push_back("claimed " + gameObject().name());
    }
};

class Scenes : public ::testing::Test {
  protected:
    void SetUp() override {
        g_journal = &journal;
        ComponentKinds::Register("Probe",
                                 [](GameObject& go, ContentReader&) { return go.AddComponent<Probe>(); });
        ComponentKinds::Register("Service",
                                 [](GameObject& go, ContentReader&) { return go.AddComponent<Service>(); });
        dir.Write("scenes/build.json", R"(["0_Login", "1_MainMenu"])");
        dir.Write("scenes/0_Login.json", R"({"objects": [
            {"name": "A", "components": [{"type": "Probe"}], "children": [{"name": "A1", "components": [{"type": "Probe"}]}]},
            {"name": "Svc", "components": [{"type": "Service"}]}]})");
        dir.Write("scenes/1_MainMenu.json",
                  R"({"objects": [{"name": "M", "components": [{"type": "Probe"}]}]})");
        AppOptions o;
        o.contentDir = dir.path();
        t = std::make_unique<TestApp>(o);
        (*t)->scenes().sceneLoaded.Add([this](const Scene& s) { journal.push_back("loaded " + s.name); });
    }
    void TearDown() override {
        // The App goes before the pointer is cleared, so g_journal stays set for as long as the
        // App's objects exist.
        t.reset();
        g_journal = nullptr;
    }
    // Steps until the load is done (loading happens on another thread).
    void Finish(const std::shared_ptr<SceneLoadOperation>& op) {
        // The sleep gives the loading thread time between frames, and the cap of 500 turns a load
        // that does not end into a failure instead of a hang.
        for (int i = 0; i < 500 && !op->isDone(); ++i) {
            t->Frames(1);
            if (!op->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A fatal failure here returns from Finish alone; the calling test runs on.
        ASSERT_TRUE(op->isDone());
    }
    TempDir dir;
    Journal journal;
    std::unique_ptr<TestApp> t;
};

}  // namespace

TEST_F(Scenes, ObjectsAreEnabledThenTheSceneIsAnnouncedThenObjectsGetTheirFirstFrame) {
    auto op = (*t)->scenes().LoadScene(0);
    Finish(op);
    // A parent has finished Awake and OnEnable before its child begins, and both Start calls wait
    // until after sceneLoaded.
    EXPECT_EQ(journal, (Journal{"A.Awake", "A.OnEnable", "A1.Awake", "A1.OnEnable", "claimed Svc",
                                "loaded 0_Login", "A.Start", "A1.Start"}));
    EXPECT_EQ((*t)->scenes().GetActiveScene().buildIndex, 0);
    // A is the one root left, because A1 is its child.
    EXPECT_EQ((*t)->scenes().GetRootGameObjects().size(), 1u) << "Svc moved to the persistent objects";
}

TEST_F(Scenes, HeldActivationStopsAtNineTenthsUntilAllowed) {
    auto op = (*t)->scenes().LoadSceneAsync("1_MainMenu");
    op->allowSceneActivation = false;
    for (int i = 0; i < 300 && op->progress() < 0.9f; ++i) {
        t->Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(op->progress(), 0.9f);
    // Five more frames show that the load is held at 0.9 and not just passing through it.
    t->Frames(5);
    EXPECT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    // Held means that no object of the new scene has run a callback yet.
    EXPECT_TRUE(journal.empty());
    op->allowSceneActivation = true;
    // One frame is enough: the content has been read, so just the activation is left.
    t->Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.f);
    EXPECT_EQ((*t)->scenes().GetActiveScene().name, "1_MainMenu");
}

TEST_F(Scenes, LoadingReplacesTheSceneButKeepsPersistentObjectsAndTheFirstInstance) {
    Finish((*t)->scenes().LoadScene(0));
    Finish((*t)->scenes().LoadScene(1));
    EXPECT_EQ((*t)->FindObject("A"), nullptr);
    EXPECT_NE((*t)->FindObject("M"), nullptr);
    ASSERT_NE((*t)->FindObject("Svc"), nullptr);
    Service* first = (*t)->instances().Get<Service>();
    journal.clear();
    Finish((*t)->scenes().LoadScene(0));  // holds a second Svc
    // Gives the second Svc's destruction a frame to take effect before the objects are counted.
    t->Frames(1);
    EXPECT_EQ((*t)->instances().Get<Service>(), first);
    int services = 0;
    for (auto* o : (*t)->AllObjects()) services += o->name() == "Svc";
    EXPECT_EQ(services, 1) << "the newcomer destroyed itself";
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "claimed Svc"), 0);
}

TEST_F(Scenes, UnknownScenesAndBrokenFilesAreRefusedAndTheSceneStays) {
    Finish((*t)->scenes().LoadScene(0));
    // The build list has indices 0 and 1, so 7 is refused at once and the operation is done
    // without a single frame.
    auto bad = (*t)->scenes().LoadScene(7);
    EXPECT_TRUE(bad->isDone());
    EXPECT_NE(bad->error().find("7"), std::string::npos);
    // The file stays valid JSON but names a kind that was not registered, so the failure comes
    // from building the content and not from finding or parsing the file.
    dir.Write("scenes/1_MainMenu.json", R"({"objects": [{"name": "M", "components": [{"type": "Nope"}]}]})");
    auto broken = (*t)->scenes().LoadScene(1);
    Finish(broken);
    EXPECT_NE(broken->error().find("Nope"), std::string::npos);
    EXPECT_EQ((*t)->scenes().GetActiveScene().name, "0_Login");
    EXPECT_NE((*t)->FindObject("A"), nullptr);
}
