/*
 * Builds tank parts from content. RegisterTankKinds binds kind names to factories, and each
 * factory adds its component to the object being built and returns it, filling the fields from the
 * reader when the kind has settings. Templates and stock sounds are looked up by name on the spot,
 * while references to other objects come back through callbacks that write into the component.
 * Those callbacks hold on to the component, so it has to exist before its fields are read and must
 * stay at the same address until the references are resolved.
 */
#include "match/tank_kinds.h"

#include "engine/audio/audio_system.h"
#include "engine/core/content.h"
#include "match/bullet.h"
#include "match/lava_controller.h"
#include "match/match_kinds.h"
#include "match/player.h"
#include "net/engine/net_system.h"
#include "net/engine/network_view.h"

namespace game {
namespace {

using engine::ContentReader;
using engine::GameObject;
using engine::Ref;

// A template named by the field, or none when the field is absent; a missing template is refused.
Ref<GameObject> Template(ContentReader& r, std::string_view key) {
    // An absent field gives an empty reference without an error; only a name that is present but
    // unknown is reported, so a misspelt effect is not mistaken for one left out.
    if (!r.Has(key)) return {};
    std::string name = r.String(key);
    GameObject* t = r.content()->Prefab(name);
    if (!t) r.Fail(key, "no template named \"" + name + "\"");
    return Ref<GameObject>(t);
}

// A stock sound by name, or "" when the field is absent; an unknown sound is refused.
std::string Clip(ContentReader& r, std::string_view key) {
    // The default makes an absent field and an explicit "" alike, and both skip the stock check.
    std::string name = r.String(key, "");
    if (!name.empty() && !engine::AudioSystem::StockClip(name))
        r.Fail(key, "\"" + name + "\" is not a stock sound");
    return name;
}

// Asks the reader to fill `out` once the reference is resolved. The callback captures `out` by
// reference, so pass a field that outlives the reading, not a local. When the key is absent, `out`
// keeps its value.
void Object(ContentReader& r, std::string_view key, Ref<GameObject>& out) {
    if (r.Has(key)) r.RefObject(key, [&out](GameObject* g) { out = g; });
}

}  // namespace

// Absent numbers are set to the defaults given here, overwriting whatever the Player was
// constructed with, whereas an absent object reference leaves its field untouched.
void ReadPlayerFields(Player& p, ContentReader& r) {
    p.tankSkinId = r.Int("tankSkinId", 0);
    p.fireRate = r.Float("fireRate", 0.75f);
    p.moveSpeed = r.Float("moveSpeed", 8);
    p.shieldDecreaseSpeed = r.Float("shieldDecreaseSpeed", 0.5f);
    p.shotClip = Clip(r, "shotClip");
    p.explosionClip = Clip(r, "explosionClip");
    p.shotFX = Template(r, "shotFX");
    p.explosionFX = Template(r, "explosionFX");
    p.scoreFx = Template(r, "scoreFx");
    p.smokeFX = Template(r, "smokeFX");
    Object(r, "mainObj", p.mainObj);
    Object(r, "label", p.label);
    Object(r, "healthSlider", p.healthSlider);
    Object(r, "shieldSlider", p.shieldSlider);
    Object(r, "getHeartFX", p.getHeartFX);
    Object(r, "getGreenBulletFX", p.getGreenBulletFX);
    Object(r, "getRedBulletFX", p.getRedBulletFX);
    Object(r, "auraGreenFX", p.auraGreenFX);
    Object(r, "auraRedFX", p.auraRedFX);
    Object(r, "turret", p.turret);
    Object(r, "camTarget", p.camTarget);
    Object(r, "shotPos", p.shotPos);
    Object(r, "shieldFX", p.shieldFX);
    if (r.Has("bullets"))
        for (const std::string& name : r.StringArray("bullets")) {
            // Entries are appended in content order, so bullets[n] is the n-th name of the list.
            // Reading twice into the same Player would double it.
            GameObject* t = r.content()->Prefab(name);
            if (!t) r.Fail("bullets", "no template named \"" + name + "\"");
            p.bullets.emplace_back(t);
        }
    if (r.Has("renderers")) {
        const engine::Json& list = r.Raw("renderers");
        if (!list.is_array()) r.Fail("renderers", "not a list of \"#id\" references");
        // Sized before the callbacks exist, because each one writes to a fixed slot whenever it
        // runs. A list of three gives slots 0 to 2, empty until resolved, in list order whatever
        // order the references resolve in.
        p.renderers.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            // RefObject reads by key and an array element has none, so each element is wrapped in
            // a small object. "#gun" at index 1 becomes {"ref": "#gun"}, and its errors are
            // located at the renderers field followed by "[1]".
            engine::Json one{{"ref", list[i]}};  // the id is taken at once; the block may go
            ContentReader sub(one, r.file(), r.Where("renderers") + "[" + std::to_string(i) + "]",
                              r.context());
            // `i` is captured by value, since the loop variable has moved on by the time a late
            // callback runs.
            sub.RefObject("ref", [&p, i](GameObject* g) { p.renderers[i] = g; });
        }
    }
}

void RegisterTankKinds() {
    using engine::ComponentKinds;
    // Tank templates carry their object view, so the tank sees its identity from creation on.
    net::RegisterNetKinds();
    ComponentKinds::Register("Player", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* p = go.AddComponent<Player>();
        ReadPlayerFields(*p, r);
        return p;
    });
    ComponentKinds::Register("Bullet", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* b = go.AddComponent<Bullet>();
        b->bulletType = r.Enum<BulletType>("bulletType",
                                           {{"NORMAL", BulletType::NORMAL},
                                            {"RED_POWER", BulletType::RED_POWER},
                                            {"GREEN_BOUNCE", BulletType::GREEN_BOUNCE}},
                                           BulletType::NORMAL);
        b->speed = r.Float("speed", 10);
        b->damage = r.Int("damage", 3);
        b->despawnDelay = r.Float("despawnDelay", 1);
        b->bounce = r.Int("bounce", 0);
        // The limit has no content field of its own: it copies the value just read, so a bullet
        // with bounce 3 starts with both at 3. Keep it after the line that reads bounce.
        b->maxBounce = b->bounce;
        b->maxTargets = r.Int("maxTargets", 1);
        b->explosionRange = r.Float("explosionRange", 1);
        b->hitClip = Clip(r, "hitClip");
        b->explosionClip = Clip(r, "explosionClip");
        b->hitFX = Template(r, "hitFX");
        b->explosionFX = Template(r, "explosionFX");
        Object(r, "rocketModel", b->rocketModel);
        Object(r, "normalBulletRenderer", b->normalBulletRenderer);
        Object(r, "normalBulletFX", b->normalBulletFX);
        return b;
    });
    // This kind has no settings, so the reader is ignored.
    ComponentKinds::Register("LavaController", [](GameObject& go, ContentReader&) -> engine::Component* {
        return go.AddComponent<LavaController>();
    });
}

}  // namespace game
