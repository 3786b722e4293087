// Tween timing, eases, kill by target and handle, destroyed targets, sequences.
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/clock.h"
#include "engine/tween/curve.h"
#include "engine/tween/ease.h"
#include "engine/tween/timing.h"
#include "engine/tween/tweens.h"

namespace engine {
namespace {

// Runs over each entry of kAllEases, with SCOPED_TRACE naming the ease in a failure. The checks
// after the loop pin down single shapes: InQuart at 0.5 is 0.5^4 = 0.0625, and OutQuart is ahead
// of OutCubic there, 0.9375 against 0.875.
TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(std::string(EaseName(e)));
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-5);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-5);
        EXPECT_NEAR(Evaluate(e, -3), 0, 1e-5);  // clamped outside 0..1
        EXPECT_NEAR(Evaluate(e, 7), 1, 1e-5);
    }
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots, then settles
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(Evaluate(Ease::OutQuart, 0.5f), Evaluate(Ease::OutCubic, 0.5f));
    EXPECT_NEAR(Evaluate(Ease::InQuart, 0.5f), 0.0625f, 1e-6);
}

// With delay 1, duration 2 and 3 loops the tween spans 1 + 2 x 3 = 7 seconds, and At() takes time
// that includes the delay.
TEST(TweenTimingMath, DelayLoopsAndYoyo) {
    TweenTiming t;
    t.duration = 2;
    t.delay = 1;
    t.loops = 3;
    t.loopType = LoopType::Yoyo;
    t.ease = Ease::Linear;
    EXPECT_FALSE(t.At(0.5f).started);
    EXPECT_NEAR(t.At(2).progress, 0.5f, 1e-6);
    // 4 - 1 = 3 seconds of play is one full loop plus half of the next. Halfway reads 0.5 in
    // either direction, so the loop index is checked as well.
    EXPECT_NEAR(t.At(4).progress, 0.5f, 1e-6);  // second loop runs backwards
    EXPECT_EQ(t.At(4).loop, 1);
    EXPECT_FALSE(t.At(6.9f).finished);
    auto end = t.At(7.5f);
    EXPECT_TRUE(end.finished);
    EXPECT_NEAR(end.progress, 1, 1e-6);  // three loops end forwards
    EXPECT_FLOAT_EQ(t.TotalDuration(), 7);

    t.loopType = LoopType::Incremental;
    t.delay = 0;
    // Incremental loops add up instead of restarting: 3 seconds at 2 per loop gives 1.5.
    EXPECT_NEAR(t.At(3).progress, 1.5f, 1e-6);
    // Loops of -1 repeat without end, and a negative total duration reports that.
    t.loops = -1;
    EXPECT_FALSE(t.At(1000).finished);
    EXPECT_LT(t.TotalDuration(), 0);
}

TEST(CurveMath, LinearAndHeldEnds) {
    Curve c = Curve::Linear(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.02f), 1);  // held past the last key
    Curve s = Curve::Smooth({{0, 0}, {0.5f, 2}, {1, 0}});
    EXPECT_FLOAT_EQ(s.Evaluate(0.5f), 2);
    EXPECT_GT(s.Evaluate(0.25f), 0.5f);
}

class Tweening : public ::testing::Test {
  protected:
    Tweening() {
        AppOptions o;
        o.clock = clock;
        app = std::make_unique<App>(o);
        scope = std::make_unique<AppScope>(*app);
        tweens = &Tweens::Of(*app);
        object = app->CreateObject("Target");
    }
    void Frames(int n) { app->StepFrames(n, 0.1); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<App> app;
    // Declared after app so that it is destroyed first: the scope must close while the App still
    // exists.
    std::unique_ptr<AppScope> scope;
    Tweens* tweens = nullptr;
    GameObject* object = nullptr;
};

TEST_F(Tweening, RealTimeTweensRunWhileTheGameIsPaused) {
    app->time().timeScale = 0;
    DoScale(object->transform(), 2.0f, 0.5f).SetEase(Ease::Linear);
    GameObject* other = app->CreateObject("Scaled time");
    DoScale(other->transform(), 2.0f, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
    Frames(1);  // the frame that created them shows the start
    Frames(3);
    EXPECT_FLOAT_EQ(object->transform().localScale.x, 1.0f);  // scaled time stands still
    // The first frame shows the start, then 3 x 0.1 of 0.5 seconds is 0.6 of the way from 1 to 2.
    EXPECT_NEAR(other->transform().localScale.x, 1.6f, 1e-4);
    bool done = false;
    tweens->DelayedCall(0.25f, [&] { done = true; }).SetUpdate(true);
    // One starting frame plus 0.3 seconds passes the 0.25 delay, and also takes the scale tween
    // beyond its 0.5 seconds.
    Frames(4);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(other->transform().localScale.x, 2.0f);
}

TEST_F(Tweening, KillByTargetAndByHandle) {
    Transform& t = object->transform();
    bool completed = false;
    TweenHandle move =
        DoLocalMove(t, {10, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { completed = true; });
    DoScale(t, 3.0f, 1);
    Frames(6);
    // Both the move and the scale have this transform as target, so one call ends two tweens.
    // Without the completion flag the values stay where they were.
    EXPECT_EQ(tweens->Kill(&t), 2);
    float x = t.localPosition.x;
    Frames(10);
    EXPECT_FLOAT_EQ(t.localPosition.x, x);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(move.IsActive());

    TweenHandle spin = DoLocalRotateZBy(t, -360, 1).SetEase(Ease::Linear).SetLoops(-1);
    Frames(3);
    spin.Kill();
    spin.Kill();  // a second kill of an ended tween does nothing
    EXPECT_FALSE(tweens->IsTweening(&t));
    // Kill with completion jumps to the end and runs the callback.
    DoLocalMove(t, {5, 0, 0}, 1).OnComplete([&] { completed = true; });
    // Only a fraction of the one-second move has played, so the completion checked below can come
    // only from the kill.
    Frames(2);
    tweens->Kill(&t, true);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(t.localPosition.x, 5);
}

TEST_F(Tweening, ATweenOfADestroyedTargetEndsUntouched) {
    bool completed = false;
    DoScale(object->transform(), 4.0f, 0.5f).OnComplete([&] { completed = true; });
    Frames(2);
    app->Destroy(object);
    Frames(1);  // gone at the end of this frame
    // A full second, twice the tween's length, so a tween that outlived its target would have
    // completed by now.
    Frames(10);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens->activeCount(), 0u);
}

TEST_F(Tweening, SpinTurnsByAngleAndSequencesRunInOrder) {
    Transform& t = object->transform();
    DoLocalRotateZBy(t, -360, 1).SetEase(Ease::Linear).SetLoops(-1);
    Frames(1 + 5);  // half a turn
    glm::vec3 r = t.localRotation * glm::vec3(1, 0, 0);
    EXPECT_NEAR(r.x, -1, 1e-3);  // -180 degrees: a full turn is not read as no turn
    // The spin loops endlessly and would otherwise keep running on the transform that the sequence
    // uses next.
    tweens->Kill(&t);

    std::vector<std::string> order;
    // Timeline: move from 0 to 0.3, pause to 0.5, the callback at 0.5, scale from 0.5 to 0.8, then
    // the sequence's own completion.
    auto seq = tweens->NewSequence();
    auto a = DoLocalMove(t, {1, 0, 0}, 0.3f).OnComplete([&] { order.push_back("move"); }).get();
    seq->Append(a);
    seq->AppendInterval(0.2f);
    seq->AppendCallback([&] { order.push_back("call"); });
    seq->Append(DoScale(t, 2.0f, 0.3f).OnComplete([&] { order.push_back("scale"); }).get());
    seq->onComplete = [&] { order.push_back("done"); };
    // The starting frame plus 0.4 seconds lands inside the pause. The later steps reach 0.6, just
    // after the callback, and 1.0, beyond the end.
    Frames(1 + 4);
    EXPECT_EQ(order, (std::vector<std::string>{"move"}));
    Frames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"move", "call"}));
    Frames(4);
    EXPECT_EQ(order, (std::vector<std::string>{"move", "call", "scale", "done"}));
    EXPECT_FLOAT_EQ(t.localScale.x, 2);
}

}  // namespace
}  // namespace engine
