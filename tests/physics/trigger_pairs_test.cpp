// Enter, stay and exit derived from the overlaps of successive steps.
#include "engine/physics/trigger_pairs.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Kind = TriggerEvent::Kind;

std::vector<Kind> Kinds(const std::vector<TriggerEvent>& ev) {
    std::vector<Kind> k;
    for (auto& e : ev) k.push_back(e.kind);
    return k;
}

TEST(TriggerPairs, LifecycleOfOnePairInEitherOrder) {
    TriggerPairs p;
    BodyId a{1, 1}, b{2, 1};
    EXPECT_EQ(Kinds(p.Update({{a, b}})), std::vector<Kind>{Kind::Enter});
    // Both entries name the same two bodies, so they count as one pair and give a single stay.
    EXPECT_EQ(Kinds(p.Update({{b, a}, {a, b}})), std::vector<Kind>{Kind::Stay}) << "order and duplicates";
    EXPECT_EQ(Kinds(p.Update({})), std::vector<Kind>{Kind::Exit});
    EXPECT_EQ(p.size(), 0u);
}

TEST(TriggerPairs, ForgottenAndReusedSlotsStartAfresh) {
    TriggerPairs p;
    // `bAgain` has the index of `b` but a different second value, as when a slot is reused for a
    // new body.
    BodyId a{1, 1}, b{2, 1}, bAgain{2, 2};
    p.Update({{a, b}});
    p.Forget(b);
    EXPECT_TRUE(p.Update({}).empty()) << "forgotten pairs do not exit";
    p.Update({{a, b}});
    // The pair with the old `b` ends without an exit, so the enter is the only event.
    auto ev = p.Update({{a, bAgain}});
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, Kind::Enter);
    EXPECT_EQ(ev[0].b, bAgain);
}

}  // namespace
}  // namespace engine
