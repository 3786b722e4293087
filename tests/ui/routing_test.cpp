// Pointer routing: the topmost element gets the press, each pointer keeps its own drag, a
// tap is told from a drag by the threshold, and clicks reach buttons.
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/rect_transform.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiTest;

// Records what reaches it, the way an on-screen stick would use it.
class Recorder final : public Behaviour<Recorder>, public PointerHandler {
  public:
    // Entries stand in order of arrival, and a run of drag events is stored as one entry, so a
    // test can compare whole logs without knowing how many drag events a move produced.
    std::vector<std::string> log;
    glm::vec2 lastDrag{0};
    int pointer = -1;
    // The mask names the same six events that the handlers below record, so the mask and the
    // overrides have to change together.
    unsigned pointerEvents() const override {
        return kPointerDown | kPointerUp | kPointerClick | kBeginDrag | kDrag | kEndDrag;
    }
    void OnPointerDown(const PointerEventData& e) override {
        log.push_back("down");
        pointer = e.pointerId;
    }
    void OnPointerUp(const PointerEventData&) override { log.push_back("up"); }
    void OnPointerClick(const PointerEventData&) override { log.push_back("click"); }
    void OnBeginDrag(const PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(const PointerEventData& e) override {
        // Only the first "drag" of a run is logged, while lastDrag still follows every event and
        // ends at the newest position.
        if (log.empty() || log.back() != "drag") log.push_back("drag");
        lastDrag = e.position;
    }
    void OnEndDrag(const PointerEventData&) override { log.push_back("end"); }
};

using Log = std::vector<std::string>;

class Routing : public UiTest {
  protected:
    // Makes a white panel around a centre in screen coordinates and returns the recorder attached
    // to it. Elements created later lie above earlier ones.
    Recorder* Element(const char* name, glm::vec2 centre, glm::vec2 size) {
        Image* img = CreatePanel(root(), name, size, {1, 1, 1, 1});
        // With the {0, 0} anchor, Place takes the lower-left corner, so half the size comes off
        // the centre: centre 500 and size 400 give 300, a span of 300..700.
        RectOf(img->gameObject()).Place({0, 0}, size, centre - size / 2.0f);
        return img->gameObject().AddComponent<Recorder>();
    }
};

TEST_F(Routing, PressGoesToTheTopmostElementThatTakesInput) {
    // Both elements share a centre: Below covers 300..700 and Above 400..600 on each axis, so a
    // press at 500 lies inside both and only their order decides.
    Recorder* below = Element("Below", {500, 500}, {400, 400});
    Recorder* above = Element("Above", {500, 500}, {200, 200});
    Frame();
    // Press and release are both queued before a single frame, which still has to deliver them as
    // separate events in order.
    input().PointerDown(0, {500, 500});
    input().PointerUp(0, {500, 500});
    Frame();
    EXPECT_EQ(above->log, (Log{"down", "up", "click"}));
    EXPECT_TRUE(below->log.empty());

    // An element that blocks no raycasts lets the press through to the one below.
    above->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Frame();
    input().PointerDown(0, {500, 500});
    Frame();
    EXPECT_EQ(below->log, (Log{"down"}));
    // Outside both: nobody.
    input().PointerUp(0, {500, 500});
    // The point is beyond Below's 300..700 span. The release queued before it finishes the press
    // from the previous step, so Below gains "up" and "click" and no second "down".
    input().PointerDown(0, {1500, 900});
    Frame();
    EXPECT_EQ(below->log, (Log{"down", "up", "click"}));
}

TEST_F(Routing, TwoPointersDragTwoElementsAtOnce) {
    // The sticks cover x 150..450 and 1450..1750, so they don't overlap and each press has exactly
    // one candidate.
    Recorder* move = Element("Move Stick", {300, 300}, {300, 300});
    Recorder* aim = Element("Aim Stick", {1600, 300}, {300, 300});
    Frame();
    input().PointerDown(1, {300, 300});
    input().PointerDown(2, {1600, 300});
    Frame();
    // Each finger moves far outside its stick: the stick keeps the pointer it was pressed by.
    input().PointerMove(1, {350, 900});
    // Both moves leave their stick: 900 is above the top edge at 450, and 1000 is left of the edge
    // at 1450.
    input().PointerMove(2, {1000, 100});
    Frame();
    EXPECT_EQ(move->pointer, 1);
    EXPECT_EQ(aim->pointer, 2);
    EXPECT_EQ(move->lastDrag, glm::vec2(350, 900));
    EXPECT_EQ(aim->lastDrag, glm::vec2(1000, 100));
    // Only pointer 2 is lifted, so the logs that follow show that ending one drag leaves the other
    // running.
    input().PointerUp(2, {1000, 100});
    Frame();
    // Releasing after a drag gives "up" and then "end", with no "click".
    EXPECT_EQ(aim->log, (Log{"down", "begin", "drag", "up", "end"}));
    EXPECT_EQ(move->log, (Log{"down", "begin", "drag"}));  // still held
    input().PointerUp(1, {350, 900});
    Frame();
    EXPECT_EQ(move->log, (Log{"down", "begin", "drag", "up", "end"}));
}

TEST_F(Routing, TapAndDragAreToldApartByTheThreshold) {
    Recorder* stick = Element("Stick", {500, 500}, {400, 400});
    Frame();
    struct Case {
        float move;
        Log expected;
    };
    // The distance is read from the UI system, so the cases stay on either side of the threshold
    // if its value changes: half of it is a tap, one and a half times it a drag.
    const float t = ui->dragThreshold;
    for (const Case& c :
         {Case{t * 0.5f, {"down", "up", "click"}}, Case{t * 1.5f, {"down", "begin", "drag", "up", "end"}}}) {
        // The same stick serves both cases, so the tap's entries must go before the drag is
        // recorded.
        stick->log.clear();
        input().PointerDown(0, {500, 500});
        // Press, move and release each get a frame of their own, so the move is seen while the
        // pointer is held.
        Frame();
        input().PointerMove(0, {500 + c.move, 500});
        Frame();
        input().PointerUp(0, {500 + c.move, 500});
        Frame();
        EXPECT_EQ(stick->log, c.expected) << "moved " << c.move;
    }
}

TEST_F(Routing, ButtonClicksOnlyWhenReleasedOverIt) {
    Button* button = CreateButton(root(), "Play", "PLAY", {300, 100});
    // The button covers x 100..400 and y 100..200, so {250, 150} is its middle and {900, 900} is
    // well outside.
    RectOf(button->gameObject()).Place({0, 0}, {300, 100}, {100, 100});
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Frame();
    input().PointerDown(0, {250, 150});
    input().PointerUp(0, {250, 150});
    Frame();
    EXPECT_EQ(clicks, 1);
    input().PointerDown(0, {250, 150});
    input().PointerUp(0, {900, 900});  // slid off before release
    Frame();
    EXPECT_EQ(clicks, 1);
    // From here the count has to stay at 1: a full tap on the button is repeated, first while it
    // is not interactable and then while its object is inactive.
    button->interactable = false;
    input().PointerDown(0, {250, 150});
    input().PointerUp(0, {250, 150});
    Frame();
    EXPECT_EQ(clicks, 1);
    // An inactive button takes nothing.
    button->interactable = true;
    button->gameObject().SetActive(false);
    Frame();
    input().PointerDown(0, {250, 150});
    input().PointerUp(0, {250, 150});
    Frame();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
