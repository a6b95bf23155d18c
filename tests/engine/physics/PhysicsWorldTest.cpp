#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>

namespace engine {
namespace {

constexpr int kEnemyBody = 8;

// A world with helpers that read as the tests' story.
class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsWorld world;

    BodyId Kinematic(const Vec3& pos, int layer = 0, bool trigger = false) {
        BodySettings s;
        s.position = pos;
        s.layer = layer;
        s.isTrigger = trigger;
        return world.CreateBody(s);
    }
    BodyId Dynamic(const Vec3& pos, float mass = 1.0f, bool gravity = true, bool ccd = false, int layer = 0) {
        BodySettings s;
        s.kind = BodyKind::Dynamic;
        s.position = pos;
        s.mass = mass;
        s.useGravity = gravity;
        s.continuous = ccd;
        s.layer = layer;
        return world.CreateBody(s);
    }
    ShapeId Sphere(BodyId body, float radius, const Vec3& local = Vec3(0.0f)) {
        ShapeSettings s;
        s.radius = radius;
        s.localPosition = local;
        return world.AddShape(body, s);
    }
    ShapeId Box(BodyId body, const Vec3& half, const Vec3& local = Vec3(0.0f)) {
        ShapeSettings s;
        s.kind = ShapeKind::Box;
        s.halfExtents = half;
        s.localPosition = local;
        return world.AddShape(body, s);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step();
        }
    }
};

// Balls along +Z, each either its own body or a child of one grouped body (with or without a tree
// over its children): all must report the same shapes, so a hit on a compound names the right child.
enum class Grouping { Own, GroupWithTree, GroupWithoutTree };
void PrintTo(Grouping g, std::ostream* os) {
    *os << (g == Grouping::Own ? "Own" : g == Grouping::GroupWithTree ? "GroupWithTree" : "GroupWithoutTree");
}
class BoxCastTest : public PhysicsWorldTest, public ::testing::WithParamInterface<Grouping> {};

TEST_P(BoxCastTest, ReturnsEveryHitOnMaskNearestFirstWithinDistance) {
    const bool grouped = GetParam() != Grouping::Own;
    BodySettings groupSettings;
    groupSettings.layer = kEnemyBody;
    groupSettings.compound = true;
    groupSettings.shapeTree = GetParam() == Grouping::GroupWithTree;
    BodyId group = grouped ? world.CreateBody(groupSettings) : BodyId{};
    struct Ball {
        Vec3 pos;
        int layer;
        bool expected;
    };
    // Created out of distance order on purpose.
    const std::vector<Ball> balls = {
        {{0, 0, 7}, kEnemyBody, true},     {{0, 0, 2}, kEnemyBody, true},
        {{0.15f, 0, 4}, kEnemyBody, true}, {{0, 0, 5}, 0, false},
        {{0, 0, 12}, kEnemyBody, false},   {{3, 0, 3}, kEnemyBody, false},
        {{0, 0.5f, 9}, kEnemyBody, false},
    };
    std::vector<ShapeId> shapes;
    for (const Ball& b : balls) {
        if (grouped && b.layer == kEnemyBody) {
            shapes.push_back(Sphere(group, 0.1f, b.pos));
        } else {
            shapes.push_back(Sphere(Kinematic(b.pos, b.layer), 0.1f));
        }
    }
    world.Step();
    auto hits = world.BoxCastAll(Vec3(0, 0, -1), Vec3(0.1f), EulerToQuat(Vec3(0, 30, 0)), Vec3(0, 0, 2),
                                 11.0f, 1u << kEnemyBody);
    std::vector<ShapeId> want = {shapes[1], shapes[2], shapes[0]};
    ASSERT_EQ(hits.size(), want.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].shape, want[i]);
        EXPECT_EQ(hits[i].body, world.BodyOf(want[i]));
        if (i > 0) {
            EXPECT_LT(hits[i - 1].distance, hits[i].distance);
        }
    }
    // The front of the box (0.1 .. 0.14 when turned) meets the ball's surface 0.1 before its centre.
    EXPECT_NEAR(hits[0].distance, 3.0f - 0.1f - 0.125f, 0.04f);
    EXPECT_NEAR(hits[0].point.z, 1.9f, 0.05f);

    // The ball at z = 5 on layer 0 shows up only when the mask asks for it.
    auto both = world.BoxCastAll(Vec3(0, 0, -1), Vec3(0.1f), IdentityQuat(), Vec3(0, 0, 1), 11.0f,
                                 (1u << kEnemyBody) | 1u);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both[2].shape, shapes[3]);
    // Too short a cast reaches nothing.
    EXPECT_TRUE(
        world.BoxCastAll(Vec3(0, 0, -1), Vec3(0.1f), IdentityQuat(), Vec3(0, 0, 1), 2.5f, ~0u).empty());
}

INSTANTIATE_TEST_SUITE_P(OwnBodiesAndGrouped, BoxCastTest,
                         ::testing::Values(Grouping::Own, Grouping::GroupWithTree,
                                           Grouping::GroupWithoutTree));

TEST_F(PhysicsWorldTest, BoxCastReportsShapesOverlappingTheStartAtDistanceZero) {
    ShapeId inside = Sphere(Kinematic(Vec3(0, 0, 0)), 0.3f);
    ShapeId ahead = Sphere(Kinematic(Vec3(0, 0, 3)), 0.3f);
    auto hits = world.BoxCastAll(Vec3(0), Vec3(0.1f), IdentityQuat(), Vec3(0, 0, 1), 5.0f, ~0u);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].shape, inside);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].shape, ahead);
}

TEST_F(PhysicsWorldTest, BoxCastFollowsPosedBodiesAndForgetsRemovedShapes) {
    BodyId group = Kinematic(Vec3(0.0f), kEnemyBody);
    ShapeId a = Sphere(group, 0.1f, Vec3(0, 0, 2));
    ShapeId b = Sphere(group, 0.1f, Vec3(0, 0, 3));
    ShapeId c = Sphere(group, 0.1f, Vec3(0, 0, 4));
    world.SetPose(group, Vec3(5, 0, 0), IdentityQuat());
    auto cast = [&] {
        return world.BoxCastAll(Vec3(5, 0, 0), Vec3(0.1f), IdentityQuat(), Vec3(0, 0, 1), 10, ~0u);
    };
    EXPECT_EQ(cast().size(), 3u);
    // Removing the first child moves the last into its index; hits must still name the right shapes.
    world.RemoveShape(a);
    EXPECT_FALSE(world.IsValid(a));
    auto hits = cast();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].shape, b);
    EXPECT_EQ(hits[1].shape, c);
    world.SetShapeLocalPose(c, Vec3(0, 0, 1), IdentityQuat());
    hits = cast();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].shape, c);
}

TEST_F(PhysicsWorldTest, OverlapSphereHonoursMaskAndRadius) {
    ShapeId nearBody = Sphere(Kinematic(Vec3(1, 0, 0), kEnemyBody), 0.2f);
    ShapeId nearDefault = Sphere(Kinematic(Vec3(-1, 0, 0), 0), 0.2f);
    Sphere(Kinematic(Vec3(3, 0, 0), kEnemyBody), 0.2f); // beyond the sphere
    ShapeId box = Box(Kinematic(Vec3(0, 1.5f, 0), kEnemyBody, true), Vec3(0.4f));
    struct Case {
        uint32_t mask;
        std::vector<ShapeId> want;
    };
    const std::vector<Case> cases = {
        {1u << kEnemyBody, {nearBody, box}},
        {1u, {nearDefault}},
        {(1u << kEnemyBody) | 1u, {nearBody, nearDefault, box}},
        {0u, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(world.OverlapSphere(Vec3(0), 1.2f, c.mask), c.want);
    }
}

// Spheres of one radius may share their Bullet shape: resizing one, alone on its body or a child
// of a grouped body, moves no other sphere of that radius.
TEST_F(PhysicsWorldTest, ResizingASphereLeavesOthersOfItsRadiusAsTheyWere) {
    ShapeId own = Sphere(Kinematic(Vec3(0, 0, 0)), 0.2f);
    BodyId otherBody = Kinematic(Vec3(2, 0, 0));
    ShapeId other = Sphere(otherBody, 0.2f);
    BodySettings grouped;
    grouped.position = Vec3(4, 0, 0);
    grouped.compound = true;
    BodyId group = world.CreateBody(grouped);
    ShapeId childA = Sphere(group, 0.2f, Vec3(0, 0, 0));
    ShapeId childB = Sphere(group, 0.2f, Vec3(0, 2, 0));
    auto at = [&](const Vec3& p) { return world.OverlapSphere(p, 0.01f, ~0u); };

    world.SetSphereRadius(own, 0.6f);
    world.SetSphereRadius(childA, 0.6f);
    // Posed again, the untouched bodies' bounds are taken afresh from their shapes.
    world.SetPose(otherBody, Vec3(2, 0, 0.01f), IdentityQuat());
    world.SetPose(group, Vec3(4, 0, 0.01f), IdentityQuat());
    EXPECT_EQ(at(Vec3(0.5f, 0, 0)), std::vector<ShapeId>{own});
    EXPECT_EQ(at(Vec3(4.5f, 0, 0)), std::vector<ShapeId>{childA});
    EXPECT_TRUE(at(Vec3(2.5f, 0, 0)).empty()) << "the other own body keeps its radius";
    EXPECT_TRUE(at(Vec3(4.5f, 2, 0)).empty()) << "the other child keeps its radius";
    EXPECT_EQ(at(Vec3(2.15f, 0, 0)), std::vector<ShapeId>{other});
    EXPECT_EQ(at(Vec3(4.15f, 2, 0)), std::vector<ShapeId>{childB});

    world.SetSphereRadius(own, 0.2f); // back to the radius the others have
    EXPECT_TRUE(at(Vec3(0.5f, 0, 0)).empty());
    EXPECT_EQ(at(Vec3(0.15f, 0, 0)), std::vector<ShapeId>{own});
    world.RemoveShape(other);
    EXPECT_EQ(at(Vec3(0.15f, 0, 0)), std::vector<ShapeId>{own}) << "removing a sharer keeps the shape";
}

// A box is remade to resize it, which moves it to the end of its body's children: queries must
// still name it, and the other children, on a body of its own or among others.
TEST_F(PhysicsWorldTest, ResizingABoxTakesEffectAndKeepsTheOtherChildren) {
    ShapeId own = Box(Kinematic(Vec3(0, 0, 0)), Vec3(0.2f));
    BodySettings grouped;
    grouped.position = Vec3(4, 0, 0);
    grouped.compound = true;
    BodyId group = world.CreateBody(grouped);
    ShapeId first = Box(group, Vec3(0.2f), Vec3(0, 0, 0));
    ShapeId second = Sphere(group, 0.2f, Vec3(0, 2, 0));
    auto at = [&](const Vec3& p) { return world.OverlapSphere(p, 0.01f, ~0u); };

    world.SetBoxHalfExtents(own, Vec3(0.6f, 0.2f, 0.2f));
    world.SetBoxHalfExtents(first, Vec3(0.6f, 0.2f, 0.2f));
    EXPECT_EQ(at(Vec3(0.5f, 0, 0)), std::vector<ShapeId>{own});
    EXPECT_EQ(at(Vec3(4.5f, 0, 0)), std::vector<ShapeId>{first});
    EXPECT_EQ(at(Vec3(4, 2, 0)), std::vector<ShapeId>{second});
    // Asked again for the size it has, the box stays as it is.
    world.SetBoxHalfExtents(first, Vec3(0.6f, 0.2f, 0.2f));
    EXPECT_EQ(at(Vec3(4.5f, 0, 0)), std::vector<ShapeId>{first});
    EXPECT_EQ(at(Vec3(4, 2, 0)), std::vector<ShapeId>{second});
}

// A grouped body built up and then thinned out, as an enemy's balls are shot off one by one:
// every query still names the right child after the body's lists are cut down to size.
TEST_F(PhysicsWorldTest, AGroupedBodyThinnedOutStillNamesEachRemainingChild) {
    BodySettings grouped;
    grouped.compound = true;
    grouped.shapeTree = false; // as the balls under a joint are grouped
    BodyId group = world.CreateBody(grouped);
    constexpr int kBalls = 70;
    std::vector<ShapeId> balls;
    auto spot = [](int i) { return Vec3(float(i % 10), float(i / 10), 0.0f); };
    for (int i = 0; i < kBalls; ++i) {
        balls.push_back(Sphere(group, 0.2f, spot(i)));
    }
    auto at = [&](const Vec3& p) { return world.OverlapSphere(p, 0.01f, ~0u); };
    EXPECT_EQ(at(spot(kBalls - 1)), std::vector<ShapeId>{balls.back()});
    for (int round = 0; round < 3; ++round) {
        // Off goes every third remaining ball, a step between rounds.
        for (int i = round; i < kBalls; i += 3) {
            world.RemoveShape(balls[i]);
        }
        Steps(1);
        for (int i = 0; i < kBalls; ++i) {
            bool removed = i % 3 <= round;
            SCOPED_TRACE(testing::Message() << "round " << round << ", ball " << i);
            EXPECT_EQ(at(spot(i)), removed ? std::vector<ShapeId>{} : std::vector<ShapeId>{balls[i]});
        }
    }
    EXPECT_EQ(world.ShapeCount(), 0u);
    Sphere(group, 0.2f, spot(5));
    EXPECT_EQ(at(spot(5)).size(), 1u) << "an emptied body takes shapes again";
}

TEST_F(PhysicsWorldTest, TriggerEntryFiresOncePerEntryInStableOrder) {
    BodyId trigger = Kinematic(Vec3(0), 0, true);
    ShapeId zone = Box(trigger, Vec3(1.0f));
    BodyId mover = Kinematic(Vec3(0, 0, 5));
    ShapeId ball = Sphere(mover, 0.2f);
    BodyId group = Kinematic(Vec3(0, 0, -5), kEnemyBody);
    ShapeId g1 = Sphere(group, 0.2f, Vec3(0, 0, 0));
    ShapeId g2 = Sphere(group, 0.2f, Vec3(0, 0, 3));

    std::vector<std::pair<ShapeId, ShapeId>> log;
    auto step = [&] {
        world.Step();
        for (const auto& e : world.TriggerEntries()) {
            log.push_back({e.first, e.second});
        }
    };
    step();
    EXPECT_TRUE(log.empty());
    world.SetPose(mover, Vec3(0, 0, 0.5f), IdentityQuat());
    world.SetPose(group, Vec3(0, 0, -3), IdentityQuat()); // brings only g2 in, at z = 0
    for (int i = 0; i < 5; ++i) {
        step();
    }
    using P = std::pair<ShapeId, ShapeId>;
    EXPECT_EQ(log, (std::vector<P>{{zone, ball}, {zone, g2}}));
    world.SetPose(mover, Vec3(0, 0, 5), IdentityQuat());
    step();
    world.SetPose(mover, Vec3(0.5f, 0, 0), IdentityQuat());
    step();
    step();
    EXPECT_EQ(log, (std::vector<P>{{zone, ball}, {zone, g2}, {zone, ball}}));
    (void)g1;
}

TEST_F(PhysicsWorldTest, DynamicBodyEnteringATriggerIsReported) {
    ShapeId zone = Box(Kinematic(Vec3(0, 0, 0), 0, true), Vec3(1.0f, 0.2f, 1.0f));
    ShapeId ball = Sphere(Dynamic(Vec3(0, 2, 0)), 0.1f);
    int entries = 0;
    for (int i = 0; i < 60; ++i) {
        world.Step();
        for (const auto& e : world.TriggerEntries()) {
            EXPECT_EQ(e.first, zone);
            EXPECT_EQ(e.second, ball);
            ++entries;
        }
    }
    EXPECT_EQ(entries, 1);
    EXPECT_LT(world.GetPose(world.BodyOf(ball)).position.y, -1.0f); // a trigger stops nothing
}

TEST_F(PhysicsWorldTest, FastSmallBallWithContinuousDetectionStaysAboveThinGround) {
    struct Case {
        bool ccd;
        bool staysAbove;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.ccd);
        PhysicsWorld w;
        BodySettings ground;
        BodyId g = w.CreateBody(ground);
        ShapeSettings thin;
        thin.kind = ShapeKind::Box;
        thin.halfExtents = Vec3(5, 0.01f, 5);
        w.AddShape(g, thin);
        BodySettings bs;
        bs.kind = BodyKind::Dynamic;
        bs.position = Vec3(0, 3, 0);
        bs.continuous = c.ccd;
        BodyId ball = w.CreateBody(bs);
        ShapeSettings small;
        small.radius = 0.05f;
        w.AddShape(ball, small);
        w.SetVelocity(ball, Vec3(0, -150, 0));
        for (int i = 0; i < 20; ++i) {
            w.Step();
        }
        EXPECT_EQ(w.GetPose(ball).position.y > 0.0f, c.staysAbove) << w.GetPose(ball).position.y;
    }
}

TEST_F(PhysicsWorldTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expectedVx; // mass 2, force 10, step 0.02
    };
    const Case cases[] = {{ForceMode::Force, 0.1f},
                          {ForceMode::Acceleration, 0.2f},
                          {ForceMode::Impulse, 5.0f},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        BodyId body = Dynamic(Vec3(0, 50, 0), 2.0f, false);
        Sphere(body, 0.5f);
        world.AddForce(body, Vec3(10, 0, 0), c.mode);
        world.Step();
        EXPECT_NEAR(world.GetVelocity(body).x, c.expectedVx, 1e-4f);
        world.Step(); // a one-off force does not act again
        EXPECT_NEAR(world.GetVelocity(body).x, c.expectedVx, 1e-4f);
        world.DestroyBody(body);
    }
}

TEST_F(PhysicsWorldTest, ExplosionForceFallsOffLinearlyToZeroAtRadius) {
    struct Case {
        float distance;
        float force;
        float expectedVx; // mass 1, radius 4, Force mode, step 0.02
    };
    const Case cases[] = {
        {1.0f, 10.0f, 10.0f * 0.75f * 0.02f},
        {2.0f, 10.0f, 10.0f * 0.5f * 0.02f},
        {2.0f, -10.0f, -10.0f * 0.5f * 0.02f},
        {4.0f, 10.0f, 0.0f},
        {6.0f, 10.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        BodyId body = Dynamic(Vec3(c.distance, 3, 0), 1.0f, false);
        Sphere(body, 0.2f);
        world.AddExplosionForce(body, c.force, Vec3(0, 3, 0), 4.0f);
        world.Step();
        EXPECT_NEAR(world.GetVelocity(body).x, c.expectedVx, 1e-5f);
        EXPECT_NEAR(world.GetVelocity(body).y, 0.0f, 1e-6f); // no upward bias
        world.DestroyBody(body);
    }
}

TEST_F(PhysicsWorldTest, LayerMatrixDecidesWhatABallLandsOn) {
    struct Case {
        int groundLayer;
        bool lands;
    };
    for (Case c : {Case{0, true}, Case{kEnemyBody, false}}) {
        SCOPED_TRACE(c.groundLayer);
        PhysicsWorld w;
        BodySettings gs;
        gs.layer = c.groundLayer;
        BodyId ground = w.CreateBody(gs);
        ShapeSettings box;
        box.kind = ShapeKind::Box;
        box.halfExtents = Vec3(5, 0.5f, 5);
        w.AddShape(ground, box);
        BodySettings bs;
        bs.kind = BodyKind::Dynamic;
        bs.layer = kEnemyBody;
        bs.position = Vec3(0, 2, 0);
        BodyId ball = w.CreateBody(bs);
        ShapeSettings sphere;
        sphere.radius = 0.2f;
        w.AddShape(ball, sphere);
        for (int i = 0; i < 100; ++i) {
            w.Step();
        }
        EXPECT_EQ(w.GetPose(ball).position.y > 0.5f, c.lands);
    }
}

TEST_F(PhysicsWorldTest, StaleHandlesFailSoftly) {
    BodyId body = Dynamic(Vec3(0));
    ShapeId shape = Sphere(body, 0.5f);
    world.DestroyBody(body);
    EXPECT_FALSE(world.IsValid(body));
    EXPECT_FALSE(world.IsValid(shape));
    world.AddForce(body, Vec3(1, 0, 0));
    world.SetPose(body, Vec3(1), IdentityQuat());
    world.RemoveShape(shape);
    EXPECT_TRUE(world.AddShape(body, ShapeSettings{}).IsNull());
    BodyPose pose;
    EXPECT_FALSE(world.AwakePose(body, pose));
    BodyId reused = Dynamic(Vec3(0));
    EXPECT_EQ(reused.index, body.index);
    EXPECT_NE(reused, body);
    EXPECT_FALSE(world.IsValid(body));
    EXPECT_EQ(world.BodyCount(), 1u);
    EXPECT_EQ(world.ShapeCount(), 0u);
    world.Step();
}

TEST_F(PhysicsWorldTest, SwitchingKindKeepsPoseAndStartsFalling) {
    BodyId body = Kinematic(Vec3(0, 10, 0));
    Box(body, Vec3(0.5f));
    Steps(10);
    EXPECT_FLOAT_EQ(world.GetPose(body).position.y, 10.0f);
    BodyPose pose;
    EXPECT_FALSE(world.AwakePose(body, pose)); // kinematic: never awake
    world.SetKind(body, BodyKind::Dynamic);
    Steps(10);
    EXPECT_LT(world.GetPose(body).position.y, 9.9f);
    ASSERT_TRUE(world.AwakePose(body, pose));
    EXPECT_EQ(pose.position, world.GetPose(body).position);
    EXPECT_EQ(pose.rotation, world.GetPose(body).rotation);
    world.SetKind(body, BodyKind::Kinematic);
    EXPECT_FALSE(world.AwakePose(body, pose));
    float y = world.GetPose(body).position.y;
    Steps(10);
    EXPECT_FLOAT_EQ(world.GetPose(body).position.y, y);
}

TEST(PhysicsLayersTest, AssetTableNamesTheGameLayers) {
    const char* root = std::getenv("PRISMGUN_ASSETS");
    std::ifstream in(std::string(root ? root : PRISMGUN_DEFAULT_ASSETS) + "/Config/PhysicsLayers.json");
    ASSERT_TRUE(in) << "asset table missing";
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto layers = PhysicsLayers::FromJson(text.str(), &error);
    ASSERT_TRUE(layers) << error;
    EXPECT_EQ(layers->NameToLayer("Default"), 0);
    EXPECT_EQ(layers->NameToLayer("UI"), 5);
    EXPECT_EQ(layers->NameToLayer("EnemyBody"), 8);
    EXPECT_EQ(layers->NameToLayer("Player"), 9);
    EXPECT_EQ(layers->NameToLayer("Enemy"), 10);
    EXPECT_EQ(layers->NameToLayer("Nope"), -1);
    EXPECT_FALSE(layers->Collides(8, 8));
    EXPECT_TRUE(layers->Collides(0, 8));
    EXPECT_EQ(layers->CollisionMask(8), PhysicsLayers::Default().CollisionMask(8));
}

TEST(PhysicsLayersTest, MalformedTablesAreRejectedWithAReason) {
    std::string list = "\"Default\"";
    for (int i = 1; i < 32; ++i) {
        list += ",\"\"";
    }
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"{", "not valid JSON"},
        {"{\"layers\": 3}", "missing array"},
        {"{\"layers\": [\"a\", \"b\"]}", "exactly 32"},
        {"{\"layers\": [" + list + "], \"ignoreCollisions\": [[\"Default\", \"Ghost\"]]}", "unknown layer"},
        {"{\"layers\": [" + list + "], \"ignoreCollisions\": [[\"Default\"]]}", "pairs of layer names"},
        {"{\"layers\": [\"Default\",\"Default\"" + list.substr(list.find(",\"\"", 12)) + "]}", "twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(PhysicsLayers::FromJson(c.text, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(PhysicsLayers::FromJson("{\"layers\": [" + list + "]}", &error)) << error;
}

// A table of an earlier kind (layers 1, 2 and 4 under their former names) keeps its layers: each
// takes today's name, pairs may still name the former ones, and every former name is noted.
// A former name in a slot of its own is the file's own layer, kept as written (and noted).
TEST(PhysicsLayersTest, FormerNamesKeepTheirNumbersTakeTodaysNamesAndAreNoted) {
    std::vector<std::string> names(32, "");
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[8] = "EnemyBody";
    names[12] = "Water2";
    nlohmann::json doc = {{"layers", names}};
    doc["ignoreCollisions"] = nlohmann::json::array({nlohmann::json::array({"Water", "EnemyBody"})});
    std::string error;
    std::vector<std::string> notes;
    auto layers = PhysicsLayers::FromJson(doc.dump(), &error, &notes);
    ASSERT_TRUE(layers) << error;
    EXPECT_EQ(layers->LayerToName(1), "Effects");
    EXPECT_EQ(layers->LayerToName(2), "NoAim");
    EXPECT_EQ(layers->LayerToName(4), "Liquid");
    EXPECT_EQ(layers->NameToLayer("Water"), -1) << "the table itself holds only today's names";
    EXPECT_FALSE(layers->Collides(4, 8));
    EXPECT_TRUE(layers->Collides(1, 8));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[2].find("layer 4 \"Water\" is a name no longer used; it is read as \"Liquid\""),
              std::string::npos)
        << notes[2];

    names[4] = "";
    names[6] = "Water";
    notes.clear();
    layers = PhysicsLayers::FromJson(nlohmann::json({{"layers", names}}).dump(), &error, &notes);
    ASSERT_TRUE(layers) << error;
    EXPECT_EQ(layers->NameToLayer("Water"), 6);
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_EQ(PhysicsLayers::Default().LayerToName(4), "Liquid");
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// Balls resting in a row on the ground, touching their neighbours; some leave together (one shape
// removed, one body destroyed, a shape of a bigger body removed), in one go and one by one.
TEST_F(PhysicsWorldTest, BodiesLeavingTogetherLeaveNoContactsAndTheRestCarryOn) {
    for (const bool together : {true, false}) {
        SCOPED_TRACE(together ? "together" : "one per step");
        PhysicsWorld w;
        BodyId ground = w.CreateBody(BodySettings{});
        ShapeSettings floor;
        floor.kind = ShapeKind::Box;
        floor.halfExtents = Vec3(5, 0.5f, 5);
        floor.localPosition = Vec3(0, -0.5f, 0);
        w.AddShape(ground, floor);
        std::vector<BodyId> balls;
        std::vector<ShapeId> shapes;
        for (int i = 0; i < 8; ++i) {
            BodySettings bs;
            bs.kind = BodyKind::Dynamic;
            bs.position = Vec3(0.2f * i, 0.1f, 0);
            balls.push_back(w.CreateBody(bs));
            ShapeSettings s;
            s.radius = 0.1f;
            shapes.push_back(w.AddShape(balls.back(), s));
        }
        for (int i = 0; i < 20; ++i) {
            w.Step();
        }
        const std::vector<int> leaving = {1, 2, 5, 6};
        for (int k : leaving) {
            if (k % 2 == 0) {
                w.DestroyBody(balls[k]);
            } else {
                w.RemoveShape(shapes[k]);
                w.DestroyBody(balls[k]);
            }
            if (!together) {
                w.Step();
            }
        }
        // A new ball takes a freed slot at once, where the old ones were.
        BodySettings bs;
        bs.kind = BodyKind::Dynamic;
        bs.position = Vec3(1.1f, 0.5f, 0);
        BodyId late = w.CreateBody(bs);
        ShapeSettings s;
        s.radius = 0.1f;
        w.AddShape(late, s);
        for (int i = 0; i < 60; ++i) {
            w.Step();
        }
        EXPECT_EQ(w.BodyCount(), 1u + 8u - leaving.size() + 1u);
        for (int k = 0; k < 8; ++k) {
            const bool left = std::find(leaving.begin(), leaving.end(), k) != leaving.end();
            EXPECT_EQ(w.IsValid(balls[k]), !left) << k;
            if (!left) {
                EXPECT_NEAR(w.GetPose(balls[k]).position.y, 0.1f, 0.01f)
                    << "ball " << k << " still on the ground";
            }
        }
        EXPECT_NEAR(w.GetPose(late).position.y, 0.1f, 0.01f) << "fell through the gap onto the ground";
        EXPECT_TRUE(w.OverlapSphere(Vec3(0.3f, 0.1f, 0), 0.05f, ~0u).empty()) << "where balls 1 and 2 were";
        EXPECT_EQ(w.OverlapSphere(Vec3(0.6f, 0.1f, 0), 0.05f, ~0u).size(), 1u) << "ball 3";
    }
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// A ball lying in a box, held still, while the box's layer changes: the pairs follow the new
// layer at once, both ways, without the box leaving the world.
TEST_F(PhysicsWorldTest, ALayerChangeTakesEffectAtTheNextStep) {
    PhysicsLayers layers = PhysicsLayers::Default();
    layers.SetCollision(3, 0, false);
    PhysicsWorld w(layers);
    w.SetGravity(Vec3(0.0f));
    BodySettings boxSettings;
    boxSettings.layer = 3;
    BodyId box = w.CreateBody(boxSettings);
    ShapeSettings cube;
    cube.kind = ShapeKind::Box;
    cube.halfExtents = Vec3(0.5f);
    w.AddShape(box, cube);
    BodySettings ballSettings;
    ballSettings.kind = BodyKind::Dynamic;
    ballSettings.position = Vec3(0, 0.55f, 0);
    ballSettings.useGravity = false;
    BodyId ball = w.CreateBody(ballSettings);
    ShapeSettings sphere;
    sphere.radius = 0.1f;
    w.AddShape(ball, sphere);
    w.Step();
    EXPECT_NEAR(w.GetPose(ball).position.y, 0.55f, 1e-4f) << "layer 3 ignores the ball: no push";
    w.SetLayer(box, 0);
    for (int i = 0; i < 10; ++i) {
        w.Step();
    }
    const float pushed = w.GetPose(ball).position.y;
    EXPECT_GT(pushed, 0.58f) << "now they collide: the ball is pushed out of the box";
    w.SetLayer(box, 3);
    w.SetVelocity(ball, Vec3(0, -1, 0));
    for (int i = 0; i < 10; ++i) {
        w.Step();
    }
    EXPECT_LT(w.GetPose(ball).position.y, pushed - 0.15f) << "ignored again: the ball sinks into the box";
}

// The broadphase is sized for the game's 2 cm balls: a stack of them still rests ball on ball
// (no pair lost, none sinking into the next), and balls side by side that only nearly touch push
// nothing.
TEST_F(PhysicsWorldTest, SmallBallsStackAndRestOnEachOther) {
    constexpr float r = 0.022f;
    BodyId ground = Kinematic(Vec3(0.0f, -0.5f, 0.0f));
    Box(ground, Vec3(2.0f, 0.5f, 2.0f));
    std::vector<BodyId> stack;
    for (int i = 0; i < 4; ++i) {
        stack.push_back(Dynamic(Vec3(0.0f, r + i * 2.1f * r, 0.0f)));
        Sphere(stack.back(), r);
    }
    BodyId left = Dynamic(Vec3(0.5f, r, 0.0f));
    Sphere(left, r);
    BodyId right = Dynamic(Vec3(0.5f + 2.0f * r + 0.002f, r, 0.0f));
    Sphere(right, r);
    Steps(150);
    for (size_t i = 0; i < stack.size(); ++i) {
        SCOPED_TRACE(i);
        Vec3 p = world.GetPose(stack[i]).position;
        EXPECT_NEAR(p.y, r + static_cast<float>(i) * 2.0f * r, 0.2f * r);
        EXPECT_NEAR(p.x, 0.0f, 0.1f * r);
    }
    EXPECT_NEAR(world.GetPose(left).position.x, 0.5f, 1e-4f);
    EXPECT_NEAR(world.GetPose(right).position.x, 0.5f + 2.0f * r + 0.002f, 1e-4f);
}

// The sizes are Bullet's process-wide settings: a plain Bullet world made after the last physics
// world has gone (the raw side of a bench) sees Bullet's own defaults again.
TEST(PhysicsScaleTest, BulletDefaultsComeBackAfterTheLastWorld) {
    const btScalar margin = gDbvtMargin, threshold = gContactBreakingThreshold;
    {
        PhysicsWorld a;
        EXPECT_LT(gDbvtMargin, margin);
        EXPECT_LT(gContactBreakingThreshold, threshold);
        { PhysicsWorld b; }
        EXPECT_LT(gDbvtMargin, margin) << "one world gone, another still there";
    }
    EXPECT_EQ(gDbvtMargin, margin);
    EXPECT_EQ(gContactBreakingThreshold, threshold);
}

} // namespace
} // namespace engine
