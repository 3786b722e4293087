// Slider, toggle, text field and drop-down values; animator triggers.
#include "engine/ui/animator.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/ui/toggle.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiTest;

class Widgets : public UiTest {};

TEST_F(Widgets, SliderClampsRoundsAndFollowsThePointer) {
    Slider* s = CreateSlider(root(), "Volume", {400, 40}, {0, 0.5f, 1, 1});
    // The slider covers x 100..500, which the pointer positions further down rely on.
    RectOf(s->gameObject()).Place({0, 0}, {400, 40}, {100, 100});
    std::vector<float> seen;
    s->onValueChanged.Add([&](float v) { seen.push_back(v); });
    // The range is still 0..1 here, so 2 is clamped to 1 and the event reports the clamped value.
    s->SetValue(2);
    EXPECT_FLOAT_EQ(s->value(), 1);
    s->SetValue(1);  // unchanged: no event
    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    // Whole numbers turn 3.6 into 4 within the new 0..10 range.
    s->SetValue(3.6f);
    EXPECT_FLOAT_EQ(s->value(), 4);
    // Only the two real changes were reported. Setting the value to 1 again and assigning the
    // range fields added nothing.
    EXPECT_EQ(seen, (std::vector<float>{1, 4}));
    // The fill's right anchor is the value's share of the range: 4 of 10 gives 0.4.
    EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 0.4f);

    // A press at three quarters of its width sets 7.5, rounded to 8.
    Frame();
    input().PointerDown(0, {100 + 300, 120});
    Frame();
    EXPECT_FLOAT_EQ(s->value(), 8);
    // The slider keeps following the pointer outside its rectangle: x 50 lies left of its start at
    // 100, so the value is clamped to the minimum.
    input().PointerMove(0, {50, 120});  // dragged past the left end
    Frame();
    EXPECT_FLOAT_EQ(s->value(), 0);
    input().PointerUp(0, {50, 120});
    Frame();
}

TEST_F(Widgets, TogglesFlipAndGroupsStayExclusive) {
    Toggle* a = CreateToggle(root(), "A", "A", {300, 60});
    Toggle* b = CreateToggle(root(), "B", "B", {300, 60});
    // A covers y 100..160 and B y 300..360, so the tap at {200, 130} can reach only A.
    RectOf(a->gameObject()).Place({0, 0}, {300, 60}, {100, 100});
    RectOf(b->gameObject()).Place({0, 0}, {300, 60}, {100, 300});
    std::vector<bool> changes;
    // Only A's changes are recorded, including those caused by its group later on.
    a->onValueChanged.Add([&](bool on) { changes.push_back(on); });
    Frame();
    input().PointerDown(0, {200, 130});
    input().PointerUp(0, {200, 130});
    Frame();
    EXPECT_TRUE(a->isOn());
    EXPECT_TRUE(a->checkmark->activeSelf());
    EXPECT_EQ(changes, (std::vector<bool>{true}));

    // A is already on when it joins the group and B is off, so the group starts with one toggle
    // on.
    auto* group = app->CreateObject("Group")->AddComponent<ToggleGroup>();
    a->group = b->group = group;
    // Turning B on switches A off through the group, and A reports that change like any other,
    // which adds the false to the list.
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    b->SetIsOn(false);  // the last one on stays on
    EXPECT_TRUE(b->isOn());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(Widgets, PasswordFieldTakesTypedTextWhileFocused) {
    // The last argument makes it a password field: text() keeps what was typed while displayText()
    // shows a star for each character.
    TextField* f = CreateTextField(root(), "Password", "Password", {400, 60}, true);
    RectOf(f->gameObject()).Place({0, 0}, {400, 60}, {100, 100});
    // The limit counts characters, not bytes. The accented letter takes two bytes in UTF-8, so the
    // six accepted characters are seven bytes long and the two exclamation marks are dropped.
    f->characterLimit = 6;
    std::string ended;
    f->onEndEdit.Add([&](const std::string& t) { ended = t; });
    // Text typed without focus is lost, not held back: it doesn't appear after the field gains
    // focus either.
    input().TypeText("ignored");  // not focused yet
    Frame();
    EXPECT_EQ(f->text(), "");
    input().PointerDown(0, {200, 130});
    input().PointerUp(0, {200, 130});
    Frame();
    EXPECT_TRUE(f->isFocused());
    input().TypeText("s3cr\xC3\xA9t!!");
    Frame();
    EXPECT_EQ(f->text(), "s3cr\xC3\xA9t");  // six characters, the accent is one
    EXPECT_EQ(f->displayText(), "******");
    // Removes the last character, the "t", and leaves the two-byte accent before it whole.
    input().KeyDown(Key::Backspace);
    Frame();
    input().KeyUp(Key::Backspace);
    // Return ends the edit: the field loses focus and onEndEdit receives the final text.
    input().KeyDown(Key::Return);
    Frame();
    EXPECT_EQ(f->text(), "s3cr\xC3\xA9");
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ended, "s3cr\xC3\xA9");
}

TEST_F(Widgets, DropdownPicksAnOptionFromItsList) {
    Dropdown* d = CreateDropdown(root(), "Region", {"eu", "asia", "us"}, {300, 60});
    // The box covers x 100..400 and y 800..860, so the tap at {250, 830} hits its middle.
    RectOf(d->gameObject()).Place({0, 0}, {300, 60}, {100, 800});
    int picked = -1;
    d->onValueChanged.Add([&](int v) { picked = v; });
    Frame();
    input().PointerDown(0, {250, 830});
    input().PointerUp(0, {250, 830});
    Frame(2);
    ASSERT_TRUE(d->isExpanded());
    // The list hangs below the box: the third row is two and a half rows down.
    float y = 800 - 6 - 6 - 60 * 2.5f;
    // The height works out as 800 - 12 - 150 = 638, which is inside the third row.
    input().PointerDown(0, {250, y});
    input().PointerUp(0, {250, y});
    Frame(2);
    // The event carries the option's index counted from zero, so "us" is 2.
    EXPECT_EQ(picked, 2);
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(d->captionLabel->text(), "us");
}

// An open list lies over what follows it (a text field below the box, a later canvas): it is drawn
// after them and takes the taps where it covers them.
TEST_F(Widgets, AnOpenListDrawsAndTakesTapsAboveWhatFollowsIt) {
    GameObject* form = CreateUiObject(root(), "Form", {600, 400});
    RectOf(*form).Place({0, 0}, {600, 400}, {300, 500});  // x 300..900, y 500..900
    // The drop-down is created before the text field, so by plain sibling order the field would
    // lie over the open list.
    Dropdown* d = CreateDropdown(form->transform(), "Region", {"eu", "asia", "us"}, {300, 60});
    RectOf(d->gameObject()).Place({0, 1}, {300, 60}, {150, -30});  // x 450..750, y 810..870
    TextField* below = CreateTextField(form->transform(), "Email", "E-mail", {300, 60});
    RectOf(below->gameObject()).Place({0, 1}, {300, 60}, {150, -110});  // y 730..790
    GameObject* later = CreateCanvas(*app, "Later");
    // A second canvas with its own sorting order tests the list against another canvas as well as
    // against its siblings.
    later->GetComponent<Canvas>()->sortingOrder = 10;
    Image* cover = CreatePanel(later->transform(), "Cover", {1920, 100}, {0, 0, 0, 1});
    RectOf(cover->gameObject()).Place({0, 0}, {1920, 100}, {0, 600});  // y 600..700
    Frame();
    input().PointerDown(0, {600, 840});
    input().PointerUp(0, {600, 840});
    Frame(2);
    ASSERT_TRUE(d->isExpanded());
    // Rows of 64 from 6 below the box, inside 6 of padding: 798..734, 734..670, 670..606.
    Transform& rows = d->list()->transform();
    // Each probe lies in two elements at once. Height 760 is in the first row (798..734) and in
    // the field (790..730), and 640 is in the third row (670..606) and in the cover (700..600).
    EXPECT_EQ(ui->Raycast({600, 760}), &rows.GetChild(0)->gameObject()) << "over the text field";
    EXPECT_EQ(ui->Raycast({600, 640}), &rows.GetChild(2)->gameObject()) << "over the later canvas";
    const auto& v = ui->drawList().vertices();
    // Stops the test when there are fewer than four vertices, because the unsigned subtraction
    // below would wrap around.
    ASSERT_GE(v.size(), 4u);
    // The last four vertices form the quad drawn on top. The cover runs from x 0 to 1920, so its
    // corners would fall outside the list's 450..750.
    for (size_t i = v.size() - 4; i < v.size(); ++i) {
        EXPECT_GE(v[i].position.x, 450);
        EXPECT_LE(v[i].position.x, 750) << "the last quad drawn is the list's, not the cover";
    }
    // The tap goes to a point shared by the first row and the field, so it has to pick the row,
    // close the list and leave the field without focus.
    input().PointerDown(0, {600, 760});
    input().PointerUp(0, {600, 760});
    Frame(2);
    EXPECT_EQ(d->value(), 0);
    EXPECT_FALSE(d->isExpanded());
    EXPECT_FALSE(below->isFocused()) << "the field under the list took no tap";
    EXPECT_EQ(ui->Raycast({600, 760}), &below->gameObject()) << "closed, the field is reachable again";
}

TEST_F(Widgets, AnimatorTriggersSwitchStatesByName) {
    // Idle loops at a constant scale of 1. Win grows the scale from 1 to 2 over half a second and
    // then moves on to Idle through its next field.
    GameObject* go = CreateUiObject(root(), "Lanterns");
    auto* anim = go->AddComponent<Animator>();
    AnimatorState idle;
    idle.loop = true;
    idle.tracks.push_back({AnimatorTrack::Property::Scale, Curve::Linear(0, 1, 1, 1)});
    AnimatorState win;
    win.length = 0.5f;
    win.next = "Idle";
    win.tracks.push_back({AnimatorTrack::Property::Scale, Curve::Linear(0, 1, 0.5f, 2)});
    anim->AddState("Idle", idle);
    anim->AddState("Win", win);
    anim->defaultState = "Idle";
    Frame();
    EXPECT_EQ(anim->currentState(), "Idle");
    // The trigger has the same name as a state, and that alone selects it: one frame enters Win
    // and uses the trigger up.
    anim->SetTrigger("Win");
    Frame();
    EXPECT_EQ(anim->currentState(), "Win");
    EXPECT_FALSE(anim->IsTriggerSet("Win"));
    Frame(15);  // a quarter second into the half-second state
    // Halfway through, the scale is halfway from 1 to 2. It grows by about 0.033 a frame, so the
    // tolerance of 0.05 allows for being one frame off.
    EXPECT_NEAR(go->transform().localScale.x, 1.5f, 0.05f);
    // At least 35 frames have now passed in total, about 0.58 seconds, which is beyond the 0.5
    // second length of Win.
    Frame(20);
    EXPECT_EQ(anim->currentState(), "Idle");
    // A trigger naming no state waits, as an animator's would.
    anim->SetTrigger("Appear");
    Frame();
    EXPECT_TRUE(anim->IsTriggerSet("Appear"));
    EXPECT_EQ(anim->currentState(), "Idle");
}

}  // namespace
}  // namespace engine
