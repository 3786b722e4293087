// Key and pointer state as a frame sees it.
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace engine {
namespace {

TEST(InputState, KeysHeldPressedAndReleasedPerFrame) {
    Input in;
    in.KeyDown(Key::W);
    in.KeyDown(Key::W);  // a repeat is not a second press
    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(Key::W));
    EXPECT_TRUE(in.GetKeyDown(Key::W));
    EXPECT_TRUE(in.anyKey());
    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(Key::W));
    EXPECT_FALSE(in.GetKeyDown(Key::W));
    in.KeyUp(Key::W);
    in.BeginFrame();
    EXPECT_FALSE(in.GetKey(Key::W));
    EXPECT_TRUE(in.GetKeyUp(Key::W));
    EXPECT_FALSE(in.anyKey());
    // Pressed and released within one frame: seen as pressed and released, not held.
    in.KeyDown(Key::Space);
    in.KeyUp(Key::Space);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::Space));
    EXPECT_TRUE(in.GetKeyUp(Key::Space));
    EXPECT_FALSE(in.GetKey(Key::Space));
}

TEST(InputState, PointersAreTrackedSeparately) {
    Input in;
    in.PointerDown(1, {10, 10});
    in.PointerDown(2, {500, 10});
    in.BeginFrame();
    ASSERT_EQ(in.pointers().size(), 2u);
    in.PointerMove(2, {520, 40});
    in.PointerUp(1, {12, 12});
    in.PointerMove(3, {0, 0});  // a finger that never went down
    in.PointerUp(4, {0, 0});    // a release without a press
    in.BeginFrame();
    EXPECT_TRUE(in.FindPointer(1)->releasedThisFrame);
    EXPECT_EQ(in.FindPointer(2)->position, glm::vec2(520, 40));
    EXPECT_EQ(in.FindPointer(2)->pressPosition, glm::vec2(500, 10));
    EXPECT_EQ(in.FindPointer(3), nullptr);
    EXPECT_EQ(in.pointerEvents().size(), 2u);
    in.BeginFrame();
    EXPECT_EQ(in.FindPointer(1), nullptr);
    // Focus lost: what was held is released, with an up event for the UI.
    in.KeyDown(Key::A);
    in.ReleaseAll();
    in.BeginFrame();
    EXPECT_FALSE(in.GetKey(Key::A));
    EXPECT_FALSE(in.FindPointer(2)->held);
    ASSERT_EQ(in.pointerEvents().size(), 1u);
    EXPECT_EQ(in.pointerEvents()[0].kind, PointerEvent::Kind::Up);
}

TEST(InputState, TypedTextAndScrollLastOneFrame) {
    Input in;
    in.TypeText("ab");
    in.TypeText("\xC3\xA9");
    in.Scroll({0, 2});
    in.BeginFrame();
    EXPECT_EQ(in.text(), "ab\xC3\xA9");
    EXPECT_EQ(in.scrollDelta(), glm::vec2(0, 2));
    in.BeginFrame();
    EXPECT_EQ(in.text(), "");
    EXPECT_EQ(in.scrollDelta(), glm::vec2(0, 0));
}

}  // namespace
}  // namespace engine
