// Timed routines: wait kinds, time scale, ownership, stopping, waiting on others.

#include <gtest/gtest.h>

#include <memory>

#include "recorder.h"

using namespace engine;
using namespace enginetest;

namespace {

// Has no behaviour of its own; it gives the routines a component to belong to.
struct Host : Component {};

// Journals once on each side of a single NextFrame wait, so the two entries tell what ran inside
// StartRoutine from what ran a frame later.
Routine Mark(Journal* j, std::string tag, std::function<Routine()> body = nullptr) {
    j->push_back(tag + ".begin");
    co_await NextFrame();
    j->push_back(tag + ".next");
}

// The flag is set only when the wait has run out, so it stays false if the routine is stopped
// first. The routine keeps the bare pointer, so the bool has to outlive it.
Routine WaitScaled(bool* done, float s) {
    co_await WaitSeconds(s);
    *done = true;
}

Routine WaitReal(bool* done, float s) {
    co_await WaitSecondsRealtime(s);
    *done = true;
}

// Has no end of its own. It counts once inside StartRoutine and once in each later frame, so after
// n frames the count is n + 1.
Routine Ticker(int* count) {
    for (;;) {
        ++*count;
        co_await NextFrame();
    }
}

}  // namespace

TEST(Routines, StartingRunsUpToTheFirstWait) {
    Journal j;
    TestApp t;
    auto* h = t->CreateObject("h")->AddComponent<Host>();
    h->StartRoutine(Mark(&j, "r"));
    EXPECT_EQ(j, (Journal{"r.begin"}));
    t.Frames(1);
    EXPECT_EQ(j, (Journal{"r.begin", "r.next"}));
}

TEST(Routines, RealTimeWaitsIgnoreTheTimeScaleAndScaledWaitsDoNot) {
    TestApp t;
    auto* h = t->CreateObject("h")->AddComponent<Host>();
    bool scaled = false, real = false;
    t->time().timeScale = 0;
    h->StartRoutine(WaitScaled(&scaled, 1.f));
    h->StartRoutine(WaitReal(&real, 1.f));
    t.Frames(30, 0.02);  // 0.6 s
    EXPECT_FALSE(real);
    t.Frames(30, 0.02);  // 1.2 s
    EXPECT_TRUE(real);
    EXPECT_FALSE(scaled) << "scaled time stands still at time scale 0";
    t->time().timeScale = 1;
    // 60 steps of 0.02 s give 1.2 s of scaled time, all of it counted from here because none
    // passed at scale 0.
    t.Frames(60, 0.02);
    EXPECT_TRUE(scaled);
}

TEST(Routines, ScaledWaitFollowsTheScale) {
    TestApp t;
    auto* h = t->CreateObject("h")->AddComponent<Host>();
    bool done = false;
    t->time().timeScale = 2;
    h->StartRoutine(WaitScaled(&done, 1.f));
    t.Frames(24, 0.02);  // 0.48 s real = 0.96 s scaled
    EXPECT_FALSE(done);
    // Two more frames make 1.04 s scaled, far enough past 1 s that float rounding cannot decide
    // the result.
    t.Frames(2, 0.02);
    EXPECT_TRUE(done);
}

TEST(Routines, DeactivationStopsThemAndDisablingTheComponentDoesNot) {
    TestApp t;
    GameObject* parent = t->CreateObject("p");
    GameObject* go = t->CreateObject("h", &parent->transform());
    auto* h = go->AddComponent<Host>();
    int ticks = 0;
    auto handle = h->StartRoutine(Ticker(&ticks));
    h->SetEnabled(false);
    t.Frames(3);
    // One tick inside StartRoutine plus three frames.
    EXPECT_EQ(ticks, 4) << "a disabled component's routine still runs";
    parent->SetActive(false);  // a parent, not the object itself
    t.Frames(3);
    EXPECT_EQ(ticks, 4);
    EXPECT_TRUE(handle.done());
    parent->SetActive(true);
    t.Frames(3);
    EXPECT_EQ(ticks, 4) << "reactivation does not bring a stopped routine back";
}

TEST(Routines, StoppedOneByOneAllAtOnceOrWithTheObject) {
    TestApp t;
    GameObject* go = t->CreateObject("h");
    auto* h = go->AddComponent<Host>();
    int a = 0, b = 0, c = 0;
    auto ha = h->StartRoutine(Ticker(&a));
    h->StartRoutine(Ticker(&b));
    h->StopRoutine(ha);
    t.Frames(2);
    // Stopped before the first frame, so a holds just the tick made inside StartRoutine, while b
    // has that tick and two frames.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    h->StopAllRoutines();
    t.Frames(2);
    EXPECT_EQ(b, 3);
    h->StartRoutine(Ticker(&c));
    t->Destroy(go);
    t.Frames(3);
    // An upper bound, not an exact count: the start gives 1, and the test leaves open whether one
    // more tick happens around the destruction.
    EXPECT_LE(c, 2);
}

TEST(Routines, WaitForAnotherRoutineAndForAnAsyncOperation) {
    struct Op : AsyncOperation {
        bool done = false;
        bool isDone() const override { return done; }
    };
    TestApp t;
    auto* h = t->CreateObject("h")->AddComponent<Host>();
    auto op = std::make_shared<Op>();
    Journal j;
    // A lambda's captures live in the lambda object and not in the coroutine frame, so inner and
    // outer are named variables that stay in scope while their routines run.
    auto inner = [&]() -> Routine {
        co_await WaitSeconds(0.1f);
        j.push_back("inner");
    };
    auto outer = [&]() -> Routine {
        // Awaiting the handle holds outer until inner has ended. At the default 1/60 s a frame,
        // the 0.1 s wait is over after about six frames, well within the ten stepped below.
        co_await h->StartRoutine(inner());
        j.push_back("after inner");
        co_await WaitFor(op);
        j.push_back("after op");
    };
    h->StartRoutine(outer());
    t.Frames(10);
    // The list ends here because op is not done yet, so outer is still held at WaitFor.
    EXPECT_EQ(j, (Journal{"inner", "after inner"}));
    op->done = true;
    t.Frames(1);
    EXPECT_EQ(j.back(), "after op");
}

TEST(Routines, EndOfFrameRunsAfterLateUpdateAndWaitUntilPolls) {
    struct Late : Component {
        Journal* j;
        explicit Late(Journal* jj) : j(jj) {}
        void LateUpdate() override { j->push_back("LateUpdate"); }
    };
    Journal j;
    TestApp t;
    auto* l = t->CreateObject("h")->AddComponent<Late>(&j);
    // This frame's entries are dropped before the routine starts, so the next comparison sees
    // exactly one frame.
    t.Frames(1);
    j.clear();
    bool flag = false;
    auto r = [&]() -> Routine {
        co_await EndOfFrame();
        j.push_back("EndOfFrame");
        co_await WaitUntil([&] { return flag; });
        j.push_back("until");
    };
    l->StartRoutine(r());
    t.Frames(1);
    EXPECT_EQ(j, (Journal{"LateUpdate", "EndOfFrame"}));
    t.Frames(3);
    EXPECT_EQ(j.back(), "LateUpdate");
    flag = true;
    t.Frames(1);
    // "until" is in the journal but LateUpdate is still last, which places the resumption from
    // WaitUntil before LateUpdate in the same frame.
    EXPECT_EQ(j.back(), "LateUpdate");
    EXPECT_NE(std::find(j.begin(), j.end(), "until"), j.end());
}

TEST(Routines, ARoutineMayStopItselfAndDestroyItsObject) {
    TestApp t;
    GameObject* go = t->CreateObject("h");
    auto* h = go->AddComponent<Host>();
    int after = 0;
    auto r = [&]() -> Routine {
        co_await NextFrame();
        // Both calls come from inside the running routine, so its frame has to stay valid until it
        // next suspends. after ends at 1 because the code behind the second wait is not reached.
        h->StopAllRoutines();
        t->Destroy(go);
        ++after;  // runs on until the next wait
        co_await NextFrame();
        ++after;
    };
    h->StartRoutine(r());
    t.Frames(3);
    EXPECT_EQ(after, 1);
}

// Awaitables built in place in the co_await expression, braces included: AddressSanitizer catches
// an awaitable destroyed twice (g++ 12 does that to braced aggregates, hence their constructors).
TEST(Routines, InPlaceAwaitablesAreDestroyedOnce) {
    TestApp t;
    auto* h = t->CreateObject("h")->AddComponent<Host>();
    auto big = std::make_shared<std::string>(1000, 'x');
    int seen = 0;
    auto r = [&]() -> Routine {
        // The shared pointer counts the living copies of this lambda: one destroyed twice would
        // lower use_count too far. The first WaitUntil fails on polls one and two and passes on
        // three; by the second one seen is already past 2, so its first poll passes.
        auto ready = [big, &seen] { return ++seen > 2 && big->size() == 1000; };
        co_await WaitUntil{ready};
        co_await WaitSeconds{0.01f};
        // An empty handle: the awaitable is built and destroyed with no routine behind it.
        co_await WaitFor{RoutineHandle{}};
        co_await WaitUntil(ready);
        co_await WaitUntil([&] { return false; });  // holds the routine (and `ready`) alive
    };
    h->StartRoutine(r());
    t.Frames(8);
    EXPECT_EQ(big.use_count(), 2) << "the routine's own copy and ours";
    t->Destroy(&h->gameObject());
    // Within this frame the destroyed object's routine lets go of its frame and of the lambda
    // inside it, which leaves the test as the sole owner.
    t.Frames(1);
    EXPECT_EQ(big.use_count(), 1);
}

TEST(Routines, StartingOnAnInactiveObjectIsRefused) {
    TestApp t;
    GameObject* go = t->CreateObject("h");
    auto* h = go->AddComponent<Host>();
    go->SetActive(false);
    int ticks = 0;
    std::vector<std::string> errors;
    t->log().onMessage.Add([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::Error) errors.push_back(m);
    });
    auto handle = h->StartRoutine(Ticker(&ticks));
    EXPECT_FALSE(handle.valid());
    // Zero means the body did not run even up to its first wait, which a normal start does at
    // once.
    EXPECT_EQ(ticks, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("inactive"), std::string::npos);
}

// A long-lived component that starts one short routine after another (one per request, per
// sound, ...) keeps a list as long as those still running, not one entry per routine ever
// started; stopping all still reaches every running one.
TEST(Routines, EndedRoutinesLeaveNoEntryBehindOnALongLivedComponent) {
    TestApp t;
    auto* h = t->CreateObject("h")->AddComponent<Host>();
    int ticks = 0;
    // Started first, so its entry has to survive while those of the 2000 short routines are
    // dropped around it.
    h->StartRoutine(Ticker(&ticks));
    Journal j;
    for (int round = 0; round < 2000; ++round) {
        h->StartRoutine(Mark(&j, "m"));
        t.Frames(1);
    }
    EXPECT_EQ(j.size(), 4000u) << "every routine ran to its end";
    // A bound and not an exact number: ended routines may stay listed for a while, but the list
    // must not grow with the 2000 starts.
    EXPECT_LE(h->routineEntries(), 32u);
    h->StopAllRoutines();
    const int before = ticks;
    t.Frames(2);
    EXPECT_EQ(ticks, before) << "the long-running one was still listed";
}
