/*
 * Builds a demonstration scene with fixed contents: a tiled arena with camera, props, two tanks
 * and a looping effect, and over it a canvas of interface samples. BuildGallery runs the arena
 * first and creates the canvas before the builders that hang their panels under its root. The
 * Gallery struct travels through the steps that have something to report and collects the tanks,
 * title, canvas and hidden panel for the caller. Panels are placed by hand in a layout 1080 units
 * high, so resizing one can mean moving its neighbours.
 */
#include "engine/render/gallery.h"

#include <fmt/format.h>

#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/text_field.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_tweens.h"

namespace engine {
namespace {

const Color kInk{0.15f, 0.18f, 0.25f, 1};
const Color kCard{1, 1, 1, 0.94f};
const Color kBlue{0.2f, 0.55f, 1, 1};
const Color kRed{0.95f, 0.3f, 0.3f, 1};
const Color kGreen{0.2f, 0.75f, 0.45f, 1};
const Color kGold{1, 0.74f, 0.18f, 1};

// The mesh name doubles as the object's name. Pose values are relative to the parent, or to the
// world when parent is null; yaw is in degrees about the vertical axis.
GameObject* Mesh(App& app, Transform* parent, const char* mesh, MaterialPtr material, glm::vec3 pos,
                 glm::vec3 scale = glm::vec3(1), float yaw = 0) {
    GameObject* go = app.CreateObject(mesh, parent);
    go->transform().localPosition = pos;
    go->transform().localScale = scale;
    go->transform().localRotation = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->mesh = meshes::ByName(mesh);
    mr->material = std::move(material);
    return go;
}

// Body and turret hang from the root and the barrel from the turret, so turning the turret carries
// the barrel along. turretYaw adds to the hull's yaw: 30 and 20 leave the red turret facing 50
// degrees.
GameObject* Tank(App& app, MaterialPtr team, glm::vec3 pos, float yaw, float turretYaw) {
    GameObject* root = app.CreateObject("Tank");
    root->transform().localPosition = pos;
    root->transform().localRotation = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
    Mesh(app, &root->transform(), "TankBody", team, {0, 0, 0});
    GameObject* turret =
        Mesh(app, &root->transform(), "TankTurret", team, {0, 0.58f, -0.05f}, glm::vec3(1), turretYaw);
    Mesh(app, &turret->transform(), "TankBarrel", MakeMaterial("Barrel", {0.75f, 0.78f, 0.82f, 1}),
         {0, 0.13f, 0.3f});
    return root;
}

// A bar and a name over a tank, on a world canvas.
void TankWidget(App& app, GameObject* tank, const Transform& cam, const std::string& name, Color team,
                float health, float shield) {
    GameObject* canvas = CreateCanvas(app, "Tank Widget", Canvas::RenderMode::World);
    canvas->transform().SetParent(&tank->transform(), false);
    canvas->transform().localPosition = {0, 1.9f, 0};
    canvas->transform().localScale = glm::vec3(0.01f);
    // Read once, so the camera has to be aimed before a widget is made.
    canvas->transform().SetRotation(cam.rotation());  // faces the camera, as a billboard keeps it
    RectOf(*canvas).sizeDelta = {240, 90};
    Label* label = CreateLabel(canvas->transform(), "Name", name, 34, {240, 40}, {1, 1, 1, 1});
    RectOf(label->gameObject()).anchoredPosition = {0, 30};
    Slider* hp = CreateSlider(canvas->transform(), "Health", {200, 18}, team, false);
    hp->SetValueWithoutNotify(health);
    Slider* sh = CreateSlider(canvas->transform(), "Shield", {200, 10}, {0.35f, 0.75f, 1, 1}, false);
    RectOf(sh->gameObject()).anchoredPosition = {0, -18};
    sh->SetValueWithoutNotify(shield);
}

void BuildArena(App& app, Gallery& g) {
    GameObject* cam = app.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->fieldOfView = 50;
    cam->transform().localPosition = {0, 9.5f, -12.5f};
    cam->transform().LookAt({0, 0, 1.5f});

    auto floorA = MakeMaterial("Floor A", {0.86f, 0.88f, 0.82f, 1});
    auto floorB = MakeMaterial("Floor B", {0.78f, 0.82f, 0.75f, 1});
    auto wall = MakeMaterial("Wall", {0.55f, 0.6f, 0.7f, 1});
    auto lava = MakeMaterial("Lava", {1, 1, 1, 1}, Shading::Lava);
    for (int x = -8; x <= 8; ++x)
        for (int z = -5; z <= 9; ++z) {
            bool isLava = (x >= 3 && x <= 5 && z >= 4 && z <= 6);
            // An odd x + z picks floor A, giving a checkerboard. Negative sums work as well: -8 +
            // -5 is -13, whose remainder is -1 and thus true. Lava sits 0.15 lower than the floor.
            Mesh(app, nullptr, isLava ? "LavaTile" : "FloorTile",
                 isLava ? lava : ((x + z) % 2 ? floorA : floorB), {x, isLava ? -0.15f : 0.0f, z});
        }
    for (int x = -8; x <= 8; ++x) Mesh(app, nullptr, "Wall", wall, {x, 0.5f, 10});
    Mesh(app, nullptr, "Wall", wall, {-4, 0.5f, 3}, {3, 1, 1});
    Mesh(app, nullptr, "Crate", MakeMaterial("Crate", {0.86f, 0.62f, 0.36f, 1}), {-6, 0.45f, 6}, glm::vec3(1),
         20);
    Mesh(app, nullptr, "Flag", MakeMaterial("Flag", {1, 0.35f, 0.3f, 1}), {6.5f, 0, 8});
    Mesh(app, nullptr, "PickupHeart", MakeMaterial("Heart", {1, 0.3f, 0.4f, 1}), {-2, 0.8f, 6},
         glm::vec3(1.3f));
    Mesh(app, nullptr, "PickupShield", MakeMaterial("Shield", {0.3f, 0.65f, 1, 1}), {0, 0.8f, 7},
         glm::vec3(1.3f));
    Mesh(app, nullptr, "PickupAmmo", MakeMaterial("Ammo", {0.45f, 0.9f, 0.35f, 1}), {2, 0.8f, 6},
         glm::vec3(1.3f));
    Mesh(app, nullptr, "Rocket", MakeMaterial("Rocket", {0.9f, 0.9f, 0.92f, 1}), {0.5f, 0.8f, 2},
         glm::vec3(1.4f), 75);

    g.redTank = Tank(app, MakeMaterial("Team Red", {0.92f, 0.3f, 0.28f, 1}), {-2.5f, 0, 1}, 30, 20);
    g.blueTank = Tank(app, MakeMaterial("Team Blue", {0.25f, 0.5f, 0.95f, 1}), {3, 0, 2}, -120, 40);
    TankWidget(app, g.redTank, cam->transform(), "Ruby", kRed, 0.8f, 0.5f);
    TankWidget(app, g.blueTank, cam->transform(), "Cobalt", kBlue, 0.4f, 0.0f);

    GameObject* fx = app.CreateObject("Explosion FX");
    // Middle of the lava pool, which spans x 3 to 5 and z 4 to 6.
    fx->transform().localPosition = {4, 0.6f, 5};
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->loop = true;
    ps->emissionRate = 60;
    // A fixed seed is meant to make the warm-up below give the same particles on each run.
    ps->randomSeed = 7;
    ps->startSpeed = {1, 2.5f};
    ps->startSize = {0.4f, 0.9f};
    ps->gravity = {0, 1.5f, 0};
    ps->Play();
    // One second at 60 per second emits about 60 particles, less those already expired.
    ps->Simulate(1.0f);  // already burning when the gallery opens
}

Label* Heading(Transform& parent, const std::string& text) {
    Label* l = CreateLabel(parent, "Heading", text, 26, {520, 30}, {0.35f, 0.42f, 0.55f, 1});
    l->align = TextAlign::MiddleLeft;
    return l;
}

// Panel whose children are arranged by a LayoutGroup, so callers just create them in reading
// order. anchor and pos work together: {1, 1} with {-30, -120} sits 30 in from the right edge and
// 120 below the top, clear of the 110 high top bar. The side padding of 24 leaves 512 of a 560
// wide card.
Image* Card(Transform& parent, const std::string& name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
    Image* card = CreatePanel(parent, name, size, kCard, 28);
    card->shadowSize = 14;
    RectOf(card->gameObject()).Place(anchor, size, pos);
    auto* layout = card->gameObject().AddComponent<LayoutGroup>();
    layout->padding = {24, 24, 20, 20};
    layout->spacing = 10;
    layout->crossAlignment = 0;
    return card;
}

void BuildControls(App& app, Transform& root) {
    Image* card = Card(root, "Controls", {0, 1}, {560, 720}, {30, -120});
    Transform& t = card->transform();
    Heading(t, "Buttons");
    GameObject* row = CreateUiObject(t, "Buttons", {512, 70});
    auto* rowLayout = row->AddComponent<LayoutGroup>();
    rowLayout->axis = LayoutGroup::Axis::Horizontal;
    rowLayout->spacing = 14;
    CreateButton(row->transform(), "Play", "PLAY", {160, 70}, kGreen);
    CreateButton(row->transform(), "Shop", "SHOP", {160, 70}, kBlue);
    CreateButton(row->transform(), "Locked", "LOCKED", {160, 70}, {0.6f, 0.64f, 0.7f, 1})->interactable =
        false;
    Heading(t, "Toggles");
    CreateToggle(t, "Music", "Music", {512, 44})->SetIsOnWithoutNotify(true);
    CreateToggle(t, "Reminders", "Daily reminders", {512, 44});
    Heading(t, "Slider");
    Slider* s = CreateSlider(t, "Camera Height", {480, 22}, kBlue);
    s->SetValueWithoutNotify(0.65f);
    Heading(t, "Drop-down");
    Dropdown* dd = CreateDropdown(t, "Region", {"Europe (eu)", "Asia (asia)", "Americas (us)"}, {480, 56});
    dd->SetValueWithoutNotify(0);
    Heading(t, "Text fields");
    TextField* email = CreateTextField(t, "Email", "E-mail address", {480, 56});
    email->SetText("pilot@rivetfall.example");
    TextField* pass = CreateTextField(t, "Password", "Password", {480, 56}, true);
    pass->SetText("hunter22");
}

void BuildTexts(App& app, Transform& root, Gallery& g) {
    Image* card = Card(root, "Texts", {1, 1}, {620, 450}, {-30, -120});
    Transform& t = card->transform();
    Heading(t, "Rich text");
    Label* a =
        CreateLabel(t, "Colours", "<color=#E8453C>DOUBLE KILL</color> by <color=#2F8BEB>Cobalt</color>", 36,
                    {570, 50}, kInk);
    a->align = TextAlign::MiddleLeft;
    Label* b =
        CreateLabel(t, "Price", "<sprite=\"coin2\" index=0>  1,250   <sprite=\"guest_coin\" index=0>  300",
                    36, {570, 50}, kInk);
    b->align = TextAlign::MiddleLeft;
    Label* c = CreateLabel(t, "Reward",
                           "+ 100<sprite=\"coin2\" index=0>\nYou got 3 SHIELDS <sprite=\"shield\" index=0>",
                           34, {570, 100}, kInk);
    c->align = TextAlign::MiddleLeft;
    Heading(t, "Spinner and pulse");
    GameObject* row = CreateUiObject(t, "Spinners", {570, 110});
    auto* layout = row->AddComponent<LayoutGroup>();
    layout->axis = LayoutGroup::Axis::Horizontal;
    layout->spacing = 40;
    Image* spinner = CreateImage(row->transform(), "Spinner", "icon_spinner", {96, 96}, kBlue);
    // A full turn ends where it began, and linear easing keeps the speed even across the seam, so
    // the endless loop shows no hitch.
    DoLocalRotateZBy(spinner->transform(), -360, 1).SetEase(Ease::Linear).SetLoops(-1).SetUpdate(true);
    Image* heart = CreateImage(row->transform(), "Pulse", "heart", {96, 96});
    auto* anim = heart->gameObject().AddComponent<Animator>();
    AnimatorState pulse;
    // Length equals the last key's time, and first and last keys share scale 1, so the loop
    // restarts without a jump; the peak of 1.15 comes halfway.
    pulse.length = 0.8f;
    pulse.loop = true;
    pulse.tracks.push_back(
        {AnimatorTrack::Property::Scale, Curve::Smooth({{0, 1}, {0.4f, 1.15f}, {0.8f, 1}})});
    anim->AddState("Animation", pulse);
    anim->SetTrigger("Animation");
    Image* wheel = CreateImage(row->transform(), "Wheel", "icon_wheel", {96, 96}, kGold);
    // Unlike the spinner, this slows to a near stop at the end of each four-second turn, as the
    // cubic ease starts and ends slowly.
    DoLocalRotateZBy(wheel->transform(), 360, 4).SetEase(Ease::InOutCubic).SetLoops(-1);

    // A panel left inactive: the screenshot test checks that nothing of it is drawn.
    Image* hidden = CreatePanel(root, "Hidden Panel", {300, 160}, {0.1f, 0.1f, 0.1f, 1}, 20);
    RectOf(hidden->gameObject()).Place({0.5f, 0.5f}, {300, 160}, {0, 0});
    CreateLabel(hidden->transform(), "Hidden Text", "HIDDEN", 60, {300, 160}, {1, 1, 1, 1});
    // Switching off the panel takes its text child with it; the pointer is still handed out so
    // that a caller can find the inactive object.
    hidden->gameObject().SetActive(false);
    g.hiddenPanel = &hidden->gameObject();
}

void BuildRanking(Transform& root) {
    // Starts 590 down: the Texts card ends at 120 + 450 = 570, leaving 20 between them, and this
    // one ends at 840, level with Controls.
    Image* card = Card(root, "Ranking", {1, 1}, {620, 250}, {-30, -590});
    Transform& t = card->transform();
    Heading(t, "Scroll list");
    // A view 170 high cannot hold ten rows of 62, which gives the list something to scroll.
    ScrollList* list = CreateScrollList(t, "Ranking List", {570, 170});
    const char* names[] = {"Ruby",  "Cobalt", "Moss", "Amber", "Slate",
                           "Coral", "Ivory",  "Jade", "Onyx",  "Pearl"};
    // The bound must match the length of names.
    for (int i = 0; i < 10; ++i) {
        Image* row = CreatePanel(list->content->transform(), names[i], {546, 62},
                                 i % 2 ? Color{1, 1, 1, 1} : Color{0.93f, 0.95f, 1, 1}, 14);
        // Ranks 1 to 3 use the sprites medal_1 to medal_3; ranks 4 to 10 get a number in the same
        // place.
        if (i < 3) {
            Image* medal = CreateImage(row->transform(), "Medal", fmt::format("medal_{}", i + 1), {50, 50});
            RectOf(medal->gameObject()).Place({0, 0.5f}, {50, 50}, {12, 0});
        } else {
            Label* rank = CreateLabel(row->transform(), "Rank", std::to_string(i + 1), 30, {50, 50}, kInk);
            RectOf(rank->gameObject()).Place({0, 0.5f}, {50, 50}, {12, 0});
        }
        Label* name = CreateLabel(row->transform(), "Name", names[i], 30, {300, 50}, kInk);
        name->align = TextAlign::MiddleLeft;
        RectOf(name->gameObject()).Place({0, 0.5f}, {300, 50}, {80, 0});
        Label* score =
            CreateLabel(row->transform(), "Score", fmt::format("{}", 9800 - i * 730), 30, {160, 50}, kInk);
        score->align = TextAlign::MiddleRight;
        RectOf(score->gameObject()).Place({1, 0.5f}, {160, 50}, {-16, 0});
    }
}

void BuildEases(Transform& root) {
    Image* card = CreatePanel(root, "Eases", {1860, 160}, kCard, 28);
    card->shadowSize = 14;
    RectOf(card->gameObject()).Place({0.5f, 0}, {1860, 160}, {0, 20});
    int n = static_cast<int>(std::size(kAllEases));
    // The card's 1860 less a margin of 20 at either side, shared evenly, so a longer kAllEases
    // makes narrower columns.
    float cell = 1820.0f / n;
    for (int i = 0; i < n; ++i) {
        Ease e = kAllEases[i];
        float x = 20 + cell * i;
        Image* track = CreatePanel(card->transform(), "Track", {8, 100}, {0.88f, 0.9f, 0.94f, 1}, 4);
        // Subtracting 4, half the track's width, centres it in its cell: with a cell of 70 the
        // first track spans 51 to 59 around 55. Place also sets the height to 90, replacing the
        // 100 given at creation.
        RectOf(track->gameObject()).Place({0, 0}, {8, 90}, {x + cell / 2 - 4, 50});
        Image* dot = CreatePanel(track->transform(), "Dot", {26, 26}, kBlue, 13);
        auto& rt = RectOf(dot->gameObject());
        // Pins the dot to the foot of the track, so Y runs from 0 at the bottom to 90 at the top,
        // the track's height.
        rt.anchorMin = rt.anchorMax = {0.5f, 0};
        rt.anchoredPosition = {0, 0};
        // Yoyo plays the ease back again, sparing the dot a jump from top to bottom at each loop.
        DoAnchorPosY(rt, 90, 1.2f).SetEase(e).SetLoops(-1, LoopType::Yoyo).SetUpdate(true);
        Label* name = CreateLabel(card->transform(), "Ease", std::string(EaseName(e)), 20, {cell, 30}, kInk);
        name->wrap = false;
        RectOf(name->gameObject()).Place({0, 0}, {cell, 30}, {x, 12});
    }
}

void BuildTopBar(Transform& root, Gallery& g) {
    Image* bar = CreatePanel(root, "Top Bar", {0, 110}, {0.13f, 0.2f, 0.36f, 0.92f}, 0);
    auto& rt = RectOf(bar->gameObject());
    // Anchors on both upper corners stretch the bar across the canvas, so a sizeDelta width of 0
    // means full width; the pivot at the top makes it hang down 110.
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    rt.sizeDelta = {0, 110};
    bar->topColor = Color{0.2f, 0.32f, 0.55f, 0.95f};
    g.title =
        CreateLabel(bar->transform(), "Gallery Title", "Rivetfall UI Gallery", 54, {800, 90}, {1, 1, 1, 1});
    g.title->align = TextAlign::MiddleLeft;
    RectOf(g.title->gameObject()).Place({0, 0.5f}, {800, 90}, {40, 0});
    Image* stats = CreatePanel(bar->transform(), "Stats", {520, 70}, {0, 0, 0, 0.3f}, 35);
    RectOf(stats->gameObject()).Place({1, 0.5f}, {520, 70}, {-30, 0});
    Label* l = CreateLabel(stats->transform(), "Stats Text",
                           "<sprite=\"heart\" index=0> 5     <sprite=\"coin2\" index=0> 12,500", 38,
                           {500, 70}, {1, 1, 1, 1});
    RectOf(l->gameObject()).Stretch();
    // Every generated sprite in a row.
    GameObject* icons = CreateUiObject(bar->transform(), "Icons", {0, 0});
    // The row is a child of the bar but belongs near the bottom of the screen. From the bar's
    // lower edge, 1080 - 110 reaches the canvas bottom and 190 goes back up, 10 above the Eases
    // card, whose top is at 20 + 160 = 180. This holds for a canvas 1080 high.
    RectOf(*icons).Place({0.5f, 0}, {1300, 56}, {0, -1080 + 110 + 190});
    auto* layout = icons->AddComponent<LayoutGroup>();
    layout->axis = LayoutGroup::Axis::Horizontal;
    layout->spacing = 6;
    for (const auto& name : SpriteAtlas::Default()->Names()) {
        if (name == "white" || name == "panel" || name == "glow" || name == "smoke" || name == "ring")
            continue;
        // rfind with position 0 tests for the prefix, so "icon_star" gets the dark tint and
        // "heart" stays white.
        Color c = name.rfind("icon_", 0) == 0 ? Color{0.2f, 0.28f, 0.45f, 1} : Color{1, 1, 1, 1};
        CreateImage(icons->transform(), name, name, {44, 44}, c);
    }
}

void BuildJoystick(Transform& root) {
    Image* base = CreateImage(root, "Joystick", "circle", {200, 200}, {1, 1, 1, 0.35f});
    RectOf(base->gameObject()).Place({0.5f, 0}, {200, 200}, {-130, 270});
    Image* thumb = CreateImage(base->transform(), "Thumb", "circle", {90, 90}, {1, 1, 1, 0.85f});
    // Off-centre to show the stick pushed right and up; these are plain images that no input
    // drives here.
    RectOf(thumb->gameObject()).anchoredPosition = {40, 25};
    Image* aim = CreateImage(root, "Aim Stick", "circle", {200, 200}, {1, 0.45f, 0.4f, 0.35f});
    RectOf(aim->gameObject()).Place({0.5f, 0}, {200, 200}, {150, 270});
    Image* aimThumb = CreateImage(aim->transform(), "Thumb", "icon_star", {80, 80}, {1, 1, 1, 0.9f});
    (void)aimThumb;
}

}  // namespace

Gallery BuildGallery(App& app) {
    Gallery g;
    BuildArena(app, g);
    g.canvas = CreateCanvas(app, "Gallery Canvas");
    Transform& root = g.canvas->transform();
    BuildTopBar(root, g);
    BuildControls(app, root);
    BuildTexts(app, root, g);
    BuildRanking(root);
    BuildEases(root);
    BuildJoystick(root);
    // The struct carries pointers to objects created in the App, so it is of use only while they
    // exist.
    return g;
}

}  // namespace engine
