/*
 * Turns settings blocks into live components by sending each block to the Bind function for its
 * kind. Those functions read the block's JSON with fallbacks for missing keys. Blocks arrive from
 * the scene-loaded event, from a sweep in two frame phases, or from a direct Bind call; all routes
 * end in BindBlock, whose set of visited blocks prevents binding twice. Binding is a one-time
 * copy, so later edits to a block's data do not reach its component.
 */
#include "engine/render/block_binder.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/physics/data_block.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/face_camera.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

// Yields the fallback when the key is absent, is not a string or does not parse; otherwise scales
// bytes to 0..1, so 51 becomes 0.2.
Color HexColor(const Json& data, const char* key, Color fallback) {
    if (!data.contains(key) || !data[key].is_string()) return fallback;
    auto c = ParseHexColor(data[key].get<std::string>());
    if (!c) return fallback;
    return {c->r / 255.0f, c->g / 255.0f, c->b / 255.0f, c->a / 255.0f};
}
float Num(const Json& data, const char* key, float fallback) {
    return data.contains(key) && data[key].is_number() ? data[key].get<float>() : fallback;
}
glm::vec3 Size(const Json& data) {
    if (!data.contains("size") || !data["size"].is_array() || data["size"].size() != 3) return glm::vec3(1);
    const Json& s = data["size"];
    return {s[0].get<float>(), s[1].get<float>(), s[2].get<float>()};
}

// A cylinder or capsule lies along its odd axis: [0.2, 0.2, 1.2] along Z, [0.1, 2, 0.1] along Y.
int LongAxis(glm::vec3 s) {
    // Exact comparison suits sizes written as equal literals. A cube, or three different sizes
    // such as [1, 2, 3], matches no case and ends up along Y.
    if (s.x == s.z && s.y != s.x) return 1;
    if (s.x == s.y && s.z != s.x) return 2;
    if (s.y == s.z && s.x != s.y) return 0;
    return 1;
}

void BindMesh(GameObject& go, const Json& d) {
    std::string kind = d.value("mesh", "box");
    glm::vec3 size = Size(d);
    MeshPtr mesh;
    if (kind == "cylinder" || kind == "capsule") {
        // Indexed by LongAxis, with Y as the unsuffixed name: a cylinder of [0.2, 0.2, 1.2] gives
        // 2, hence "cylinder_z".
        static const char* axes[] = {"_x", "", "_z"};
        mesh = meshes::ByName(kind + axes[LongAxis(size)]);
    } else {
        mesh = meshes::ByName(kind);
    }
    if (!mesh) mesh = meshes::Box();
    auto* mr = go.AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    mr->size = size;
    Color c = HexColor(d, "color", {1, 1, 1, 1});
    // Each renderer gets its own material, so painting one (a team colour) leaves the rest.
    mr->material = MakeMaterial(d.value("material", go.name()), {c.r, c.g, c.b, c.a});
    // "pattern": a little procedural texture over the colour.
    std::string pattern = d.value("pattern", "none");
    const std::pair<const char*, Pattern> patterns[] = {{"tiles", Pattern::Tiles},
                                                        {"bricks", Pattern::Bricks},
                                                        {"planks", Pattern::Planks},
                                                        {"plates", Pattern::Plates}};
    for (auto [name, value] : patterns)
        if (pattern == name) mr->material->pattern = value;
    // "shading": "lava" glows and moves.
    if (d.value("shading", "") == "lava") {
        mr->material->shading = Shading::Lava;
        // Replaces the colour read above, so a lava block's "color" has no influence on it.
        mr->material->color = {1, 1, 1, 1};
    }
}

void BindCamera(GameObject& go, const Json& d) {
    auto* cam = go.AddComponent<Camera>();
    cam->fieldOfView = Num(d, "fieldOfView", cam->fieldOfView);
    cam->nearClip = Num(d, "near", cam->nearClip);
    cam->farClip = Num(d, "far", cam->farClip);
    Color c = HexColor(d, "clearColor", {0.49f, 0.74f, 0.96f, 1});
    cam->skyBottom = {c.r, c.g, c.b, 1};
    // Darkens the clear colour towards the top, blue the least: the default (0.49, 0.74, 0.96)
    // becomes about (0.34, 0.56, 0.82).
    cam->skyTop = {c.r * 0.7f, c.g * 0.75f, c.b * 0.85f, 1};
    if (go.tag.empty()) go.tag = "MainCamera";
}

void BindLight(App& app, GameObject& go, const Json& d) {
    auto* render = app.GetSystem<RenderSystem>();
    // The render system has to be in the App before a light is bound: BindBlock has already marked
    // the block and will not retry it.
    if (!render) return;
    Color c = HexColor(d, "color", {1, 1, 1, 1});
    float k = Num(d, "intensity", 1) * 0.65f;
    // Stored as the reverse of the object's forward and read once; with several lights the one
    // bound last wins.
    render->lighting.sunDirection = -go.transform().forward();
    render->lighting.sunColor = {c.r * k, c.g * k, c.b * k};
}

// A world canvas under the block's object, 100 canvas units to one world unit.
GameObject* WorldCanvas(GameObject& go, glm::vec2 size, bool faceCamera) {
    GameObject* canvas = CreateCanvas(go.app(), go.name() + " Canvas", Canvas::RenderMode::World);
    canvas->SetLayer(go.layer());
    canvas->transform().SetParent(&go.transform(), false);
    canvas->transform().localScale = glm::vec3(0.01f);
    RectOf(*canvas).sizeDelta = size;
    if (faceCamera) canvas->AddComponent<FaceCamera>();
    return canvas;
}

void BindLabel(GameObject& go, const Json& d) {
    // World size to canvas units: the default 0.5 gives 50, on a canvas of 400 by 70 that measures
    // 4 by 0.7 in the parent's space.
    float height = Num(d, "size", 0.5f) * 100;
    GameObject* canvas = WorldCanvas(go, {height * 8, height * 1.4f}, d.value("faceCamera", true));
    Color c = HexColor(d, "color", {1, 1, 1, 1});
    Label* label =
        CreateLabel(canvas->transform(), "Text", d.value("text", ""), height, {height * 8, height * 1.4f}, c);
    RectOf(label->gameObject()).Stretch();
}

void BindBar(GameObject& go, const Json& d) {
    float width = Num(d, "width", 1.4f) * 100;
    GameObject* canvas = WorldCanvas(go, {width, 14}, true);
    Slider* bar = CreateSlider(canvas->transform(), "Bar", {width, 14},
                               HexColor(d, "fillColor", {0.3f, 0.8f, 0.4f, 1}), false);
    bar->SetValueWithoutNotify(Num(d, "value", 1));
}

void BindParticles(GameObject& go, const Json& d) {
    auto* ps = go.AddComponent<ParticleSystem>();
    std::string shape = d.value("shape", "sphere");
    int count = static_cast<int>(Num(d, "count", 20));
    // The floor of 0.05 keeps the division for emissionRate below away from zero.
    ps->duration = std::max(Num(d, "duration", 1), 0.05f);
    ps->loop = d.value("loop", false);
    ps->playOnAwake = d.value("playOnAwake", false);
    float size = Num(d, "startSize", 0.3f), speed = Num(d, "startSpeed", 1.5f);
    ps->startSize = {size * 0.7f, size * 1.3f};
    ps->startSpeed = {speed * 0.6f, speed};
    Color c = HexColor(d, "color", {1, 1, 1, 1});
    ps->startColor = c;
    ps->endColor = {c.r, c.g, c.b, 0};
    if (shape == "burst") {
        ps->burstCount = count;
        ps->emissionRate = 0;
    } else {
        // Spreads the count over one duration: 20 particles in 0.5 seconds make 40 per second.
        ps->emissionRate = count / ps->duration;
    }
    ps->coneAngle = shape == "cone" ? 25.0f : shape == "ring" ? 90.0f : 180.0f;
    ps->shapeRadius = shape == "ring" ? 0.8f : 0.2f;
}

}  // namespace

BlockBinder& BlockBinder::Of(App& app) {
    if (auto* b = app.GetSystem<BlockBinder>()) return *b;
    return *static_cast<BlockBinder*>(app.AddSystem(std::make_unique<BlockBinder>(app)));
}

BlockBinder::BlockBinder(App& app) : app_(app) {
    // The handler captures this, so the destructor must take it off again before the binder goes
    // away.
    sceneHandler_ = app.scenes().sceneLoaded.Add([this](const Scene&) { BindAll(); });
}

BlockBinder::~BlockBinder() {
    app_.scenes().sceneLoaded.Remove(sceneHandler_);
}

void BlockBinder::BindBlock(DataBlock& block) {
    // Marking comes first and covers kinds not handled below too, so those are passed over once
    // and then skipped early.
    if (!bound_.insert(&block).second) return;
    GameObject& go = block.gameObject();
    const Json& d = block.data;
    if (block.kind == "MeshRenderer")
        BindMesh(go, d);
    else if (block.kind == "Camera")
        BindCamera(go, d);
    else if (block.kind == "Light")
        BindLight(app_, go, d);
    else if (block.kind == "TextLabel")
        BindLabel(go, d);
    else if (block.kind == "WorldBar")
        BindBar(go, d);
    else if (block.kind == "ParticleSystem")
        BindParticles(go, d);
}

void BlockBinder::Bind(GameObject& root) {
    for (DataBlock* b : root.GetComponentsInChildren<DataBlock>(true)) BindBlock(*b);
}

void BlockBinder::BindAll() {
    for (GameObject* go : app_.AllObjects())
        for (DataBlock* b : go->GetComponents<DataBlock>()) BindBlock(*b);
}

void BlockBinder::OnPhase(Phase phase) {
    // Catches templates instantiated since the last sweep; blocks already bound cost one set
    // lookup each.
    if (phase == Phase::FrameStart || phase == Phase::AfterUpdate) BindAll();
}

void BlockBinder::OnDestroyed(GameObject& object) {
    // The set holds plain addresses. Without this, a new block allocated where a destroyed one
    // stood would be taken for bound and get no component.
    for (DataBlock* b : object.GetComponents<DataBlock>()) bound_.erase(b);
}

}  // namespace engine
