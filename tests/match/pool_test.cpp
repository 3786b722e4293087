// Object pools: hand-out and return order, names, timed returns, clean-up and their messages.

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "util/pool_manager.h"

using namespace engine;
using namespace game;

namespace {

// Writes down each message as its name, a space and the object's name. Clones journal into the
// same vector as the template they were made from; with no journal set, messages are dropped.
struct SpawnProbe : Behaviour<SpawnProbe> {
    std::vector<std::string>* journal = nullptr;
    void OnMessage(std::string_view name, const std::any&) override {
        if (journal) journal->push_back(std::string(name) + " " + gameObject().name());
    }
};

// Each test gets its own app with a manual clock, a pool manager and a two-level template. Log
// lines are kept with their level as a prefix, so tests can compare whole messages and their
// order.
class Pools : public ::testing::Test {
  protected:
    void SetUp() override {
        AppOptions o;
        o.clock = clock;
        app = std::make_unique<App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<AppScope>(*app);
        // Hooked up before the pool manager exists, so whatever that logs from its creation on is
        // captured.
        app->log().onMessage.Add([this](LogLevel l, const std::string& m) {
            log.push_back((l == LogLevel::Info      ? "info: "
                           : l == LogLevel::Warning ? "warning: "
                                                    : "error: ") +
                          m);
        });
        app->CreateObject("PoolManager")->AddComponent<PoolManager>();
        // A template: an inactive-in-limbo object as content templates are, made here by hand.
        bullet = app->CreateObject("Bullet");
        bullet->AddComponent<SpawnProbe>()->journal = &journal;
        child = app->CreateObject("Trail", &bullet->transform());
        child->AddComponent<SpawnProbe>()->journal = &journal;
        bullet->SetActive(false);
    }
    void Frames(int n, double dt = 0.1) { app->StepFrames(n, dt); }
    // A reference whose object has been destroyed shows as "<gone>" instead of being followed.
    std::vector<std::string> Names(const std::vector<Ref<GameObject>>& list) {
        std::vector<std::string> out;
        for (auto& r : list) out.push_back(r ? r->name() : "<gone>");
        return out;
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<App> app;
    std::unique_ptr<AppScope> scope;
    GameObject* bullet = nullptr;
    GameObject* child = nullptr;
    std::vector<std::string> log, journal;
};

}  // namespace

TEST_F(Pools, SpawningAnUnpooledTemplateCreatesItsPool) {
    // The quaternion is given as w, x, y, z, so 1, 0, 0, 0 is no rotation.
    GameObject* a = PoolManager::Spawn(bullet, {1, 2, 3}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "info: Prefab not found in existing pool: Bullet New Pool has been created."}));
    EXPECT_EQ(a->name(), "Bullet(Clone)001");
    EXPECT_EQ(a->transform().parent()->gameObject().name(), "Pool Bullet");
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_FLOAT_EQ(a->transform().position().z, 3);
    EXPECT_EQ(journal, (std::vector<std::string>{"OnSpawn Bullet(Clone)001", "OnSpawn Trail"}))
        << "sent to the children too";
}

TEST_F(Pools, WaitingInstancesAreReusedFirstInFirstOut) {
    // Five instances are made up front and wait inactive. The false leaves the pool unlimited, so
    // the 0 after it does not act as a cap of zero.
    Pool* pool = PoolManager::CreatePool(bullet, 5, false, 0);
    EXPECT_EQ(Names(pool->inactive),
              (std::vector<std::string>{"Bullet(Clone)001", "Bullet(Clone)002", "Bullet(Clone)003",
                                        "Bullet(Clone)004", "Bullet(Clone)005"}));
    for (auto& r : pool->inactive) EXPECT_FALSE(r->activeSelf());
    GameObject* a = pool->Spawn({}, {1, 0, 0, 0});
    GameObject* b = pool->Spawn({}, {1, 0, 0, 0});
    EXPECT_EQ(a->name(), "Bullet(Clone)001");
    EXPECT_EQ(Names(pool->active), (std::vector<std::string>{"Bullet(Clone)001", "Bullet(Clone)002"}));
    journal.clear();
    PoolManager::Despawn(a);
    EXPECT_EQ(journal.front(), "OnDespawn Bullet(Clone)001") << "sent while still active";
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(Names(pool->inactive).back(), "Bullet(Clone)001");
    // The waiting list now reads 003, 004, 005, 001: a returned instance goes to the back and
    // comes out again only after the three before it.
    EXPECT_EQ(pool->Spawn({}, {1, 0, 0, 0})->name(), "Bullet(Clone)003");
    EXPECT_EQ(pool->totalCount(), 5);
    PoolManager::Despawn(b);
    // b is waiting already. The manager finds a pool only for an instance that is handed out, so
    // it logs an error; the pool, asked directly, logs a warning instead.
    PoolManager::Despawn(b);
    EXPECT_EQ(log.back(), "error: PoolManager couldn't find Pool for instance: Bullet(Clone)002");
    pool->Despawn(b);
    EXPECT_EQ(log.back(),
              "warning: Can't despawn - Instance not found: Bullet(Clone)002 in Pool Pool Bullet");
}

TEST_F(Pools, ALimitedPoolHandsOutNothingWhenExhausted) {
    // Nothing is made up front here. Instances are created on demand up to the cap of 2, after
    // which Spawn gives null, so callers of a limited pool have to check.
    Pool* pool = PoolManager::CreatePool(bullet, 0, true, 2);
    EXPECT_NE(pool->Spawn({}, {1, 0, 0, 0}), nullptr);
    EXPECT_NE(pool->Spawn({}, {1, 0, 0, 0}), nullptr);
    EXPECT_EQ(pool->Spawn({}, {1, 0, 0, 0}), nullptr);
}

TEST_F(Pools, TimedReturns) {
    Pool* pool = PoolManager::CreatePool(bullet, 0, false, 0);
    GameObject* a = pool->Spawn({}, {1, 0, 0, 0});
    GameObject* b = pool->Spawn({}, {1, 0, 0, 0});
    GameObject* c = pool->Spawn({}, {1, 0, 0, 0});
    PoolManager::Despawn(a, 1.0f);
    PoolManager::Despawn(b, 1.0f);
    PoolManager::Despawn(c, 1.0f);
    Frames(5);  // 0.5 s
    EXPECT_TRUE(a->activeSelf());
    pool->Despawn(b);  // given back early: its timed return ends in the next frame
    // In this frame, at 0.6 s, b's timer finds b waiting and ends. Handing b out before it would
    // leave the timer alive to take b back at 1.0 s, as happens to c below.
    Frames(1);
    // c is given back and handed out again within one frame: the old deadline still returns it.
    pool->Despawn(c);
    // b has waited longer than c, so it takes two hand-outs to get c back.
    GameObject* again = pool->Spawn({}, {1, 0, 0, 0});
    EXPECT_EQ(again, b) << "first in, first out";
    GameObject* c2 = pool->Spawn({}, {1, 0, 0, 0});
    EXPECT_EQ(c2, c);
    // 5 + 1 + 5 frames of 0.1 s make 1.1 s, a whole frame past the deadline, so rounding in the
    // summed time does not matter.
    Frames(5);  // 1.1 s
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(c->activeSelf()) << "returned at its first deadline";
    EXPECT_TRUE(b->activeSelf()) << "b's old timed return had ended when it found b waiting";
    for (auto& l : log) EXPECT_EQ(l.find("warning"), std::string::npos) << l;
}

TEST_F(Pools, DestroyUnusedAndDestroyCount) {
    Pool* pool = PoolManager::CreatePool(bullet, 5, false, 0);
    std::vector<GameObject*> out;
    // The five waiting instances go out first, then three more, 006 to 008, are created. Returned
    // in that order, they leave the waiting list sorted by number.
    for (int i = 0; i < 8; ++i) out.push_back(pool->Spawn({}, {1, 0, 0, 0}));
    for (auto* g : out) pool->Despawn(g);
    ASSERT_EQ(pool->inactive.size(), 8u);
    // With true the pool shrinks to the five it was created with: 8 - 5 = 3 instances go, taken
    // from the back of the list.
    pool->DestroyUnused(true);
    EXPECT_EQ(Names(pool->inactive),
              (std::vector<std::string>{"Bullet(Clone)001", "Bullet(Clone)002", "Bullet(Clone)003",
                                        "Bullet(Clone)004", "Bullet(Clone)005"}));
    pool->DestroyCount(1);
    EXPECT_EQ(pool->inactive.size(), 4u);
    pool->DestroyCount(10);
    EXPECT_EQ(log.back(),
              "warning: Destroy Count value: 10 is greater than inactive Count: 4. Destroying all available "
              "inactive "
              "objects of type: Bullet. Use DestroyUnused(false) instead to achieve the same.");
    EXPECT_TRUE(pool->inactive.empty());
    // The waiting list empties at once, but the objects stay children of the pool until the frame
    // ends, hence this step before counting.
    Frames(1);
    EXPECT_EQ(pool->gameObject().transform().childCount(), 0) << "destroyed at the end of the frame";
}

TEST_F(Pools, ManagerErrorsAndWholePoolOperations) {
    GameObject* other = app->CreateObject("Rocket");
    other->SetActive(false);
    PoolManager::DeactivatePool(other);
    PoolManager::DestroyPool(other);
    Pool* pool = PoolManager::CreatePool(bullet, 0, false, 0);
    // A second pool for one template is refused with an error, and the caller gets the existing
    // pool rather than null.
    EXPECT_EQ(PoolManager::CreatePool(bullet, 0, false, 0), pool);
    GameObject* loose = app->CreateObject("loose");
    loose->AddComponent<Pool>();  // a pool without template
    PoolManager::Add(loose->GetComponent<Pool>());
    EXPECT_EQ(log, (std::vector<std::string>{
                       "error: PoolManager couldn't find Pool for prefab to deactivate: Rocket",
                       "error: PoolManager couldn't find Pool for prefab to destroy: Rocket",
                       "error: Pool Manager already contains Pool for prefab: Bullet",
                       "error: Prefab of pool: loose is empty! Can't add pool to Pools Dictionary.",
                   }));
    GameObject* a = pool->Spawn({}, {1, 0, 0, 0});
    GameObject* b = pool->Spawn({}, {1, 0, 0, 0});
    PoolManager::DeactivatePool(bullet);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    // The raw pointer a dangles once its object is destroyed; the Ref turns false instead, so it
    // can still be asked afterwards.
    Ref<GameObject> ra(a);
    PoolManager::DestroyAllPools();
    Frames(1);
    EXPECT_FALSE(ra);
    EXPECT_EQ(PoolManager::Pools().Find(bullet), nullptr);
}
