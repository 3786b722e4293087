// Object and component lifecycle: callback order, activation, destruction, cloning, messages.

#include <gtest/gtest.h>

#include "recorder.h"

using namespace engine;
using namespace enginetest;

// Follows one component from AddComponent to its destruction and compares the whole journal at
// each stage, so a missing, extra or reordered callback fails. Clearing between stages limits each
// expected list to the calls of that stage.
TEST(Lifecycle, CallbacksRunInFrameOrder) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    GameObject* go = t->CreateObject("A");
    auto* r = go->AddComponent<Recorder>(&j, "a");
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
    // Recorder leaves out the three frame callbacks by default; without this switch the next list
    // would hold a.Start alone.
    r->recordFrames = true;
    j.clear();
    t.Frames(1, 0.02);  // exactly one physics step
    EXPECT_EQ(j, (Journal{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    j.clear();
    t->Destroy(go);
    EXPECT_TRUE(j.empty()) << "destruction waits for the end of the frame";
    // The mark is set by the Destroy call itself, while the callbacks wait for the frame below.
    EXPECT_TRUE(go->IsDestroyed());
    t.Frames(1, 0.001);
    EXPECT_EQ(j, (Journal{"a.OnDisable", "a.OnDestroy"}))
        << "a destroyed object gets no more frame callbacks";
}

// Awake depends on the activity of the whole parent chain, not just on the object's own flag.
// Activating the parent gives the waiting component Awake and then OnEnable before SetActive
// returns.
TEST(Lifecycle, InactiveObjectsWaitForAwakeAndDisablingIsNotDeactivating) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    GameObject* parent = t->CreateObject("P");
    GameObject* child = t->CreateObject("C", &parent->transform());
    parent->SetActive(false);
    auto* c = child->AddComponent<Recorder>(&j, "c");
    EXPECT_TRUE(j.empty()) << "no Awake while a parent is inactive";
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(j, (Journal{"c.Awake", "c.OnEnable"}));
    j.clear();
    // Switching the component off and on gives one disable/enable pair, and deactivating the
    // parent afterwards gives another OnDisable. Awake is absent because it has already run.
    c->SetEnabled(false);
    c->SetEnabled(true);
    parent->SetActive(false);
    EXPECT_EQ(j, (Journal{"c.OnDisable", "c.OnEnable", "c.OnDisable"}));
}

TEST(Lifecycle, StartRunsOnceBeforeTheFirstUpdateEvenAfterReenabling) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    auto* r = t->CreateObject("A")->AddComponent<Recorder>(&j, "a");
    r->SetEnabled(false);
    t.Frames(2);
    // Counts Start alone, because the journal already holds the Awake, OnEnable and OnDisable
    // entries of the setup.
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.Start"), 0) << "a disabled component does not start";
    r->SetEnabled(true);
    t.Frames(2);
    // Start has run by now; if enabling scheduled it again, the final count would be 2.
    r->SetEnabled(false);
    r->SetEnabled(true);
    t.Frames(2);
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.Start"), 1);
}

TEST(Lifecycle, ComponentsAddedAndRemovedAtRunTime) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    GameObject* go = t->CreateObject("A");
    auto* a = go->AddComponent<Recorder>(&j, "a");
    auto* b = go->AddComponent<Recorder>(&j, "b");
    EXPECT_EQ(go->GetComponents<Recorder>().size(), 2u);
    t->Destroy(a);
    EXPECT_EQ(go->GetComponent<Recorder>(), b) << "a component marked for destruction is not found";
    // Built while the component is marked but not yet removed. After the frame the test asks this
    // Ref whether it is gone and leaves the raw pointer alone.
    Ref<Recorder> ra(a);
    t.Frames(1);
    EXPECT_FALSE(ra) << "a reference to a destroyed component reads null";
    EXPECT_EQ(go->components().size(), 1u);
    EXPECT_NE(std::find(j.begin(), j.end(), "a.OnDestroy"), j.end());
}

// Switching off mid hides both recorders: its own through its flag and leaf's through the parent
// chain. The downward search finds them when the argument true includes inactive objects.
TEST(Lifecycle, FindsComponentsInChildrenIncludingInactive) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    GameObject* root = t->CreateObject("root");
    GameObject* mid = t->CreateObject("mid", &root->transform());
    GameObject* leaf = t->CreateObject("leaf", &mid->transform());
    // Added before mid's recorder, so finding mid first below reflects the tree and not the order
    // of creation.
    leaf->AddComponent<Recorder>(&j, "leaf");
    mid->AddComponent<Recorder>(&j, "mid");
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true)->tag, "mid") << "depth first, parent before child";
    // The upward search begins at the object itself, so leaf finds its own recorder before mid's,
    // although leaf is inactive through its parent.
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>()->tag, "leaf");
}

TEST(Lifecycle, NamedMessagesReachTheObjectAndItsActiveChildren) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    GameObject* root = t->CreateObject("root");
    GameObject* a = t->CreateObject("a", &root->transform());
    GameObject* b = t->CreateObject("b", &a->transform());
    GameObject* off = t->CreateObject("off", &root->transform());
    root->AddComponent<Recorder>(&j, "root");
    b->AddComponent<Recorder>(&j, "b");
    off->AddComponent<Recorder>(&j, "off");
    // Deactivated after its recorder has had Awake, so it is left out for being inactive and not
    // for being uninitialised.
    off->SetActive(false);
    t->CreateObject("plain", &root->transform());  // no component answers: ignored
    j.clear();
    root->SendMessage("OnSpawn");
    EXPECT_EQ(j, (Journal{"root.OnSpawn", "b.OnSpawn"}));
}

TEST(Lifecycle, DestroyingAParentTakesItsChildrenAtTheEndOfTheFrame) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    GameObject* p = t->CreateObject("p");
    GameObject* c = t->CreateObject("c", &p->transform());
    c->AddComponent<Recorder>(&j, "c");
    Ref<GameObject> rc(c);
    t->Destroy(p);
    EXPECT_TRUE(c->IsDestroyed());
    // The Ref still reads as set on a marked object, so testing it for null does not show that
    // destruction is pending; IsDestroyed does.
    EXPECT_TRUE(rc);
    t.Frames(1);
    EXPECT_FALSE(rc);
    EXPECT_EQ(j.back(), "c.OnDestroy");
}

TEST(Lifecycle, CloningCopiesTheTreeAndRunsTheLifecycleOfTheCopy) {
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    GameObject* src = t->CreateObject("Tank");
    // The layer has to carry over to the copy, while the position set next gives way to the one
    // passed to Instantiate: x reads 5 below, not 1.
    src->SetLayer(8);
    src->transform().localPosition = {1, 2, 3};
    GameObject* turret = t->CreateObject("Turret", &src->transform());
    turret->AddComponent<Recorder>(&j, "turret");
    GameObject* holder = t->CreateObject("holder");
    // With the setup entries gone, the turret lines below come from the copy, whose recorder has
    // the same tag and journal.
    j.clear();
    GameObject* copy = t->Instantiate(*src, {5, 0, 5}, glm::quat(1, 0, 0, 0), &holder->transform());
    EXPECT_EQ(copy->name(), "Tank(Clone)");
    EXPECT_EQ(copy->layer(), 8);
    EXPECT_EQ(copy->transform().parent(), &holder->transform());
    EXPECT_FLOAT_EQ(copy->transform().position().x, 5);
    ASSERT_EQ(copy->transform().childCount(), 1);
    auto* r = copy->transform().GetChild(0)->gameObject().GetComponent<Recorder>();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, turret->GetComponent<Recorder>());
    EXPECT_EQ(j, (Journal{"turret.Awake", "turret.OnEnable"}));
}

TEST(Lifecycle, DestroyInsideAwakeSkipsStartAndUpdate) {
    // Destroys its object while AddComponent is still running. OnDisable is not recorded here, so
    // the expected list says nothing about it.
    struct SelfDestruct : Component {
        Journal* j;
        explicit SelfDestruct(Journal* jj) : j(jj) {}
        void Awake() override { app().Destroy(&gameObject()); }
        void Start() override { j->push_back("Start"); }
        void Update() override { j->push_back("Update"); }
        void OnDestroy() override { j->push_back("OnDestroy"); }
    };
    Journal j;  // outlives the App, whose shutdown still writes to it
    TestApp t;
    t->CreateObject("x")->AddComponent<SelfDestruct>(&j);
    t.Frames(2);
    EXPECT_EQ(j, (Journal{"OnDestroy"}));
}

// The parent's turn of 90 degrees about y carries the child's local (0, 0, 1) to (1, 0, 0); adding
// the parent's position (10, 0, 0) gives x = 11 and z = 0. The tolerances allow for float sines
// and cosines.
TEST(Lifecycle, TransformsComposeThroughParents) {
    TestApp t;
    GameObject* p = t->CreateObject("p");
    GameObject* c = t->CreateObject("c", &p->transform());
    p->transform().localPosition = {10, 0, 0};
    p->transform().SetLocalEulerAngles({0, 90, 0});
    c->transform().localPosition = {0, 0, 1};
    glm::vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 11, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    // With true, detaching rewrites the local values to keep the world placement: position (11, 0,
    // 0) and a turn of 90 degrees about y, now without a parent.
    c->transform().SetParent(nullptr, true);
    EXPECT_NEAR(c->transform().position().x, 11, 1e-5) << "world position stays";
    EXPECT_NEAR(c->transform().eulerAngles().y, 90, 1e-3);
}
