/*
 * Builds the daily spin dialog in code and connects it to a FortuneWheel. Create lays out the rim,
 * lights, disc, buttons and sounds, hands them to the wheel's public fields and leaves the panel
 * inactive. The wedge, pointer and rim are painted into the default atlas on first use and found
 * there by name afterwards. Open and Close switch the wheel on and off together with the ad banner
 * and the add-heart button, and taps are passed to the wheel only while no spin is running.
 */
#include "wheel/spin_panel.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_factory.h"
#include "hud/stats_ui.h"
#include "menus/ui_style.h"
#include "services/ads_manager.h"
#include "util/audio_manager.h"
#include "wheel/fortune_wheel.h"

namespace game {
using namespace engine;

namespace {

// The rim, lights, slices, icons and amounts are all sized or placed from this radius.
constexpr float kRadius = 300;
constexpr float kPi = 3.14159265f;

// The segments: kind, weight, amount range and factor (the weights add up to 100).
struct SegmentSetup {
    RewardType type;
    int percent;
    glm::ivec2 range;
    int factor;
    Color color;
};
// The index is both the segment number and the clockwise place on the disc, and FortuneWheel
// counts on eight slices of 45 degrees. A kind may appear twice: hearts have 6 + 10 = 16 of 100.
// RandomItem works with the actual sum, so other totals work too.
const SegmentSetup kSegments[8] = {
    {RewardType::HEART, 6, {1, 2}, 1, {0.95f, 0.36f, 0.42f, 1}},
    {RewardType::GREEN_AMMO, 18, {1, 3}, 1, {0.28f, 0.7f, 0.42f, 1}},
    {RewardType::SHIELD, 14, {1, 2}, 1, {0.27f, 0.52f, 0.92f, 1}},
    {RewardType::RED_AMMO, 16, {1, 3}, 1, {0.96f, 0.6f, 0.2f, 1}},
    {RewardType::HEART, 10, {1, 1}, 1, {0.95f, 0.36f, 0.42f, 1}},
    {RewardType::GREEN_AMMO, 14, {1, 2}, 1, {0.28f, 0.7f, 0.42f, 1}},
    {RewardType::SHIELD, 10, {1, 1}, 1, {0.27f, 0.52f, 0.92f, 1}},
    {RewardType::RED_AMMO, 12, {1, 2}, 1, {0.96f, 0.6f, 0.2f, 1}},
};

const char* IconOf(RewardType type) {
    switch (type) {
        case RewardType::GREEN_AMMO:
            return "ammo_green";
        case RewardType::RED_AMMO:
            return "ammo_red";
        case RewardType::SHIELD:
            return "shield";
        default:
            return "heart";
    }
}

// A 45-degree slice of the disc, its tip at the bottom centre, lighter towards the rim.
const Sprite* WedgeSprite() {
    auto atlas = SpriteAtlas::Default();
    if (const Sprite* s = atlas->Find("wheel_wedge")) return s;
    const float half = 22.5f * kPi / 180;
    // The chord of a 45-degree slice at radius 200 is about 153.1, so w is 154 + 2 = 156; the
    // spare pixels leave room for the soft edges.
    const int h = 200, w = static_cast<int>(std::ceil(2 * h * std::sin(half))) + 2;
    return atlas->Add("wheel_wedge", w, h, [=](float x, float y) {
        const float dx = x - w / 2.0f, dy = h - y;  // from the tip, y up
        const float r = std::sqrt(dx * dx + dy * dy);
        // The angle from the middle line; the absolute value lets one test cover both sides of the
        // slice.
        const float a = std::atan2(std::abs(dx), dy);
        // Angle left times radius is the arc length to the straight side, and h - r the distance
        // to the rim; the nearer border counts.
        const float edge = std::min((half - a) * r, h - r);  // pixels inside the slice
        // Opacity goes from 0 to 1 across one pixel, with 0.5 exactly on the border, which smooths
        // the outline.
        const float cover = std::clamp(edge + 0.5f, 0.0f, 1.0f);
        // Grey from 0.78 at the tip to 1 at the rim, so that one sprite can take each segment's
        // colour as a tint.
        const float shade = 0.78f + 0.22f * (r / h);
        return glm::vec4(shade, shade, shade, cover);
    });
}

// The pointer above the disc: a triangle pointing down.
const Sprite* PointerSprite() {
    auto atlas = SpriteAtlas::Default();
    if (const Sprite* s = atlas->Find("wheel_pointer")) return s;
    const int w = 64, h = 80;
    return atlas->Add("wheel_pointer", w, h, [=](float x, float y) {
        // Row 0 is the wide end: half is 32 there, 16 at y = 40 and 0 at y = 80.
        const float half = (h - y) / h * (w / 2.0f);  // half width at this row, 0 at the tip
        const float edge = std::min(half - std::abs(x - w / 2.0f), y);
        return glm::vec4(1, 1, 1, std::clamp(edge + 0.5f, 0.0f, 1.0f));
    });
}

// The disc's rim, painted at a size that stays smooth at the wheel's size on screen.
const Sprite* RimSprite() {
    auto atlas = SpriteAtlas::Default();
    if (const Sprite* s = atlas->Find("wheel_rim")) return s;
    const int size = 320;
    return atlas->Add("wheel_rim", size, size, [=](float x, float y) {
        const float r = std::hypot(x - size / 2.0f, y - size / 2.0f);
        // The circle ends at radius 159, a pixel inside the 320-pixel square, so its soft edge
        // isn't cut off at the sides.
        return glm::vec4(1, 1, 1, std::clamp(size / 2.0f - 1 - r + 0.5f, 0.0f, 1.0f));
    });
}

// Positive degrees turn counter-clockwise, so the clockwise positions on the disc are passed in
// negated, while the wheel's own positive turn carries later segments up to the pointer.
void Turn(Transform& t, float degrees) {
    t.localRotation = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

// Makes an animator that rests at alpha 0, rises to `peak` in 0.25 s on `show`, and on `hide`
// falls back to 0 in 0.3 s and returns to Idle. The falling curve starts at `peak` so that it
// continues from where the rising one ends.
Animator* FadeEffect(GameObject& go, const char* show, const char* hide, float peak) {
    auto* anim = go.AddComponent<Animator>();
    AnimatorState idle, in, out;
    idle.tracks.push_back({AnimatorTrack::Property::Alpha, Curve::Linear(0, 0, 1, 0)});
    in.length = 0.25f;
    in.tracks.push_back({AnimatorTrack::Property::Alpha, Curve::Linear(0, 0, 0.25f, peak)});
    out.length = 0.3f;
    out.next = "Idle";
    out.tracks.push_back({AnimatorTrack::Property::Alpha, Curve::Linear(0, peak, 0.3f, 0)});
    anim->AddState("Idle", idle);
    anim->AddState(show, in);
    anim->AddState(hide, out);
    anim->defaultState = "Idle";
    return anim;
}

}  // namespace

// Builds the whole tree under `parent` and returns the panel hidden. It must set fortuneWheel,
// because Open, Close and the tap handlers use it without a test.
SpinPanel* SpinPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "SpinPanel", false);
    auto* panel = root->AddComponent<SpinPanel>();
    panel->SetPanelName("spin");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {1140, 860});
    RectOf(frame->gameObject()).anchoredPosition = {0, -40};
    Transform& f = frame->transform();
    style::Text(f, "Title", "DAILY SPIN", 60, {700, 90}, {0, 360});
    Button* close = style::Action(f, "spin.close", "X", {90, 90}, {510, 360}, style::kRed);
    close->onClick.Add([panel] {
        AudioManager::PlayClick();
        panel->Close();
    });

    GameObject* wheelObject = CreateUiObject(f, "FortuneWheel", {2 * kRadius, 2 * kRadius});
    RectOf(*wheelObject).Place({0.5f, 0.5f}, {2 * kRadius, 2 * kRadius}, {-190, -20});
    auto* wheel = wheelObject->AddComponent<FortuneWheel>();
    panel->fortuneWheel = wheel;
    NameElement(*wheelObject, "spin.wheel");

    // Lanterns: a ring of lights around the rim that breathe while idle and blink on a win.
    Image* rim = CreateImage(wheelObject->transform(), "Rim", "", {2 * kRadius + 70, 2 * kRadius + 70},
                             {0.2f, 0.16f, 0.32f, 1});
    rim->sprite = RimSprite();
    RectOf(rim->gameObject()).Place({0.5f, 0.5f}, {2 * kRadius + 70, 2 * kRadius + 70});
    GameObject* lights = CreateUiObject(wheelObject->transform(), "Lanterns", {2 * kRadius, 2 * kRadius});
    RectOf(*lights).Stretch();
    // The group lets the one alpha track below fade all sixteen lights together.
    lights->AddComponent<CanvasGroup>();
    for (int i = 0; i < 16; ++i) {
        // The lights sit 22.5 degrees apart, clockwise from the top, since the sine goes to x and
        // the cosine to y. Light 4 is at 90 degrees, position (318, 0), between the disc's edge at
        // 300 and the rim's at 335.
        const float a = i * 2 * kPi / 16;
        Image* dot = CreateImage(lights->transform(), "Light", "circle", {22, 22}, {1, 0.9f, 0.45f, 1});
        RectOf(dot->gameObject())
            .Place({0.5f, 0.5f}, {22, 22}, {(kRadius + 18) * std::sin(a), (kRadius + 18) * std::cos(a)});
    }
    auto* lanterns = lights->AddComponent<Animator>();
    AnimatorState idle, win;
    idle.length = 2;
    idle.loop = true;
    idle.tracks.push_back({AnimatorTrack::Property::Alpha, Curve::Smooth({{0, 0.55f}, {1, 1}, {2, 0.55f}})});
    win.length = 0.3f;
    win.loop = true;
    win.tracks.push_back({AnimatorTrack::Property::Alpha, Curve::Smooth({{0, 1}, {0.15f, 0.2f}, {0.3f, 1}})});
    // FortuneWheel plays these states by name, "Idle" when it appears or starts a spin and "Win"
    // after the stop, so a renamed state must change there too.
    lanterns->AddState("Idle", idle);
    lanterns->AddState("Win", win);
    lanterns->defaultState = "Idle";
    wheel->lanterns = lanterns;

    // The disc: eight slices, each with its reward icon and amount, segment i clockwise from the
    // pointer at 45 i to 45 i + 45 degrees.
    GameObject* disc = CreateUiObject(wheelObject->transform(), "Disc", {2 * kRadius, 2 * kRadius});
    RectOf(*disc).Place({0.5f, 0.5f}, {2 * kRadius, 2 * kRadius});
    // The wheel turns this transform alone; the rim, lights, hub and pointer are its siblings and
    // stay still.
    wheel->rotationRoot = &disc->transform();
    const Sprite* wedge = WedgeSprite();
    // The chord at radius 300 is about 229.6. The extra 3 allow for the sprite's two spare pixels,
    // drawn here at 300 / 200 = 1.5 times their size, which keeps the slice close to 45 degrees.
    const float wedgeWidth = 2 * kRadius * std::sin(22.5f * kPi / 180) + 3;
    auto atlas = SpriteAtlas::Default();
    for (int i = 0; i < 8; ++i) {
        const SegmentSetup& s = kSegments[i];
        // The half slice puts segment 0's first border, not its middle, under the pointer at rest.
        // SegmentAt and the target in SpinWheel rely on this.
        const float centre = 45.0f * i + 22.5f;  // clockwise from the top
        const float rad = centre * kPi / 180;
        const glm::vec2 dir{std::sin(rad), std::cos(rad)};
        GameObject* slice =
            CreateUiObject(disc->transform(), "Segment" + std::to_string(i), {wedgeWidth, kRadius});
        RectTransform& sr = RectOf(*slice);
        sr.anchorMin = sr.anchorMax = {0.5f, 0.5f};
        // The pivot is the wedge's tip and the anchors are the disc's centre, so the turn below
        // swings the slice around that centre.
        sr.pivot = {0.5f, 0};
        sr.sizeDelta = {wedgeWidth, kRadius};
        Turn(slice->transform(), -centre);
        auto* sliceImage = slice->AddComponent<Image>();
        sliceImage->sprite = wedge;
        // Even slices are darkened to 85 percent, so neighbours alternate between a darker and a
        // lighter tone.
        sliceImage->color =
            i % 2 ? s.color : Color{s.color.r * 0.85f, s.color.g * 0.85f, s.color.b * 0.85f, 1};
        sliceImage->raycastTarget = false;
        NameElement(*slice, "spin.segment." + std::to_string(i));

        WheelItem item;
        item.index = i;
        item.rewardType = s.type;
        item.percent = s.percent;
        item.randomAmount = s.range;
        item.factor = s.factor;
        Image* glow =
            CreateImage(disc->transform(), "Glow" + std::to_string(i), "glow", {170, 170}, {1, 1, 0.8f, 0});
        RectOf(glow->gameObject()).Place({0.5f, 0.5f}, {170, 170}, dir * (kRadius * 0.66f));
        glow->raycastTarget = false;
        // The names must be the two triggers that FortuneWheel::Appear sets; the glow's colour
        // starts at alpha 0, so it is invisible until then.
        item.appearFX = FadeEffect(glow->gameObject(), "Appear", "Hide", 0.9f);
        Image* burst = CreateImage(disc->transform(), "Gift" + std::to_string(i), "glow", {260, 260},
                                   {1, 0.95f, 0.5f, 0});
        RectOf(burst->gameObject()).Place({0.5f, 0.5f}, {260, 260}, dir * (kRadius * 0.66f));
        burst->raycastTarget = false;
        // The winner's burst grows from 0.4 to 1.6 while it flashes up within 0.15 s and fades by
        // 0.8 s, then goes back to Idle. SpinWheel plays the state "Play" on the first entry of
        // GiftEffects.
        auto* gift = burst->gameObject().AddComponent<Animator>();
        AnimatorState rest, play;
        play.length = 0.8f;
        play.next = "Idle";
        play.tracks.push_back(
            {AnimatorTrack::Property::Alpha, Curve::Smooth({{0, 0}, {0.15f, 1}, {0.8f, 0}})});
        play.tracks.push_back({AnimatorTrack::Property::Scale, Curve::Smooth({{0, 0.4f}, {0.8f, 1.6f}})});
        rest.tracks.push_back({AnimatorTrack::Property::Alpha, Curve::Linear(0, 0, 1, 0)});
        gift->AddState("Idle", rest);
        gift->AddState("Play", play);
        gift->defaultState = "Idle";
        item.GiftEffects.push_back(gift);
        item.image = CreateImage(disc->transform(), "Icon" + std::to_string(i), IconOf(s.type), {96, 96});
        RectOf(item.image->gameObject()).Place({0.5f, 0.5f}, {96, 96}, dir * (kRadius * 0.7f));
        // Turned with its slice, the icon stands upright when the disc brings the middle of its
        // segment under the pointer. The amount below gets the same turn, nearer the centre at 126
        // units against the icon's 210.
        Turn(item.image->transform(), -centre);
        item.image->raycastTarget = false;
        item.image->sprite = atlas->Find(IconOf(s.type));
        item.text =
            CreateLabel(disc->transform(), "Amount" + std::to_string(i), "", 40, {150, 56}, {1, 1, 1, 1});
        RectOf(item.text->gameObject()).Place({0.5f, 0.5f}, {150, 56}, dir * (kRadius * 0.42f));
        Turn(item.text->transform(), -centre);
        NameElement(item.text->gameObject(), "spin.amount." + std::to_string(i));
        // The order matters: SpinWheel uses one index both for the item it pays and for the
        // 45-degree slice it stops on.
        wheel->items.push_back(item);
    }
    Image* hub = CreateImage(wheelObject->transform(), "Hub", "circle", {96, 96}, {0.2f, 0.16f, 0.32f, 1});
    RectOf(hub->gameObject()).Place({0.5f, 0.5f}, {96, 96});
    Image* hubCap = CreateImage(hub->transform(), "Cap", "circle", {56, 56}, {1, 0.85f, 0.35f, 1});
    RectOf(hubCap->gameObject()).Place({0.5f, 0.5f}, {56, 56});
    Image* pointer = CreateImage(wheelObject->transform(), "Pointer", "", {56, 70}, {1, 0.85f, 0.3f, 1});
    pointer->sprite = PointerSprite();
    RectOf(pointer->gameObject()).Place({0.5f, 1}, {56, 70}, {0, 30});
    // The disc slows down towards its stop.
    wheel->spinCurve = Curve::Smooth({{0, 0}, {0.55f, 0.82f}, {1, 1}});

    // Sounds: a tick per few degrees and a win.
    wheel->rotationSource = wheelObject->AddComponent<AudioSource>();
    wheel->rotationSource->clip = AudioSystem::StockClip("wheel_tick");
    // A second source, because SpinWheel stops the ticking source just after it starts the win
    // sound.
    wheel->winningSource = wheelObject->AddComponent<AudioSource>();
    wheel->winningSource->clip = AudioSystem::StockClip("win");

    style::Text(f, "FreeTitle", "Daily free spin", 34, {360, 50}, {330, 160}, style::kGrey);
    wheel->spinBtn = style::Action(f, "spin.free", FortuneWheel::TEXT_FREE_SPIN, {340, 110}, {330, 90});
    // RefreshUI writes either the free-spin text or the countdown into this label, so it is looked
    // up once here.
    wheel->textButton = wheel->spinBtn->gameObject().GetComponentInChildren<Label>();
    wheel->spinBtn->onClick.Add([panel] { panel->OnSpinTap(); });
    style::Text(f, "VideoTitle", "Watch a video", 34, {360, 50}, {330, -60}, style::kGrey);
    wheel->watchAdstn =
        style::Action(f, "spin.video", FortuneWheel::TEXT_FREE_SPIN, {340, 110}, {330, -130}, style::kBlue);
    wheel->textWatchAdsButton = wheel->watchAdstn->gameObject().GetComponentInChildren<Label>();
    wheel->watchAdstn->onClick.Add([panel] { panel->OnWatchAdsTap(); });
    style::Text(f, "Note", "A new free spin every 24 hours", 28, {420, 50}, {330, -260}, style::kGrey);
    root->SetActive(false);
    return panel;
}

void SpinPanel::Open() {
    BasePanel::Open();
    if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
    // Follows BasePanel::Open, since Create leaves the root inactive and this call starts the
    // wheel's appear routine.
    fortuneWheel->ActiveSpine(true);
    if (StatsUI* bar = StatsUI::Instance()) bar->ActiveAddHeartBtn(false);
}

void SpinPanel::Close() {
    // Refused during a spin: ActiveSpine(false) stops all routines, so a spin cut short before
    // Grant would cost its counter and pay nothing, and IsSpining would stay true.
    if (fortuneWheel->IsSpining) return;
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowBanner();
    BasePanel::Close();
    fortuneWheel->ActiveSpine(false);
    if (StatsUI* bar = StatsUI::Instance()) bar->ActiveAddHeartBtn(true);
}

void SpinPanel::OnSpinTap() {
    AudioManager::PlayClick();
    // The flag is needed besides the button's state, because RefreshUI runs during a spin and can
    // switch a button on again when its counter is above 0.
    if (fortuneWheel->IsSpining) return;
    fortuneWheel->Spin();
}

void SpinPanel::OnWatchAdsTap() {
    AudioManager::PlayClick();
    if (fortuneWheel->IsSpining) return;
    // The wheel starts to turn only after the video succeeds; until then this tap changes no
    // counter.
    fortuneWheel->WatchAdsToSpin();
}

}  // namespace game
