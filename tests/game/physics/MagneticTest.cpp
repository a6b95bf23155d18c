/*
 * Checks a magnet's pull by running single steps of a small world and comparing each body's
 * velocity with the value worked out from force, distance and mass. The fixture puts one magnet at
 * the origin with radius 4 and force 10, and adds gravity-free spheres around it. The log is the
 * second source of evidence: the magnet writes a line for a collider it handles, so a test can
 * tell a body that was reached but got no pull from one that was never reached.
 */
#include "game/physics/Magnetic.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/object/World.h"
#include "tests/support/LogCapture.h"

using namespace engine;

namespace {

// The expected velocities are those of one physics step of this length, so a test frame has to
// last exactly as long.
constexpr float kStep = 0.02f;

class MagneticTest : public ::testing::Test {
protected:
    World world;
    testing_support::LogCapture log;
    Magnetic* magnet = nullptr;

    void SetUp() override {
        GameObject go = world.CreateObject("Magnet");
        magnet = go.AddComponent<Magnetic>();
        magnet->m_MagneticLayers = LayerMask::GetMask({"Default"});
        magnet->m_Radius = 4.0f;
        magnet->m_Force = 10.0f;
    }

    // Gravity is off so that the velocity comes from the magnet alone. Layer 0 is in the magnet's
    // mask, and the sphere's radius of 0.5 decides how far out a body is still touched.
    GameObject Body(const std::string& name, const Vec3& pos, float mass = 1.0f, int layer = 0) {
        GameObject go = world.CreateObject(name);
        go.SetLayer(layer);
        go.transform().SetPosition(pos);
        Rigidbody* rb = go.AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->useGravity = false;
        go.AddComponent<SphereCollider>()->radius = 0.5f;
        return go;
    }
    static Vec3 Velocity(GameObject go) { return go.GetComponent<Rigidbody>()->velocity(); }
    // Clearing first leaves only the lines of this step in the log, so the counts don't depend on
    // earlier steps.
    void Step() {
        log.Clear();
        world.Frame(kStep);
    }
};

TEST_F(MagneticTest, PullFallsOffLinearlyAndScalesWithMass) {
    struct Case {
        Vec3 pos;
        float mass;
    };
    const Case cases[] = {{{1, 0, 0}, 1.0f}, {{0, -2, 0}, 1.0f}, {{0, 0, 3}, 1.0f}, {{2, 0, 0}, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y << "," << c.pos.z << " m=" << c.mass);
        GameObject ball = Body("Ball", c.pos, c.mass);
        Step();
        float d = glm::length(c.pos);
        // The pull falls from full force at the centre to zero at the radius. For the body at (2,
        // 0, 0) with mass 2 this gives 10 * (1 - 2/4) * 0.02 / 2 = 0.05, directed along -X.
        Vec3 expected = -glm::normalize(c.pos) * (10.0f * (1.0f - d / 4.0f) * kStep / c.mass);
        Vec3 v = Velocity(ball);
        EXPECT_NEAR(v.x, expected.x, 1e-4f);
        EXPECT_NEAR(v.y, expected.y, 1e-4f);
        EXPECT_NEAR(v.z, expected.z, 1e-4f);
        EXPECT_EQ(log.Count("Ball"), 1);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Info);
        Destroy(ball);
        // The extra frame lets the destroyed ball leave the world, so that the next case has only
        // its own ball and one log line.
        world.Frame(kStep);
    }
}

TEST_F(MagneticTest, NegativeForcePushesAway) {
    magnet->m_Force = -10.0f;
    GameObject ball = Body("Ball", Vec3(2, 0, 0));
    Step();
    // Distance 2 of 4 is half strength: 10 * 0.5 * 0.02 = 0.1, now positive because it points away
    // from the centre.
    EXPECT_NEAR(Velocity(ball).x, 10.0f * 0.5f * kStep, 1e-4f);
}

// The child's collider lies in reach at 10 - 8 = 2, but its own object has no rigid body. The
// parent's body must not be used in its place, and a skipped collider must not be logged either.
TEST_F(MagneticTest, ColliderWithoutItsOwnBodyIsSkippedEvenIfItsParentHasOne) {
    GameObject parent = Body("Parent", Vec3(10, 0, 0)); // its own collider is out of reach
    GameObject child = world.CreateObject("Child", parent.transform());
    child.transform().SetLocalPosition(Vec3(-8, 0, 0)); // world (2, 0, 0)
    child.AddComponent<SphereCollider>()->radius = 0.5f;
    GameObject scenery = world.CreateObject("Scenery");
    scenery.transform().SetPosition(Vec3(0, 1, 0));
    scenery.AddComponent<BoxCollider>();
    Step();
    EXPECT_EQ(Velocity(parent), Vec3(0.0f));
    EXPECT_TRUE(log.lines().empty());
}

// Force is applied once per collider found, not once per body. The second sphere is 0.1 off
// centre, yet the pull is exactly double within 1e-5, so distance is measured to the body's object
// and not to each collider.
TEST_F(MagneticTest, TwoCollidersOfOneBodyPullItTwice) {
    GameObject single = Body("Single", Vec3(2, 0, 0));
    GameObject twice = Body("Twice", Vec3(0, 0, 2));
    auto* second = twice.AddComponent<SphereCollider>();
    second->radius = 0.25f;
    second->center = Vec3(0, 0.1f, 0);
    Step();
    EXPECT_NEAR(Velocity(twice).z, 2.0f * Velocity(single).x, 1e-5f);
    // Without this the comparison above would also hold if neither body were pulled at all.
    EXPECT_LT(Velocity(single).x, -1e-3f);
    EXPECT_EQ(log.Count("Twice"), 2);
    EXPECT_EQ(log.Count("Single"), 1);
}

// At 4.3 the sphere's near side is at 3.8, so the collider is found and logged, but the strength
// must stop at zero and not turn into a push. At 6 the near side is at 5.5 and nothing is found.
TEST_F(MagneticTest, BodyAtOrBeyondTheRadiusGetsNoPull) {
    struct Case {
        float distance;
        int logLines; // the collider still overlaps the sphere at the radius itself
    };
    for (Case c : {Case{4.0f, 1}, Case{4.3f, 1}, Case{6.0f, 0}}) {
        SCOPED_TRACE(c.distance);
        GameObject ball = Body("Ball", Vec3(c.distance, 0, 0));
        Step();
        EXPECT_EQ(Velocity(ball), Vec3(0.0f));
        EXPECT_EQ(log.Count("Ball"), c.logLines);
        Destroy(ball);
        world.Frame(kStep);
    }
}

TEST_F(MagneticTest, BodyOnALayerOutsideTheMaskIsNotPulled) {
    GameObject ball = Body("Ball", Vec3(1, 0, 0), 1.0f, LayerMask::NameToLayer("EnemyBody"));
    Step();
    EXPECT_EQ(Velocity(ball), Vec3(0.0f));
    // An empty mask excludes even the default layer, which the magnet pulled from until now.
    magnet->m_MagneticLayers = 0;
    GameObject other = Body("Other", Vec3(1, 0, 0));
    Step();
    EXPECT_EQ(Velocity(other), Vec3(0.0f));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MagneticTest, TurningTheNodeKeepsTheCentreMovingItMovesIt) {
    // The offset is added to the node's position as it stands. Were the half turn applied the
    // centre would move to (-1, 0, 0), and the scale would carry it three times as far.
    magnet->m_Position = Vec3(1, 0, 0);
    magnet->transform().SetRotation(EulerToQuat(Vec3(0, 180, 0)));
    magnet->transform().SetLocalScale(Vec3(3.0f));
    GameObject ball = Body("Ball", Vec3(3, 0, 0));
    Step(); // centre (1, 0, 0): distance 2, half strength
    float v1 = Velocity(ball).x;
    EXPECT_NEAR(v1, -10.0f * 0.5f * kStep, 1e-4f);
    magnet->transform().SetPosition(Vec3(1, 0, 0));
    Step(); // centre (2, 0, 0): distance about 1, three quarters
    // Only the second step's gain counts, hence the subtraction. The ball has already moved about
    // 0.002 towards the centre, which is why the tolerance is wider here.
    EXPECT_NEAR(Velocity(ball).x - v1, -10.0f * 0.75f * kStep, 2e-4f);
}

TEST_F(MagneticTest, DisabledMagnetDoesNothing) {
    magnet->SetEnabled(false);
    GameObject ball = Body("Ball", Vec3(1, 0, 0));
    Step();
    EXPECT_EQ(Velocity(ball), Vec3(0.0f));
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
