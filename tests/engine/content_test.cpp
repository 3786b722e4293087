// Content: templates built by name, checked fields, references, and errors that name the place.

#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "recorder.h"
#include "temp_dir.h"

using namespace engine;
using namespace enginetest;

namespace {

// A layer of the game's own, named here as the game names its layers at start-up.
constexpr int kTankLayer = 8;

// Sample component with a required number, two optional values and a reference to another object,
// so both ways of reading a field are covered.
struct Turret : Behaviour<Turret> {
    float speed = 0;
    int ammo = 0;
    std::string label;
    Ref<GameObject> target;
    // Swaps the reference for its counterpart in the copy. Without it a copied turret would keep
    // aiming at the barrel it was copied from.
    void RemapReferences(const CloneMap& m) override { m.Remap(target); }
};

class ContentFixture : public ::testing::Test {
  protected:
    // Runs before each test, so when these tests share a process the same layer name and component
    // kind are registered again and again, and that has to stay allowed.
    void SetUp() override {
        Layers::SetName(kTankLayer, "Player");
        ComponentKinds::Register("Turret", [](GameObject& go, ContentReader& r) -> Component* {
            auto* t = go.AddComponent<Turret>();
            // Called without a default, which makes the field required: leaving it out gives
            // "components[0].speed: missing", while ammo and label fall back to 5 and "".
            t->speed = r.Float("speed");
            t->ammo = r.Int("ammo", 5);
            t->label = r.String("label", "");
            // The object comes through a callback, not as a return value. Capturing t by value
            // keeps the pointer usable even if the callback runs after this factory has returned.
            r.RefObject("target", [t](GameObject* g) { t->target = g; });
            return t;
        });
    }
    // Starts an app on the test's own folder; the tests write their files before calling it. The
    // log handler holds this fixture's pointer, so the app must not outlive the fixture.
    std::unique_ptr<TestApp> Make() {
        AppOptions o;
        o.contentDir = dir.path();
        auto t = std::make_unique<TestApp>(o);
        (*t)->log().onMessage.Add([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) errors.push_back(m);
        });
        return t;
    }
    TempDir dir;
    // Collects from each app that Make builds, so a test that starts several has to clear it in
    // between.
    std::vector<std::string> errors;
};

}  // namespace

// Builds two copies because one alone could not show whether they share a target: a's turret must
// point into a, and b's into b.
TEST_F(ContentFixture, TemplatesAreBuiltByNameAndCopiedWithTheirReferences) {
    dir.Write("templates/tanks.json", R"({"templates": {"Tank": {
        "name": "Tank", "layer": "Player", "children": [
          {"name": "Barrel", "id": "barrel", "position": [0, 0, 1]},
          {"name": "Turret", "components": [{"type": "Turret", "speed": 2.5, "target": "#barrel"}]}]}}})");
    auto t = Make();
    GameObject* a = (*t)->content().Instantiate("Tank", {1, 0, 0}, glm::quat(1, 0, 0, 0));
    GameObject* b = (*t)->content().Instantiate("Tank");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->layer(), kTankLayer);
    EXPECT_EQ(a->name(), "Tank(Clone)");
    auto* ta = a->GetComponentInChildren<Turret>();
    auto* tb = b->GetComponentInChildren<Turret>();
    EXPECT_FLOAT_EQ(ta->speed, 2.5f);
    EXPECT_EQ(ta->ammo, 5);
    EXPECT_EQ(ta->target.get(), &a->transform().Find("Barrel")->gameObject());
    EXPECT_EQ(tb->target.get(), &b->transform().Find("Barrel")->gameObject())
        << "each copy points at its own barrel";
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_FALSE((*t)->content().Prefab("Tank")->activeInHierarchy()) << "the template itself never runs";
}

TEST_F(ContentFixture, RefusedContentNamesFileFieldAndProblem) {
    struct Case {
        const char* body;
        const char* expect;
    };
    // Each body has just one mistake, since the loop insists on exactly one error. The "sped"
    // case, for instance, still gives a valid speed, so only the unknown field is left to report.
    const Case cases[] = {
        {R"({"name": "X", "components": [{"type": "Turret"}]})", "components[0].speed: missing"},
        {R"({"name": "X", "components": [{"type": "Turret", "speed": "fast"}]})",
         "components[0].speed: expected a number, got a string"},
        {R"({"name": "X", "components": [{"type": "Turret", "speed": 1, "sped": 2}]})",
         "components[0].sped: unknown field"},
        {R"({"name": "X", "components": [{"type": "Tower"}]})",
         "components[0].type: no component kind \"Tower\" is registered"},
        {R"({"name": "X", "layer": "Players"})", "layer: no layer is named \"Players\""},
        {R"({"name": "X", "position": [1, 2]})", "position: expected [x, y, z]"},
        {R"({"name": "X", "components": [{"type": "Turret", "speed": 1, "target": "#nowhere"}]})",
         "no object has the id \"nowhere\""},
        {R"({"name": "X", "colour": 3})", "colour: unknown field"},
    };
    for (const Case& c : cases) {
        // The body is wrapped as the template "Bad" and written over the previous case's file, so
        // the folder holds one broken file at a time.
        std::string file =
            dir.Write("templates/bad.json", std::string(R"({"templates": {"Bad": )") + c.body + "}}");
        errors.clear();
        auto t = Make();
        EXPECT_EQ((*t)->content().Instantiate("Bad"), nullptr) << c.body;
        ASSERT_EQ(errors.size(), 1u) << c.body;
        EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.expect), std::string::npos) << errors[0];
        // Some cases fail after part of the object could already exist, such as a good Turret with
        // an unknown target id, so the half-built object must be removed too.
        EXPECT_TRUE((*t)->AllObjects().empty()) << "a refused build leaves nothing behind: " << c.body;
    }
}

TEST_F(ContentFixture, ValidateReportsEveryBrokenFile) {
    dir.Write("scenes/build.json", R"(["0_Login", "1_Missing"])");
    dir.Write("scenes/0_Login.json", R"({"objects": [{"template": "Nope"}]})");
    dir.Write("templates/a.json", R"({"templates": {"A": {"name": "A"}}})");
    dir.Write("templates/b.json", R"({"templates": {"A": {"name": "again"}}})");
    auto t = Make();
    auto problems = (*t)->content().Validate();
    // The order matters to the checks below: first the template "A" defined in both a.json and
    // b.json, then the unknown template in scene 0, then the listed scene that has no file.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("already defined"), std::string::npos);
    EXPECT_NE(problems[1].find("no template named \"Nope\""), std::string::npos);
    EXPECT_NE(problems[2].find("1_Missing.json: cannot be read"), std::string::npos);
}

TEST_F(ContentFixture, TextResourcesAreReadButNeverOutsideTheFolder) {
    dir.Write("resources/runtime-config.txt", "base=1\n");
    dir.Write("secret.txt", "no");
    auto t = Make();
    EXPECT_EQ((*t)->content().ReadText("runtime-config"), "base=1\n");
    // secret.txt really exists one level above resources, so simply joining folder, name and
    // extension would find it. The refusal has to come from the path, not from a missing file.
    EXPECT_FALSE((*t)->content().ReadText("../secret"));
    EXPECT_FALSE((*t)->content().ReadText("missing"));
}
