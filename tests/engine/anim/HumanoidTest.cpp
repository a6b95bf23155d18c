// The stored humanoid: its skeleton, its controller and what its clips do to the joints.
#include "engine/anim/Animator.h"
#include "engine/resources/Resources.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace engine;

namespace {

// SetUp loads this template for the shared model, and the parameter test loads it again for a
// second instance.
constexpr const char* kPrefab = "Prefabs/Characters/Humanoid";

// Every joint with the parent it must hang from; Root_M sits directly under the model's own node,
// Humanoid. The clip test walks the same table for its ground check, so a joint added here is held
// to that limit too.
const struct {
    const char* joint;
    const char* parent;
} kSkeleton[] = {
    {"Root_M", "Humanoid"},    {"Spine1_M", "Root_M"},    {"Chest_M", "Spine1_M"},   {"Neck_M", "Chest_M"},
    {"Head_M", "Neck_M"},      {"Shoulder_L", "Chest_M"}, {"Elbow_L", "Shoulder_L"}, {"Wrist_L", "Elbow_L"},
    {"Shoulder_R", "Chest_M"}, {"Elbow_R", "Shoulder_R"}, {"Wrist_R", "Elbow_R"},    {"Hip_L", "Root_M"},
    {"Knee_L", "Hip_L"},       {"Ankle_L", "Knee_L"},     {"Toes_L", "Ankle_L"},     {"Hip_R", "Root_M"},
    {"Knee_R", "Hip_R"},       {"Ankle_R", "Knee_R"},     {"Toes_R", "Ankle_R"},
};

// Depth-first search below t: each child is compared before its own subtree is entered, and t
// itself is not compared. If a name occurs twice, the first one met in that order wins. With no
// match the result is an empty Transform, which tests as false and lets the recursion move on to
// the next sibling.
Transform FindDeep(Transform t, const std::string& name) {
    for (const Transform& c : t.children()) {
        if (c.name() == name) {
            return c;
        }
        if (Transform f = FindDeep(c, name)) {
            return f;
        }
    }
    return {};
}

class HumanoidTest : public testing_support::WorldTest {
protected:
    // The asset root has to be set before the template is loaded, and the scene is made before the
    // instance. A failed ASSERT here makes googletest skip the test body, so the tests use model
    // and animator without checking them again.
    void SetUp() override {
        Resources::SetRoot(testing_support::RepoAssets());
        world.CreateScene("Test");
        const GameObject tmpl = Resources::LoadTemplate(kPrefab);
        ASSERT_TRUE(tmpl) << "the humanoid prefab must load";
        model = Instantiate(tmpl);
        animator = model.GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
    }
    // Looks only beneath model, so a second humanoid in the scene is not picked up. An unknown
    // name gives an empty Transform.
    Transform J(const char* name) const { return FindDeep(model.transform(), name); }
    /// Height of a joint above the model's own node.
    float Height(const char* name) const { return J(name).position().y - model.transform().position().y; }

    GameObject model;
    // Found on model in SetUp and not deleted by the fixture.
    Animator* animator = nullptr;
};

} // namespace

// No frame is run in this test, so the joints are read as instantiated, before a clip is stepped.
TEST_F(HumanoidTest, SkeletonIsAnAlignedTPoseOfHumanSize) {
    for (const auto& s : kSkeleton) {
        SCOPED_TRACE(s.joint);
        const Transform j = J(s.joint);
        // Stops here for a missing joint, before its parent and rotation are read.
        ASSERT_TRUE(j);
        EXPECT_EQ(j.parent().name(), s.parent);
        EXPECT_LT(AngleBetween(j.rotation(), IdentityQuat()), 1e-3f); // world-aligned rest frames
    }
    EXPECT_NEAR(Height("Root_M"), 0.88f, 0.02f); // hips low enough that the leg rings meet the feet
    EXPECT_GT(Height("Head_M"), 1.5f);           // plus a head ball: 1.6 to 1.8 m
    EXPECT_LT(Height("Head_M"), 1.65f);
    // Arms straight out along X at one height; _L on -X, _R on +X (the model faces +Z).
    for (const char* side : {"_L", "_R"}) {
        SCOPED_TRACE(side);
        // Mirrors the left side so that one comparison serves both: a left shoulder at x = -0.15
        // becomes 0.15 and passes the 0.1 limit.
        const float sign = std::string(side) == "_L" ? -1.0f : 1.0f;
        const Vec3 shoulder = J(("Shoulder" + std::string(side)).c_str()).position();
        const Vec3 elbow = J(("Elbow" + std::string(side)).c_str()).position();
        const Vec3 wrist = J(("Wrist" + std::string(side)).c_str()).position();
        EXPECT_GT(sign * shoulder.x, 0.1f);
        // The limits add up along the arm: the shoulder is past 0.1, so the elbow is past 0.3 and
        // the wrist past 0.5.
        EXPECT_GT(sign * elbow.x, sign * shoulder.x + 0.2f);
        EXPECT_GT(sign * wrist.x, sign * elbow.x + 0.2f);
        EXPECT_FLOAT_EQ(elbow.y, shoulder.y);
        EXPECT_FLOAT_EQ(wrist.y, shoulder.y);
        EXPECT_FLOAT_EQ(wrist.z, shoulder.z);
        const Vec3 ankle = J(("Ankle" + std::string(side)).c_str()).position();
        const Vec3 toes = J(("Toes" + std::string(side)).c_str()).position();
        // These are world heights, not taken relative to the model as Height() does, so they rely
        // on the model standing at ground level.
        EXPECT_NEAR(ankle.y, 0.1f, 0.03f);
        EXPECT_GT(toes.z, ankle.z + 0.05f); // feet point forward, +Z
        EXPECT_GE(toes.y, 0.0f);
    }
}

TEST_F(HumanoidTest, ControllerHasTheFourStatesAndTheirParameters) {
    Frames(1);
    const AnimatorController* c = animator->controllerAsset();
    ASSERT_NE(c, nullptr);
    // The list must match in order and length, while the states below are looked up one by one,
    // with index 0 counting as found.
    EXPECT_EQ(c->parameters, std::vector<std::string>({"IsWalk", "IsWalkByHit", "IsProne"}));
    for (const char* s : {"Idle", "Walk", "HitWalk", "Prone"}) {
        EXPECT_GE(c->StateIndex(s), 0) << s;
    }
    EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(HumanoidTest, ParametersLeadFromIdleThroughWalkAndHitWalkToProne) {
    testing_support::LogCapture log;
    // Away from the origin and turned round, so that a clip writing to the model's own node would
    // show up in the comparison after the steps.
    model.transform().SetPosition(Vec3(2, 0, 10));
    model.transform().SetRotation(EulerToQuat(Vec3(0, 180, 0)));
    const Vec3 pos = model.transform().position();
    const Quat rot = model.transform().rotation();
    const struct {
        const char* parameter;
        const char* state;
    } steps[] = {{"IsWalk", "Walk"}, {"IsWalkByHit", "HitWalk"}, {"IsProne", "Prone"}};
    Frames(10);
    EXPECT_EQ(animator->currentState(), "Idle");
    for (const auto& s : steps) {
        // Earlier parameters are not cleared, so by the last step all three are on and Prone still
        // has to win. One frame must be enough to change state; the 40 after it show that the
        // state holds.
        animator->SetBool(s.parameter, true);
        Frames(1);
        EXPECT_EQ(animator->currentState(), s.state);
        Frames(40);
        EXPECT_EQ(animator->currentState(), s.state); // parameters stay on: no way back
    }
    EXPECT_EQ(model.transform().position(), pos);
    EXPECT_LT(AngleBetween(model.transform().rotation(), rot), 1e-4f);
    // The capture began before the first frame, so this covers the whole walk through the states.
    EXPECT_EQ(log.CountLevel(LogLevel::Warning) + log.CountLevel(LogLevel::Error), 0);

    // Prone from idle, directly.
    GameObject other = Instantiate(Resources::LoadTemplate(kPrefab));
    auto* a = other.GetComponent<Animator>();
    Frames(1);
    // Only IsProne is set on this animator, so Prone has to be reachable without passing through
    // Walk or HitWalk.
    a->SetBool("IsProne", true);
    Frames(1);
    EXPECT_EQ(a->currentState(), "Prone");
}

// Over one cycle of each clip, sampled every frame, with the model turned like an enemy.
TEST_F(HumanoidTest, ClipsKeepFeetOnTheGroundWhileWalkingAndTheHeadLowWhenProne) {
    model.transform().SetPosition(Vec3(1, 0, 12));
    model.transform().SetRotation(EulerToQuat(Vec3(0, 180, 0)));
    // Heights are measured from the model's node. A lift of 0 asks for no foot movement, as in
    // Idle and Prone. Prone must stay last, because the checks after the loop read the pose it
    // leaves behind.
    const struct {
        const char* state;
        float lowestFootMin, lowestFootMax; // the lower ankle, every sample
        float liftAtLeast;                  // how high an ankle rises at some point
        float headMin, headMax;
    } cases[] = {
        {"Idle", 0.05f, 0.15f, 0.0f, 1.5f, 1.7f},
        {"Walk", 0.05f, 0.15f, 0.05f, 1.45f, 1.7f},
        {"HitWalk", 0.05f, 0.15f, 0.05f, 1.35f, 1.7f},
        {"Prone", 0.0f, 0.5f, 0.0f, 0.1f, 0.45f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(animator->Play(c.state));
        const AnimatorController* ctrl = animator->controllerAsset();
        // The index is cast to an unsigned type, so the state must exist; a negative result would
        // become a huge subscript.
        const float cycle = ctrl->states[static_cast<size_t>(ctrl->StateIndex(c.state))].clip->length;
        float highestAnkle = 0.0f;
        float lowestAnkle = 10.0f;
        // The length is in seconds and the fraction of a frame is dropped: 0.99 s gives 59
        // samples, not 59.4.
        const int frames = static_cast<int>(cycle * 60.0f);
        for (int f = 0; f < frames; ++f) {
            world.Frame(1.0f / 60.0f);
            const float l = Height("Ankle_L");
            const float r = Height("Ankle_R");
            // The lower ankle stands for the planted foot, so the other one may swing freely
            // without breaking the ground limits.
            const float lower = std::min(l, r);
            EXPECT_GE(lower, c.lowestFootMin) << "frame " << f;
            EXPECT_LE(lower, c.lowestFootMax) << "frame " << f;
            highestAnkle = std::max({highestAnkle, l, r});
            lowestAnkle = std::min(lowestAnkle, lower);
            EXPECT_GE(Height("Head_M"), c.headMin) << "frame " << f;
            EXPECT_LE(Height("Head_M"), c.headMax) << "frame " << f;
            // No joint sinks into the ground.
            for (const auto& s : kSkeleton) {
                EXPECT_GT(Height(s.joint), -0.02f) << s.joint << " frame " << f;
            }
        }
        // Spread over both ankles and the whole cycle: a top of 0.17 and a bottom of 0.08 give a
        // lift of 0.09. A clip too short for a single sample leaves 0 - 10 = -10 and fails even
        // where the lift is 0.
        EXPECT_GE(highestAnkle - lowestAnkle, c.liftAtLeast);
    }
    // Prone: the body lies along the model's forward axis, head in front of the hips.
    const Vec3 fwd = model.transform().forward();
    // The dot product measures distance along the facing direction, whichever way the model is
    // turned. Turned by 180 degrees it faces -Z, so a head 0.5 further towards -Z than the hips
    // gives +0.5, and ankles behind them give a negative value.
    EXPECT_GT(glm::dot(J("Head_M").position() - J("Root_M").position(), fwd), 0.4f);
    EXPECT_LT(glm::dot(J("Ankle_L").position() - J("Root_M").position(), fwd), -0.5f);
}
