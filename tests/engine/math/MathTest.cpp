#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

constexpr float kAngleTol = 0.05f; // degrees

Vec3 Rotated(const Quat& q, const Vec3& v) {
    return q * v;
}

void ExpectVecNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Signed angle of a rotation about +Y, in degrees, read from where it sends +Z.
float YawOf(const Quat& q) {
    const Vec3 f = q * Vec3(0, 0, 1);
    return std::atan2(f.x, f.z) * kRad2Deg;
}

Vec3 HorizontalDirection(float yawDegrees) {
    return Vec3(std::sin(yawDegrees * kDeg2Rad), 0.0f, std::cos(yawDegrees * kDeg2Rad));
}

} // namespace

TEST(EulerConventionTest, AppliesZThenXThenY) {
    // Z first, then X: roll +90 sends +X to +Y, pitch +90 then sends +Y to +Z.
    ExpectVecNear(Rotated(EulerToQuat(Vec3(90, 0, 90)), Vec3(1, 0, 0)), Vec3(0, 0, 1));
    // X first, then Y: pitch +90 sends +Z to -Y, which the yaw leaves alone.
    ExpectVecNear(Rotated(EulerToQuat(Vec3(90, 90, 0)), Vec3(0, 0, 1)), Vec3(0, -1, 0));
    // A yaw of +90 turns +Z towards +X; a pitch of +90 turns +Z down.
    ExpectVecNear(Rotated(EulerToQuat(Vec3(0, 90, 0)), Vec3(0, 0, 1)), Vec3(1, 0, 0));
    ExpectVecNear(Rotated(EulerToQuat(Vec3(90, 0, 0)), Vec3(0, 0, 1)), Vec3(0, -1, 0));
    // A roll of +90 turns +X towards +Y.
    ExpectVecNear(Rotated(EulerToQuat(Vec3(0, 0, 90)), Vec3(1, 0, 0)), Vec3(0, 1, 0));
}

TEST(EulerConventionTest, ReadBackRoundTripsInto0To360) {
    const Vec3 cases[] = {
        {0, 0, 0},     {10, 20, 30}, {-10, -20, -30}, {45, 270, 0},    {0, 0, 270},
        {0, 0, 360},   {89, 10, 5},  {-89, 190, 350}, {30, -180, 90},  {0, 720, 0},
        {60, 45, 179}, {0, -90, 0},  {359, 359, 359}, {15, 400, -400},
    };
    for (const Vec3& e : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
        const Vec3 back = QuatToEuler(EulerToQuat(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Pitch within (-90, 90): the read-back angles are the given ones, wrapped.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(DeltaAngle(back[i], e[i]), 0.0f, kAngleTol) << "axis " << i;
        }
    }
}

TEST(EulerConventionTest, ReadBackGivesTheSameRotationBeyondAQuarterPitch) {
    const Vec3 cases[] = {{120, 30, 10}, {180, 0, 0}, {90, 30, 0}, {270, 45, 0}, {-100, 200, 300}};
    for (const Vec3& e : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
        const Quat q = EulerToQuat(e);
        const Vec3 back = QuatToEuler(q);
        EXPECT_LT(AngleBetween(q, EulerToQuat(back)), kAngleTol);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
}

TEST(AngleHelpersTest, WrapAndShortestDifference) {
    const struct {
        float from, to, delta;
    } cases[] = {
        {270, 360, 90}, {270, 0, 90},  {0, 270, -90},     {350, 10, 20}, {10, 350, -20},
        {0, 180, 180},  {0, 540, 180}, {90, 90 + 720, 0}, {-30, 30, 60}, {0, -181, 179},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(DeltaAngle(c.from, c.to), c.delta, 1e-3f);
    }
    EXPECT_FLOAT_EQ(WrapAngle360(-90.0f), 270.0f);
    EXPECT_FLOAT_EQ(WrapAngle360(720.0f), 0.0f);
    // A tiny negative angle must not wrap to exactly 360.
    EXPECT_LT(WrapAngle360(-1e-7f), 360.0f);
    EXPECT_GE(WrapAngle360(-1e-7f), 0.0f);
}

TEST(LookRotationTest, MapsForwardOntoTheDirectionWithWorldUp) {
    const Vec3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, -1, 2}, {0.2f, 0, -5}};
    for (const Vec3& d : dirs) {
        SCOPED_TRACE(testing::Message() << "dir " << d.x << " " << d.y << " " << d.z);
        const Quat q = LookRotation(d);
        ExpectVecNear(Rotated(q, Vec3(0, 0, 1)), glm::normalize(d));
        // No roll: the rotated right axis stays horizontal, the up axis points upwards.
        EXPECT_NEAR(Rotated(q, Vec3(1, 0, 0)).y, 0.0f, 1e-5f);
        EXPECT_GT(Rotated(q, Vec3(0, 1, 0)).y, 0.0f);
    }
    // Degenerate directions stay finite.
    EXPECT_LT(AngleBetween(LookRotation(Vec3(0)), IdentityQuat()), kAngleTol);
    ExpectVecNear(Rotated(LookRotation(Vec3(0, 2, 0)), Vec3(0, 0, 1)), Vec3(0, 1, 0));
}

TEST(LookRotationTest, YawReadBackLiesIn0To360AndMatchesTheHeading) {
    for (float yaw = -350.0f; yaw <= 350.0f; yaw += 25.0f) {
        SCOPED_TRACE(testing::Message() << "yaw " << yaw);
        const Vec3 e = QuatToEuler(LookRotation(HorizontalDirection(yaw)));
        EXPECT_GE(e.y, 0.0f);
        EXPECT_LT(e.y, 360.0f);
        EXPECT_NEAR(DeltaAngle(e.y, yaw), 0.0f, kAngleTol);
        EXPECT_NEAR(DeltaAngle(e.x, 0.0f), 0.0f, kAngleTol);
        EXPECT_NEAR(DeltaAngle(e.z, 0.0f), 0.0f, kAngleTol);
    }
    // An enemy straight to the left reads 270, not -90.
    EXPECT_NEAR(QuatToEuler(LookRotation(Vec3(-1, 0, 0))).y, 270.0f, kAngleTol);
}

// The player's turn to an enemy keeps only the y part of the look rotation: the unit quaternion
// normalised from (0, Y, 0, 1) turns by 2 atan(Y), which is less than the enemy's heading.
TEST(LookRotationTest, TurnFromTheYPartAloneIsTwoAtanY) {
    const struct {
        float enemyYaw;
        float turn;
    } cases[] = {
        {0.0f, 0.0f}, {30.0f, 29.02f}, {90.0f, 70.53f}, {180.0f, 90.0f}, {-30.0f, -29.02f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "enemy at " << c.enemyYaw);
        const Vec3 player(0, 1, -10);
        const Vec3 enemy = player + HorizontalDirection(c.enemyYaw) * 7.0f;
        const Quat look = LookRotation(enemy - player);
        const float Y = look.y;
        const Quat turn = glm::normalize(Quat(1.0f, 0.0f, Y, 0.0f));
        EXPECT_NEAR(2.0f * std::atan(Y) * kRad2Deg, c.turn, kAngleTol);
        EXPECT_NEAR(YawOf(turn), c.turn, kAngleTol);
        EXPECT_NEAR(AngleBetween(turn, IdentityQuat()), std::fabs(c.turn), kAngleTol);
        // Read back as Euler angles the turn is a pure yaw in [0, 360).
        const Vec3 e = QuatToEuler(turn);
        EXPECT_NEAR(e.y, WrapAngle360(c.turn), kAngleTol);
        EXPECT_NEAR(DeltaAngle(e.x, 0.0f), 0.0f, kAngleTol);
    }
}

TEST(InterpolationTest, NlerpTakesTheShortArcAndStaysUnit) {
    const Quat a = EulerToQuat(Vec3(0, 10, 0));
    const Quat b = EulerToQuat(Vec3(0, 80, 0));
    EXPECT_LT(AngleBetween(Nlerp(a, b, 0.0f), a), kAngleTol);
    EXPECT_LT(AngleBetween(Nlerp(a, b, 1.0f), b), kAngleTol);
    // Halfway between symmetric rotations is their middle (nlerp is exact at 0.5).
    EXPECT_NEAR(YawOf(Nlerp(a, b, 0.5f)), 45.0f, kAngleTol);
    // t is clamped.
    EXPECT_LT(AngleBetween(Nlerp(a, b, 2.0f), b), kAngleTol);
    EXPECT_LT(AngleBetween(Nlerp(a, b, -1.0f), a), kAngleTol);
    // The negated quaternion is the same rotation: interpolation must not go the long way round.
    const Quat bNeg = -b;
    EXPECT_NEAR(YawOf(Nlerp(a, bNeg, 0.5f)), 45.0f, kAngleTol);
    EXPECT_NEAR(YawOf(Slerp(a, bNeg, 0.5f)), 45.0f, kAngleTol);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
        EXPECT_NEAR(glm::length(Nlerp(a, bNeg, t)), 1.0f, 1e-5f);
    }
    // 350 -> 10 about Y passes through 0, not 180.
    EXPECT_NEAR(YawOf(Nlerp(EulerToQuat(Vec3(0, 350, 0)), EulerToQuat(Vec3(0, 10, 0)), 0.5f)), 0.0f,
                kAngleTol);
}

TEST(InterpolationTest, SlerpMovesAtAnEvenRate) {
    const Quat a = IdentityQuat();
    const Quat b = EulerToQuat(Vec3(0, 120, 0));
    for (int i = 0; i <= 8; ++i) {
        const float t = i / 8.0f;
        EXPECT_NEAR(YawOf(Slerp(a, b, t)), 120.0f * t, kAngleTol);
    }
}

TEST(ClampHelpersTest, ClampAndNormalize) {
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
    EXPECT_EQ(Clamp(5.0f, -1.0f, 2.0f), 2.0f);
    EXPECT_EQ(NormalizedOrZero(Vec3(0.0f)), Vec3(0.0f));
    ExpectVecNear(NormalizedOrZero(Vec3(0, 0, 3)), Vec3(0, 0, 1));
}
