// The particle pool: bursts fly, fall, fade and die; the pool never grows; bad bursts show
// nothing; an emitter component plays its bursts while enabled.
#include <gtest/gtest.h>

#include "engine/render/ParticleEmitter.h"
#include "engine/render/Particles.h"
#include "engine/resources/Settings.h"
#include "tests/support/WorldFixture.h"

#include <cmath>
#include <limits>

namespace engine {
namespace {

// Every test reads the pool through `ps`, which the world owns; the fixture only borrows it.
class ParticlesTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        world.CreateScene("Particles");
        ps = world.GetSystem<ParticleSystem>();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use `ps`
        // without checking it again.
        ASSERT_NE(ps, nullptr);
    }
    std::vector<ParticleInstance> Live() const {
        std::vector<ParticleInstance> out;
        ps->AppendTo(out);
        return out;
    }
    // A burst without motion or jitter: its particles stay at (1, 2, 3) and all die together after
    // one second. Tests then change just the fields they study.
    static ParticleBurst Still(int count = 10) {
        ParticleBurst b;
        b.position = Vec3(1, 2, 3);
        b.count = count;
        b.speed = 0.0f;
        b.speedJitter = 0.0f;
        b.gravity = 0.0f;
        b.lifetime = 1.0f;
        b.lifetimeJitter = 0.0f;
        return b;
    }
    ParticleSystem* ps = nullptr;
};

TEST_F(ParticlesTest, ThePoolIsBoundedAndEmptiesWhenLivesEnd) {
    // Three times the capacity in one burst fills the pool, so the second burst meets a pool with
    // no free slot.
    ps->Spawn(Still(static_cast<int>(ParticleSystem::kCapacity) * 3));
    ps->Spawn(Still(50));
    EXPECT_EQ(ps->liveCount(), ParticleSystem::kCapacity) << "a full pool drops what does not fit";
    Frames(30);
    EXPECT_EQ(ps->liveCount(), ParticleSystem::kCapacity);
    Frames(40); // past the one-second life
    EXPECT_EQ(ps->liveCount(), 0u);
    ps->Spawn(Still(5));
    EXPECT_EQ(ps->liveCount(), 5u) << "freed slots are used again";
}

TEST_F(ParticlesTest, FewerEffectsEmitsAThirdOfEveryBurstAndAtLeastOne) {
    Settings calm;
    calm.fewerEffects = true;
    // The wanted counts add both bursts below. With fewer effects 30 / 3 gives 10, while a burst
    // of 1 would round down to nothing and is kept at 1, so 11 in all.
    for (const auto& [settings, want] : {std::pair{Settings{}, 30u + 1u}, std::pair{calm, 10u + 1u}}) {
        Settings::Change(settings);
        Frames(70); // the last bursts are gone
        ParticleSystem::Emit(Still(30));
        ParticleSystem::Emit(Still(1));
        EXPECT_EQ(ps->liveCount(), want);
    }
    // The settings are shared by the whole process, so the defaults go back for the tests that run
    // after this one.
    Settings::Change(Settings{});
}

TEST_F(ParticlesTest, ParticlesFlyFallAndSlowAsTheirBurstSays) {
    // `check` gets the displacement from the burst's position, not the position itself.
    struct Case {
        const char* what;
        float speed, gravity, drag;
        Vec3 direction;
        float spread;
        bool (*check)(const Vec3& moved);
    };
    // The gravity cases have zero speed, so gravity alone moves them. At speed 2, half a second
    // without drag covers about 1 unit; the upper bound of 0.6 in the last case is therefore met
    // only when drag slows the flight.
    const Case cases[] = {
        {"gravity pulls down",
         0.0f,
         1.0f,
         0.0f,
         {0, 1, 0},
         1.0f,
         [](const Vec3& m) { return m.y < -0.5f && std::abs(m.x) < 1e-4f; }},
        {"negative gravity lifts",
         0.0f,
         -0.1f,
         0.0f,
         {0, 1, 0},
         1.0f,
         [](const Vec3& m) { return m.y > 0.02f; }},
        {"no spread flies along the direction",
         2.0f,
         0.0f,
         0.0f,
         {1, 0, 0},
         0.0f,
         [](const Vec3& m) { return m.x > 0.5f && std::abs(m.y) < 1e-3f && std::abs(m.z) < 1e-3f; }},
        {"drag shortens the flight",
         2.0f,
         0.0f,
         3.0f,
         {1, 0, 0},
         0.0f,
         [](const Vec3& m) { return m.x > 0.1f && m.x < 0.6f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Particles of the case before live for five seconds and would otherwise still be here,
        // judged by the wrong check.
        ps->Clear();
        ParticleBurst b = Still(8);
        b.speed = c.speed;
        b.gravity = c.gravity;
        b.drag = c.drag;
        b.direction = c.direction;
        b.spread = c.spread;
        b.lifetime = 5.0f;
        ps->Spawn(b);
        Frames(30); // half a second
        for (const ParticleInstance& p : Live()) {
            EXPECT_TRUE(c.check(p.position - b.position))
                << p.position.x - b.position.x << " " << p.position.y - b.position.y << " "
                << p.position.z - b.position.z;
        }
    }
}

TEST_F(ParticlesTest, ParticlesFadeOutAndTakeTheirColoursFromThePalette) {
    const Color palette[] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    ParticleBurst b = Still(200);
    b.palette = palette;
    b.size = 0.1f;
    b.endSize = 2.0f;
    ps->Spawn(b);
    Frames(1);
    int reds = 0, blues = 0;
    for (const ParticleInstance& p : Live()) {
        EXPECT_FLOAT_EQ(p.color.w, 1.0f) << "full strength early on";
        // A comparison adds 0 or 1. It includes alpha, so it matches only while the particle has
        // not begun to fade.
        reds += p.color == palette[0];
        blues += p.color == palette[1];
    }
    // A sum of 200 means that each particle has exactly one palette colour, never a blend. An even
    // random pick gives about 100 of each, so 50 leaves ample room for chance.
    EXPECT_EQ(reds + blues, 200);
    EXPECT_GT(reds, 50);
    EXPECT_GT(blues, 50);
    Frames(54); // 0.92 s of a one-second life
    for (const ParticleInstance& p : Live()) {
        EXPECT_LT(p.color.w, 0.3f) << "nearly gone";
        EXPECT_GT(p.size, 0.1f) << "grown towards twice its size";
    }
}

TEST_F(ParticlesTest, BadBurstsShowNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleBurst atNan = Still();
    atNan.position.x = nan;
    ParticleBurst negative = Still(-5);
    ParticleBurst infiniteSpeed = Still();
    infiniteSpeed.speed = std::numeric_limits<float>::infinity();
    for (const ParticleBurst& b : {atNan, negative, infiniteSpeed})
        ps->Spawn(b);
    EXPECT_EQ(ps->liveCount(), 0u);
}

TEST_F(ParticlesTest, AnEmitterBurstsOnEnableThenEveryIntervalForItsDuration) {
    GameObject go = world.CreateObject("Fx");
    // The emitter is set up while its object is inactive; on an active one the first burst could
    // go off before the fields below are set.
    go.SetActive(false);
    go.transform().SetPosition(Vec3(0, 3, 0));
    auto* e = go.AddComponent<ParticleEmitter>();
    e->count = 10;
    // Ten seconds outlasts the whole test, so nothing dies and the live count is the total emitted
    // so far.
    e->lifetime = 10.0f;
    e->speed = 0.0f;
    e->interval = 0.25f;
    e->duration = 1.0f;
    go.SetActive(true);
    EXPECT_EQ(ps->liveCount(), 10u) << "one burst at once";
    for (const ParticleInstance& p : Live())
        EXPECT_EQ(p.position, Vec3(0, 3, 0)) << "from the node";
    // Bursts come at 0.25, 0.5, 0.75 and 1.0 s, so the one falling right at the end of the
    // duration still counts: 10 + 4 * 10 = 50.
    Frames(60); // one second: four more
    EXPECT_EQ(ps->liveCount(), 50u);
    Frames(60);
    EXPECT_EQ(ps->liveCount(), 50u) << "the duration is over";
    // The count goes from 50 to 60 rather than back to 10: disabling the emitter leaves the
    // particles already flying alone.
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(ps->liveCount(), 60u) << "enabled again: plays again";
}

} // namespace
} // namespace engine
