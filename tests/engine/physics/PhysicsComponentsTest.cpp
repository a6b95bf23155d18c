/*
 * Drives colliders, rigid bodies, layers and trigger callbacks through whole game objects and
 * checks what reaches the physics and what comes back from it. A typical test builds objects with
 * the fixture's helpers, runs some frames, makes a change, runs another frame, then looks at
 * casts, overlaps, node positions or recorded trigger entries. The frame after a change matters:
 * moves, layer changes and new field values are expected in the physics by the next step, while
 * disabling a collider or its object is expected to show in queries at once. Tests that loop over
 * cases keep one world for the whole loop, so they destroy a case's objects and run a frame before
 * the next case starts.
 */
#include "engine/physics/Physics.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/object/World.h"
#include "engine/resources/JsonFields.h"

namespace engine {
namespace {

// Seconds per frame, and the expected results count on one physics step of this length per frame:
// a force of -20 on mass 2 gives -20 / 2 * 0.02 = -0.2 after one frame.
constexpr float kStep = 0.02f;

// Logs entries as text, not as references to colliders, so a test can still compare them after the
// other object has been destroyed.
class TriggerRecorder : public Component {
    ENGINE_COMPONENT(TriggerRecorder)
public:
    std::vector<std::string> entries; // name and tag of the other collider's object
    std::function<void(Collider&)> onEnter;

protected:
    void OnTriggerEnter(Collider& other) override {
        std::string entry = other.gameObject().name();
        entry += ':';
        entry += other.tag();
        // Logged before onEnter runs, because that callback may destroy the other object.
        entries.push_back(entry);
        if (onEnter) {
            onEnter(other);
        }
    }
};

// GoogleTest builds a new fixture, and so a new world, for each test; nothing carries over between
// tests, but everything made within one test shares the world.
class PhysicsComponentsTest : public ::testing::Test {
protected:
    World world;
    int layerEnemyBody = LayerMask::NameToLayer("EnemyBody");

    // The position is local to the parent and equals the world position when there is none. The
    // radius field is written directly, which is enough only because no frame has run yet: once
    // the collider is placed, a changed radius needs SetRadius or FieldsChanged.
    GameObject Ball(const std::string& name, const Vec3& localPos, Transform parent = {}, float radius = 0.1f,
                    int layer = 0) {
        GameObject go = world.CreateObject(name, parent);
        go.transform().SetLocalPosition(localPos);
        go.SetLayer(layer);
        go.AddComponent<SphereCollider>()->radius = radius;
        return go;
    }
    // The top face lies at y = 0 whatever the thickness, so a ball at rest has its centre at y =
    // its radius. The collider's size is a full extent: for 0.5 the box is 1 thick, centred at y =
    // -0.5.
    GameObject Ground(float halfThickness = 0.5f) {
        GameObject go = world.CreateObject("Ground");
        go.transform().SetPosition(Vec3(0, -halfThickness, 0));
        go.AddComponent<BoxCollider>()->size = Vec3(20, 2 * halfThickness, 20);
        return go;
    }
    // Mass and gravity are plain field writes, made before the body's first frame.
    Rigidbody* Body(GameObject go, float mass = 1.0f, bool gravity = true) {
        Rigidbody* rb = go.AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->useGravity = gravity;
        return rb;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(kStep);
        }
    }
    // Sweeps a box of half extent 0.05 over 20 units and returns the names in the order of the
    // hits, which callers compare as nearest first. A hit surface is therefore met 0.05 earlier
    // than a ray would meet it.
    std::vector<std::string> CastNames(const Vec3& from, const Vec3& dir, uint32_t mask = ~0u) {
        std::vector<std::string> names;
        for (const RaycastHit& h : Physics::BoxCastAll(from, Vec3(0.05f), IdentityQuat(), dir, 20.0f, mask)) {
            EXPECT_TRUE(h.collider);
            EXPECT_EQ(h.collider->gameObject(), h.gameObject);
            names.push_back(h.gameObject.name());
        }
        return names;
    }
};

// A mask has one bit per layer: Default is bit 0 and EnemyBody bit 8, so together they give 0x101.
// An unknown name has the number -1 and must add no bit to a mask.
TEST_F(PhysicsComponentsTest, LayerMaskLooksUpTheProjectTable) {
    EXPECT_EQ(layerEnemyBody, 8);
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(LayerMask::GetMask({"Default", "EnemyBody"}), 0x101);
    EXPECT_EQ(LayerMask::GetMask({"NoSuchLayer"}), 0);
    EXPECT_EQ(LayerMask::LayerToName(8), "EnemyBody");
}

// Moves, turns and scales the parent alone and never touches the balls, so their colliders must
// follow through the hierarchy.
TEST_F(PhysicsComponentsTest, CollidersFollowTheirMovingTurningScalingParent) {
    GameObject joint = world.CreateObject("Joint");
    const char* const names[] = {"b0", "b1", "b2"};
    for (int i = 0; i < 3; ++i) {
        Ball(names[i], Vec3(0, 0, 1.0f + i), joint.transform(), 0.1f, layerEnemyBody);
    }
    Frames(1);
    EXPECT_EQ(CastNames(Vec3(0, 0, -1), Vec3(0, 0, 1)), (std::vector<std::string>{"b0", "b1", "b2"}));

    joint.transform().SetPosition(Vec3(5, 0, 0));
    Frames(1);
    EXPECT_TRUE(CastNames(Vec3(0, 0, -1), Vec3(0, 0, 1)).empty());
    EXPECT_EQ(CastNames(Vec3(5, 0, -1), Vec3(0, 0, 1)).size(), 3u);

    // A yaw of 90 degrees turns local +Z onto world +X.
    joint.transform().SetRotation(EulerToQuat(Vec3(0, 90, 0)));
    Frames(1);
    // The balls, 1, 2 and 3 from the joint at x = 5, now stand at x = 6, 7 and 8, still in the
    // same order along the cast.
    EXPECT_EQ(CastNames(Vec3(4, 0, 0), Vec3(1, 0, 0)), (std::vector<std::string>{"b0", "b1", "b2"}));

    // Scaling the parent spreads the balls and grows them.
    joint.transform().SetLocalScale(Vec3(2.0f));
    Frames(1);
    auto hits = Physics::BoxCastAll(Vec3(4, 0, 0), Vec3(0.05f), IdentityQuat(), Vec3(1, 0, 0), 20.0f, ~0u);
    ASSERT_EQ(hits.size(), 3u);
    // The last ball is 3 * 2 = 6 from the joint, which is 1 beyond the cast's start. Its radius
    // has grown to 0.2 and the box reaches 0.05 ahead, which leaves 6.75.
    EXPECT_NEAR(hits[2].distance, 6.0f + 1.0f - 0.2f - 0.05f, 0.03f);
}

// A placed collider is re-read only when told of a change: each way of changing it must still
// reach the physics at the next step.
TEST_F(PhysicsComponentsTest, ChangesToAPlacedColliderReachThePhysics) {
    struct Case {
        const char* what;
        std::function<void(GameObject ball, SphereCollider& c, GameObject other)> change;
        std::optional<float> distance; // of the cast's hit on the ball, none: missed
    };
    // With the joint at z = 1 and the ball 1 further on, the untouched ball is met at 2 - 0.1 -
    // 0.05 = 1.85. A radius of 0.5 that got through gives 1.45.
    const float r = 0.1f, half = 0.05f;
    const Case cases[] = {
        {"nothing", [](GameObject, SphereCollider&, GameObject) {}, 2.0f - r - half},
        {"radius by its setter", [](GameObject, SphereCollider& c, GameObject) { c.SetRadius(0.5f); },
         2.0f - 0.5f - half},
        {"radius written, then told",
         [](GameObject, SphereCollider& c, GameObject) {
             c.radius = 0.5f;
             c.FieldsChanged();
         },
         2.0f - 0.5f - half},
        {"radius read from a file",
         [](GameObject, SphereCollider& c, GameObject) {
             // The case makes no call after reading, so the reading itself must make the new
             // radius count.
             const nlohmann::json fields{{"radius", 0.5f}};
             std::vector<PendingReference> references;
             EXPECT_EQ(ReadComponentFields(c, fields, references), "");
         },
         2.0f - 0.5f - half},
        // Listing the fields (a dump, the inspector's rows) is no change: a radius written without
        // telling stays unseen.
        {"radius written, then only listed",
         [](GameObject, SphereCollider& c, GameObject) {
             c.radius = 0.5f;
             JsonWriteVisitor dump([](ObjectId) { return std::string(); });
             c.Fields(dump);
         },
         2.0f - r - half},
        {"centre", [](GameObject, SphereCollider& c, GameObject) { c.SetCenter(Vec3(0, 0, -1)); },
         1.0f - r - half},
        {"place within its parent",
         [](GameObject ball, SphereCollider&, GameObject) {
             // The centre comes to z = 1 + 0.5 = 1.5, as the position is relative to the joint.
             ball.transform().SetLocalPosition(Vec3(0, 0, 0.5f));
         },
         1.5f - r - half},
        {"layer", [](GameObject ball, SphereCollider&, GameObject) { ball.SetLayer(0); }, std::nullopt},
        {"parent",
         [](GameObject ball, SphereCollider&, GameObject other) {
             // With false the ball keeps its local position, so under the other object it stands
             // at (5, 0, 1), well off the cast. Keeping its world position would leave it in the
             // way.
             ball.transform().SetParent(other.transform(), false);
         },
         std::nullopt},
        {"parent's scale",
         [](GameObject ball, SphereCollider&, GameObject) {
             // Scale acts on both the offset and the radius: the centre moves to 1 + 2 * 1 = 3 and
             // the radius becomes 0.2, so the hit is at 2.75.
             ball.transform().parent().SetLocalScale(Vec3(2.0f));
         },
         3.0f - 2 * r - half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject joint = world.CreateObject("Joint");
        joint.transform().SetPosition(Vec3(0, 0, 1));
        GameObject other = world.CreateObject("Other");
        other.transform().SetPosition(Vec3(5, 0, 0));
        GameObject ball = Ball("b", Vec3(0, 0, 1), joint.transform(), r, layerEnemyBody);
        // A second ball under the same joint, on the same layer but one unit above the cast's
        // path, so the cast must still report a single hit.
        Ball("neighbour", Vec3(0, 1, 0), joint.transform(), r, layerEnemyBody);
        // The collider has to be placed before the change; otherwise the new values could simply
        // be taken as its first ones and the case would prove nothing.
        Frames(2);
        c.change(ball, *ball.GetComponent<SphereCollider>(), other);
        Frames(1);
        auto hits = Physics::BoxCastAll(Vec3(0, 0, 0), Vec3(half), IdentityQuat(), Vec3(0, 0, 1), 20.0f,
                                        1u << layerEnemyBody);
        if (c.distance) {
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_EQ(hits[0].gameObject, ball);
            EXPECT_NEAR(hits[0].distance, *c.distance, 0.02f);
        } else {
            EXPECT_TRUE(hits.empty());
        }
        // The ball goes with whichever of the two is its parent by now, as the parent case hangs
        // it under the other object. A ball left behind would show up in the next case's cast.
        Destroy(joint);
        Destroy(other);
        Frames(1);
    }
}

TEST_F(PhysicsComponentsTest, DisabledInactiveAndDestroyedCollidersLeaveTheWorld) {
    GameObject joint = world.CreateObject("Joint");
    GameObject a = Ball("a", Vec3(0, 0, 1), joint.transform());
    GameObject b = Ball("b", Vec3(0, 0, 2), joint.transform());
    GameObject c = Ball("c", Vec3(0, 0, 3), joint.transform());
    Frames(1);
    auto cast = [&] { return CastNames(Vec3(0, 0, -1), Vec3(0, 0, 1)); };
    using Names = std::vector<std::string>;
    // No frame runs between these switches and the cast, so both ways of switching off, the
    // component's and the object's, must act on queries at once, and so must switching back on
    // below.
    a.GetComponent<SphereCollider>()->SetEnabled(false);
    b.SetActive(false);
    EXPECT_EQ(cast(), Names{"c"});
    a.GetComponent<SphereCollider>()->SetEnabled(true);
    b.SetActive(true);
    EXPECT_EQ(cast(), (Names{"a", "b", "c"}));
    Destroy(b);
    Frames(1);
    EXPECT_EQ(cast(), (Names{"a", "c"}));
    // A clone takes part on its own, the original's removal does not take it along.
    GameObject copy = Instantiate(c, nullptr);
    // The clone has no parent, but the joint is at the origin, so the local position (0, 0, 3) is
    // the same place in the world. The new name tells its hit from the original's.
    copy.SetName("copy");
    Destroy(c);
    Frames(1);
    EXPECT_EQ(cast(), (Names{"a", "copy"}));
}

TEST_F(PhysicsComponentsTest, DynamicBodyFallsLandsAndWritesItsPoseToTheNode) {
    Ground();
    GameObject ball = Ball("ball", Vec3(0, 2, 0), {}, 0.25f);
    Body(ball);
    // 100 frames are 2 seconds, time to drop from y = 2 and settle with the centre one radius
    // above the ground.
    Frames(100);
    EXPECT_NEAR(ball.transform().position().y, 0.25f, 0.03f);
    // Moving the node moves the body.
    ball.transform().SetPosition(Vec3(3, 5, 0));
    Frames(1);
    EXPECT_NEAR(ball.transform().position().x, 3.0f, 1e-3f);
    // Below 5 shows that the body, at rest until now, falls again; above 4.9 shows that it started
    // from the new place.
    EXPECT_LT(ball.transform().position().y, 5.0f);
    EXPECT_GT(ball.transform().position().y, 4.9f);
    // Without its Rigidbody the collider stays where the node is.
    Destroy(ball.GetComponent<Rigidbody>());
    // The removal gets a frame of its own before the height is read. After that nothing may write
    // the node, hence the exact comparison.
    Frames(1);
    float y = ball.transform().position().y;
    Frames(10);
    EXPECT_EQ(ball.transform().position().y, y);
}

// A moving body's node is written by the physics every step; whatever the game then does to that
// node (move it, turn it, scale it, hang it under another node) must reach the body at the next step.
TEST_F(PhysicsComponentsTest, GameChangesToANodeThePhysicsMovesReachTheBody) {
    struct Case {
        const char* what;
        std::function<void(GameObject, Transform)> change;
        Vec3 castFrom; // a cast along +X from here meets the ball at `distance`
        float distance;
    };
    const Case cases[] = {
        {"moved", [](GameObject b, Transform) { b.transform().SetPosition(Vec3(0, 0, 5)); }, Vec3(-2, 0, 5),
         2.0f - 0.25f - 0.05f},
        {"scaled", [](GameObject b, Transform) { b.transform().SetLocalScale(Vec3(2.0f)); }, Vec3(-2, 0, 0),
         2.0f - 0.5f - 0.05f},
        {"parented", [](GameObject b, Transform holder) { b.transform().SetParent(holder, false); },
         Vec3(-2, 0, 8), 2.0f - 0.25f - 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject holder = world.CreateObject("holder");
        holder.transform().SetPosition(Vec3(0, 0, 8));
        GameObject ball = Ball("ball", Vec3(0, 0, 0), {}, 0.25f);
        Rigidbody* rb = Body(ball, 1.0f, false);
        // A crawl too slow to see in the casts, so that the physics writes the node every step.
        rb->SetVelocity(Vec3(0, 0.001f, 0));
        // Five frames at 0.001 per second lift the ball by 0.0001, far below the 0.02 tolerance.
        Frames(5);
        c.change(ball, holder.transform());
        // Stops the crawl, so the next frame shows the game's change and no motion of the body's
        // own.
        rb->SetVelocity(Vec3(0, 0, 0));
        Frames(1);
        auto hits = Physics::BoxCastAll(c.castFrom, Vec3(0.05f), IdentityQuat(), Vec3(1, 0, 0), 20.0f, ~0u);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits[0].gameObject, ball);
        EXPECT_NEAR(hits[0].distance, c.distance, 0.02f);
        // The ball is destroyed by itself because it hangs under the holder only in the parented
        // case.
        Destroy(ball);
        Destroy(holder);
        Frames(1);
    }
}

// The poses the physics writes into the nodes of moving bodies are no change of the game's: they
// leave the log of watched changes as it was, and a move the game makes afterwards is logged again.
TEST_F(PhysicsComponentsTest, PosesThePhysicsWritesStayOutOfTheChangeLog) {
    GameObject holder = world.CreateObject("holder");
    holder.transform().SetPosition(Vec3(0, 0, 4));
    // One ball without a parent and one under a moved parent, since the pose written to a child
    // must be expressed relative to that parent. Both start at world height 3.
    const GameObject balls[] = {Ball("root", Vec3(0, 3, 0), {}, 0.25f),
                                Ball("child", Vec3(0, 3, 0), holder.transform(), 0.25f)};
    for (GameObject ball : balls) {
        Body(ball);
    }
    Frames(3);
    for (GameObject ball : balls) {
        SCOPED_TRACE(ball.name());
        ASSERT_LT(ball.transform().position().y, 3.0f); // the physics wrote its node
        EXPECT_TRUE(world.WatchedChanges().empty());
        ball.transform().SetPosition(ball.transform().position() + Vec3(1, 0, 0));
        ASSERT_EQ(world.WatchedChanges().size(), 1u);
        EXPECT_EQ(world.WatchedChanges()[0], ball.id());
        // Without this the second ball would find the first one's entry in the log and fail the
        // check for an empty one.
        world.ForgetWatchedChanges();
    }
}

// The force is added before any frame has run, so it must be kept until the first step, along with
// the mass. Force is spread over the step, -20 / 2 * 0.02 = -0.2, while Impulse acts in full, -20
// / 2 = -10.
TEST_F(PhysicsComponentsTest, ForceAddedBeforeTheFirstStepActsInIt) {
    struct Case {
        ForceMode mode;
        float vz; // mass 2, force -20
    };
    for (Case c : {Case{ForceMode::Force, -0.2f}, Case{ForceMode::Impulse, -10.0f}}) {
        GameObject ball = Ball("gun ball", Vec3(0, 10, 0));
        Rigidbody* rb = Body(ball, 2.0f, false);
        rb->AddForce(Vec3(0, 0, -20), c.mode);
        Frames(1);
        EXPECT_NEAR(rb->velocity().z, c.vz, 1e-4f);
        Destroy(ball);
        Frames(1);
    }
}

// At 150 units per second the ball covers 3 units in a step, against ground 0.02 thick and a ball
// 0.1 across. Checking only the positions at the ends of steps could miss the ground altogether.
TEST_F(PhysicsComponentsTest, FastSmallContinuousBallDoesNotPassThroughThinGround) {
    Ground(0.01f);
    GameObject ball = Ball("ball", Vec3(0, 3, 0), {}, 0.05f);
    Rigidbody* rb = Body(ball);
    rb->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    Frames(1);
    rb->SetVelocity(Vec3(0, -150, 0));
    Frames(20);
    EXPECT_GT(ball.transform().position().y, 0.0f);
}

TEST_F(PhysicsComponentsTest, OverlapSphereHonoursItsMask) {
    Ball("body", Vec3(0.5f, 0, 0), {}, 0.1f, layerEnemyBody);
    Ball("default", Vec3(-0.5f, 0, 0), {}, 0.1f, 0);
    // On the masked layer but with its near side 2.9 from the centre, so it is distance and not
    // the mask that keeps it out.
    Ball("far", Vec3(3, 0, 0), {}, 0.1f, layerEnemyBody);
    Frames(1);
    auto names = [&](uint32_t mask) {
        std::vector<std::string> out;
        for (const Ref<Collider>& c : Physics::OverlapSphere(Vec3(0), 1.0f, mask)) {
            out.push_back(c->gameObject().name());
        }
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(1u << layerEnemyBody), Names{"body"});
    EXPECT_EQ(names(1u), Names{"default"});
    // The result is not sorted before comparing, so the order counts too: the ball created first
    // comes first.
    EXPECT_EQ(names(static_cast<uint32_t>(LayerMask::GetMask({"Default", "EnemyBody"}))),
              (Names{"body", "default"}));
}

// Only the player's collider is a trigger, yet both objects must be called. The player was given
// no tag and is logged as "Untagged".
TEST_F(PhysicsComponentsTest, TriggerEntryCallsBothObjectsOncePerEntry) {
    GameObject player = world.CreateObject("Player");
    player.AddComponent<BoxCollider>()->isTrigger = true;
    auto* playerLog = player.AddComponent<TriggerRecorder>();
    GameObject enemy = world.CreateObject("Enemy");
    enemy.SetTag("Enemy");
    enemy.transform().SetPosition(Vec3(0, 0, 5));
    enemy.AddComponent<BoxCollider>();
    auto* enemyLog = enemy.AddComponent<TriggerRecorder>();
    Frames(2);
    EXPECT_TRUE(playerLog->entries.empty());
    enemy.transform().SetPosition(Vec3(0, 0, 0.5f));
    Frames(5);
    // Five frames of overlap make one entry: staying inside does not count again.
    EXPECT_EQ(playerLog->entries, std::vector<std::string>{"Enemy:Enemy"});
    EXPECT_EQ(enemyLog->entries, std::vector<std::string>{"Player:Untagged"});
    enemy.transform().SetPosition(Vec3(0, 0, 5));
    // The step with the enemy outside is what ends the overlap; moved out and back within one
    // frame, it would never have been seen to leave.
    Frames(1);
    enemy.transform().SetPosition(Vec3(0, 0, 0.5f));
    Frames(3);
    EXPECT_EQ(playerLog->entries.size(), 2u);
    // A disabled box collider (the enemy stopped) makes no entry.
    enemy.transform().SetPosition(Vec3(0, 0, 5));
    Frames(1);
    enemy.GetComponent<BoxCollider>()->SetEnabled(false);
    enemy.transform().SetPosition(Vec3(0, 0, 0.5f));
    Frames(3);
    EXPECT_EQ(playerLog->entries.size(), 2u);
}

// Changes the set of bodies and colliders while trigger entries are being delivered: the callback
// removes the arriving body, creates two new ones and adds another trigger to the zone itself.
TEST_F(PhysicsComponentsTest, AddingAndRemovingBodiesInsideTriggerCallbacksIsSafe) {
    Ground();
    GameObject zone = world.CreateObject("Zone");
    zone.transform().SetPosition(Vec3(0, 1, 0));
    zone.AddComponent<BoxCollider>()->isTrigger = true;
    auto* log = zone.AddComponent<TriggerRecorder>();
    std::vector<GameObject> spawned;
    log->onEnter = [&](Collider& other) {
        // Remove the arriving body at once (collider, body, then the object) and drop new ones.
        GameObject go = other.gameObject();
        Destroy(go.GetComponent<Rigidbody>());
        other.SetEnabled(false);
        Destroy(go);
        for (int i = 0; i < 2; ++i) {
            GameObject b = world.CreateObject("spawn");
            // Spawned balls stand 0.8 apart from x = 2 to x = 7.6, clear of one another and of the
            // zone, so they cause no entries of their own, and still above the ground, which ends
            // at x = 10.
            b.transform().SetPosition(Vec3(2.0f + 0.8f * static_cast<float>(spawned.size()), 2, 0));
            b.AddComponent<SphereCollider>()->radius = 0.2f;
            b.AddComponent<Rigidbody>();
            spawned.push_back(b);
        }
        zone.AddComponent<SphereCollider>()->isTrigger = true;
    };
    const char* const drops[] = {"drop0", "drop1", "drop2", "drop3"};
    for (int i = 0; i < 4; ++i) {
        // The drops start at heights 3 to 6, so they reach the zone one after another, with the
        // zone already changed by the earlier ones.
        GameObject b = Ball(drops[i], Vec3(0.3f * i - 0.45f, 3.0f + i, 0), {}, 0.2f);
        Body(b);
    }
    Frames(150);
    // Each drop counts once although the zone gains a trigger at every entry, because the drop's
    // collider is disabled during its first one. Four entries with two spawns each make eight
    // balls.
    EXPECT_EQ(log->entries.size(), 4u);
    EXPECT_EQ(spawned.size(), 8u);
    for (GameObject b : spawned) {
        ASSERT_TRUE(b);
        EXPECT_NEAR(b.transform().position().y, 0.2f, 0.03f); // they fell and landed
    }
    EXPECT_FALSE(world.Find("drop0"));
}

} // namespace
} // namespace engine
