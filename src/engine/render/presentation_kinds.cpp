/*
 * Builds presentation components from content entries. RegisterPresentationKinds ties each kind
 * name to a Make function, which adds or reuses the component on the given object, copies values
 * from the ContentReader into it and returns it. Where a component's current value is passed as
 * the fallback, a key left out of the content keeps that value. Mesh renderers also share a
 * per-App table of named materials. Unknown mesh, clip and sprite names are reported through the
 * reader's Fail, under the key that held them.
 */
#include "engine/render/presentation_kinds.h"

#include <map>
#include <mutex>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"

namespace engine {
namespace {

glm::vec4 Vec4(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// Materials named in content are shared by every renderer that names them, per App.
struct NamedMaterials {
    // A slot starts null and is filled by the first renderer that asks for the name. Nothing here
    // removes entries, so a material lives at least as long as this service, even after its
    // renderers are gone.
    std::map<std::string, MaterialPtr, std::less<>> byName;
};

Component* MakeMeshRenderer(GameObject& go, ContentReader& r) {
    auto* mr = go.AddComponent<MeshRenderer>();
    std::string mesh = r.String("mesh");
    mr->mesh = meshes::ByName(mesh);
    if (!mr->mesh) r.Fail("mesh", "\"" + mesh + "\" is not a stock mesh");
    Shading shading = r.Enum<Shading>("shading",
                                      {{"Lit", Shading::Lit},
                                       {"Unlit", Shading::Unlit},
                                       {"Lava", Shading::Lava},
                                       {"Transparent", Shading::Transparent}},
                                      Shading::Lit);
    glm::vec4 color = Vec4(r.ColorValue("color", {1, 1, 1, 1}));
    glm::vec4 emission = Vec4(r.ColorValue("emission", {0, 0, 0, 0}));
    std::string name = r.String("material", "");
    if (!name.empty()) {
        App& app = go.app();
        auto* named = app.Service<NamedMaterials>();
        if (!named) named = app.SetService(std::make_unique<NamedMaterials>());
        // operator[] adds a null slot for a new name, and only then is a material made. Later
        // renderers get that same material, and their own colour, shading and emission have no
        // effect: if the first use of "rock" is red and the second blue, both are red.
        auto& slot = named->byName[name];
        if (!slot) {
            slot = MakeMaterial(name, color, shading);
            slot->emission = emission;
        }
        mr->material = slot;
    } else {
        // An unnamed material stays out of the shared table and takes the mesh name instead.
        mr->material = MakeMaterial(mesh, color, shading);
        mr->material->emission = emission;
    }
    return mr;
}

Component* MakeParticles(GameObject& go, ContentReader& r) {
    auto* ps = go.AddComponent<ParticleSystem>();
    ps->duration = r.Float("duration", ps->duration);
    ps->loop = r.Bool("loop", ps->loop);
    ps->playOnAwake = r.Bool("playOnAwake", ps->playOnAwake);
    ps->emissionRate = r.Float("emissionRate", ps->emissionRate);
    ps->burstCount = r.Int("burstCount", ps->burstCount);
    ps->startLifetime = r.Vec2("startLifetime", ps->startLifetime);
    ps->startSpeed = r.Vec2("startSpeed", ps->startSpeed);
    ps->startSize = r.Vec2("startSize", ps->startSize);
    ps->endSizeFactor = r.Float("endSizeFactor", ps->endSizeFactor);
    ps->startColor = r.ColorValue("startColor", ps->startColor);
    ps->endColor = r.ColorValue("endColor", ps->endColor);
    ps->gravity = r.Vec3("gravity", ps->gravity);
    ps->shapeRadius = r.Float("shapeRadius", ps->shapeRadius);
    ps->coneAngle = r.Float("coneAngle", ps->coneAngle);
    ps->worldSpace = r.Bool("worldSpace", ps->worldSpace);
    ps->additive = r.Bool("additive", ps->additive);
    ps->sprite = r.String("sprite", ps->sprite);
    // The cast wraps negative numbers, so -1 becomes 4294967295.
    ps->randomSeed = static_cast<uint32_t>(r.Int("randomSeed", 0));
    return ps;
}

Component* MakeCamera(GameObject& go, ContentReader& r) {
    auto* c = go.AddComponent<Camera>();
    c->fieldOfView = r.Float("fieldOfView", c->fieldOfView);
    c->orthographic = r.Bool("orthographic", c->orthographic);
    c->orthographicSize = r.Float("orthographicSize", c->orthographicSize);
    c->nearClip = r.Float("nearClip", c->nearClip);
    c->farClip = r.Float("farClip", c->farClip);
    // No fallback is passed here, so the key is tested first and a camera without it keeps its
    // default mask. The value is read as a signed int; -1 sets all 32 bits.
    if (r.Has("cullingMask")) c->cullingMask = static_cast<uint32_t>(r.Int("cullingMask"));
    return c;
}

Component* MakeAudioSource(GameObject& go, ContentReader& r) {
    auto* s = go.AddComponent<AudioSource>();
    std::string clip = r.String("clip", "");
    // Leaving the clip out is valid and reports nothing; only a name that StockClip does not find
    // fails.
    if (!clip.empty()) {
        s->clip = AudioSystem::StockClip(clip);
        if (!s->clip) r.Fail("clip", "\"" + clip + "\" is not a stock clip");
    }
    s->volume = r.Float("volume", s->volume);
    s->pitch = r.Float("pitch", s->pitch);
    s->loop = r.Bool("loop", s->loop);
    s->playOnAwake = r.Bool("playOnAwake", s->playOnAwake);
    s->spatialBlend = r.Float("spatialBlend", s->spatialBlend);
    s->minDistance = r.Float("minDistance", s->minDistance);
    s->maxDistance = r.Float("maxDistance", s->maxDistance);
    return s;
}

Component* MakeRect(GameObject& go, ContentReader& r) {
    // A Canvas entry may already have added a RectTransform, so it is reused instead of adding a
    // second. Its current values are the fallbacks: with only "pivot" given, anchors, size and
    // position stay as they are.
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt) rt = go.AddComponent<RectTransform>();
    rt->anchorMin = r.Vec2("anchorMin", rt->anchorMin);
    rt->anchorMax = r.Vec2("anchorMax", rt->anchorMax);
    rt->pivot = r.Vec2("pivot", rt->pivot);
    rt->sizeDelta = r.Vec2("sizeDelta", rt->sizeDelta);
    rt->anchoredPosition = r.Vec2("anchoredPosition", rt->anchoredPosition);
    return rt;
}

Component* MakeCanvas(GameObject& go, ContentReader& r) {
    auto* c = go.AddComponent<Canvas>();
    c->renderMode = r.Enum<Canvas::RenderMode>(
        "renderMode", {{"Screen", Canvas::RenderMode::Screen}, {"World", Canvas::RenderMode::World}},
        Canvas::RenderMode::Screen);
    c->referenceResolution = r.Vec2("referenceResolution", c->referenceResolution);
    c->matchWidthOrHeight = r.Float("matchWidthOrHeight", c->matchWidthOrHeight);
    c->sortingOrder = r.Int("sortingOrder", c->sortingOrder);
    // Works in either order with a RectTransform entry: an earlier one is kept, and a later one
    // fills in the rect added here.
    if (!go.GetComponent<RectTransform>()) go.AddComponent<RectTransform>();
    return c;
}

Component* MakeGroup(GameObject& go, ContentReader& r) {
    auto* g = go.AddComponent<CanvasGroup>();
    // These fallbacks are fixed values, so an empty entry gives alpha 1 with both flags on.
    g->alpha = r.Float("alpha", 1);
    g->interactable = r.Bool("interactable", true);
    g->blocksRaycasts = r.Bool("blocksRaycasts", true);
    return g;
}

Component* MakeImage(GameObject& go, ContentReader& r) {
    auto* img = go.AddComponent<Image>();
    std::string sprite = r.String("sprite", "");
    // An empty name never reaches SetSprite, so an image without a sprite is valid.
    if (!sprite.empty() && !img->SetSprite(sprite)) r.Fail("sprite", "\"" + sprite + "\" is not a sprite");
    img->color = r.ColorValue("color", img->color);
    img->cornerRadius = r.Float("cornerRadius", 0);
    img->raycastTarget = r.Bool("raycastTarget", true);
    img->preserveAspect = r.Bool("preserveAspect", false);
    return img;
}

Component* MakeLabel(GameObject& go, ContentReader& r) {
    auto* l = go.AddComponent<Label>();
    l->SetText(r.String("text", ""));
    l->fontSize = r.Float("fontSize", l->fontSize);
    l->color = r.ColorValue("color", l->color);
    l->wrap = r.Bool("wrap", l->wrap);
    return l;
}

}  // namespace

void RegisterPresentationKinds() {
    // Registration is not tied to an App, so it runs once per process. Threads calling at the same
    // time wait for the first to finish; if a Register call throws, the flag stays unset and the
    // next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        ComponentKinds::Register("MeshRenderer", MakeMeshRenderer);
        ComponentKinds::Register("ParticleSystem", MakeParticles);
        ComponentKinds::Register("Camera", MakeCamera);
        ComponentKinds::Register("AudioSource", MakeAudioSource);
        ComponentKinds::Register("RectTransform", MakeRect);
        ComponentKinds::Register("Canvas", MakeCanvas);
        ComponentKinds::Register("CanvasGroup", MakeGroup);
        ComponentKinds::Register("Image", MakeImage);
        ComponentKinds::Register("Label", MakeLabel);
    });
}

}  // namespace engine
