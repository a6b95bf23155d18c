#include "engine/physics/detail/PoseIntegration.h"

#include <LinearMath/btTransformUtil.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace engine {
namespace {

// Every float of the pose, the rows' and origin's unused fourth ones too.
bool SameBits(const btTransform& a, const btTransform& b) {
    static_assert(sizeof(btTransform) == 16 * sizeof(btScalar));
    return std::memcmp(&a, &b, sizeof(btTransform)) == 0;
}

// The poses integrated side by side, against Bullet's integration of each: how many differ.
// Every other pose is integrated in place.
int Differing(const std::vector<btTransform>& poses, const std::vector<btVector3>& linear,
              const std::vector<btVector3>& angular, btScalar step) {
    std::vector<btTransform> expected(poses.size()), inPlace = poses, apart(poses.size());
    std::vector<detail::PoseStep> steps;
    for (size_t i = 0; i < poses.size(); ++i) {
        btTransformUtil::integrateTransform(poses[i], linear[i], angular[i], step, expected[i]);
        if (i % 2 == 0) {
            steps.push_back({&inPlace[i], &linear[i], &angular[i], &inPlace[i]});
        } else {
            steps.push_back({&poses[i], &linear[i], &angular[i], &apart[i]});
        }
    }
    detail::IntegratePoses(steps.data(), static_cast<int>(steps.size()), step);
    int differing = 0;
    for (size_t i = 0; i < poses.size(); ++i) {
        differing += SameBits(expected[i], i % 2 == 0 ? inPlace[i] : apart[i]) ? 0 : 1;
    }
    return differing;
}

// Each pose as Bullet's integrateTransform leaves it, including where a sine and cosine taken
// together or skipped at a zero angle could differ: no turn, turns below the Taylor threshold, at
// it, large ones Bullet limits to a quarter turn a step, rotations through each branch of Bullet's
// matrix-to-quaternion conversion, and a basis with no rotation in it (kept as it is). Each pose
// goes through every lane, beside poses that turn and poses that do not.
TEST(PoseIntegrationTest, PosesComeOutBitForBitAsBulletIntegratesThem) {
    const btScalar threshold = ANGULAR_MOTION_THRESHOLD;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        btVector3 angular;
        btScalar step;
    };
    const Case cases[] = {
        {"no turn", btVector3(0, 0, 0), 1.f / 60},
        {"no turn, negative zeros", btVector3(-0.f, 0, -0.f), 1.f / 60},
        {"no turn over no time", btVector3(0, 0, 0), 0},
        {"no turn over an endless step", btVector3(0, 0, 0), inf},
        {"a turn within the epsilon", btVector3(1e-4f, -2e-4f, 1e-4f), 1.f / 60},
        {"a small turn, Taylor's series", btVector3(5e-4f, 3e-4f, -4e-4f), 1.f / 60},
        {"at the Taylor threshold", btVector3(0.001f, 0, 0), 1.f / 60},
        {"just past it", btVector3(0, std::nextafter(0.001f, 1.f), 0), 1.f / 60},
        {"a rolling ball", btVector3(3.1f, -0.4f, 7.9f), 1.f / 60},
        {"a spin", btVector3(-20, 11, 4), 1.f / 120},
        {"limited to a quarter turn", btVector3(90, 80, -70), 1.f / 60},
        {"exactly at the limit", btVector3(threshold * 60, 0, 0), 1.f / 60},
        {"a sliver of a step", btVector3(2, 3, 1), 1.f / 60 * 1e-3f},
        {"a subnormal step", btVector3(2, 3, 1), 1e-39f},
        {"a negative step", btVector3(2, -3, 1), -1.f / 60},
        {"an endless spin", btVector3(inf, 0, 1), 1.f / 60},
        {"a spin of NaNs", btVector3(std::nanf(""), 0, 1), 1.f / 60},
    };
    const btTransform poses[] = {
        btTransform(btQuaternion::getIdentity(), btVector3(1, 2, 3)),
        btTransform(btQuaternion(btVector3(1, 2, 3).normalized(), 0.7f), btVector3(-4, 0.5f, 2)),
        btTransform(btQuaternion(btVector3(1, 0, 0), SIMD_PI * 0.97f),
                    btVector3(0, 0, 0)), // trace < 0, x largest
        btTransform(btQuaternion(btVector3(0, 1, 0), SIMD_PI * 0.97f), btVector3(0, 0, 0)), // y largest
        btTransform(btQuaternion(btVector3(0, 0, 1), SIMD_PI * 0.97f), btVector3(0, 0, 0)), // z largest
        btTransform(btQuaternion(btVector3(1, 1, 0).normalized(), SIMD_PI), btVector3(7, 7, 7)),
        btTransform(btMatrix3x3(std::nanf(""), 0, 0, 0, 1, 0, 0, 0, 1), btVector3(1, 1, 1)),
    };
    const btVector3 linear(0.3f, -9.81f / 60, 2.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<btTransform> batch;
        std::vector<btVector3> linears, angulars;
        for (int lane = 0; lane < 4; ++lane) {
            for (size_t p = 0; p < std::size(poses); ++p) {
                batch.push_back(poses[(p + lane) % std::size(poses)]);
                linears.push_back(linear);
                angulars.push_back((p + lane) % 3 == 0 ? btVector3(1, -2, 0.5f) : c.angular);
            }
        }
        EXPECT_EQ(Differing(batch, linears, angulars, c.step), 0);
    }
}

// Many poses and velocities at random (a count that leaves three poses for Bullet's own code),
// and bodies integrated over many steps, their rounding carried from step to step.
TEST(PoseIntegrationTest, RandomPosesAndLongRunsMatchBullet) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    std::uniform_real_distribution<float> scale(-6.f, 2.f); // angular speeds from 1e-6 to 100
    std::vector<btTransform> poses;
    std::vector<btVector3> linears, angulars;
    for (int i = 0; i < 20003; ++i) {
        const btVector3 axis(unit(random), unit(random), unit(random));
        poses.emplace_back(
            btQuaternion(axis.fuzzyZero() ? btVector3(0, 0, 1) : axis.normalized(), SIMD_PI * unit(random)),
            btVector3(unit(random), unit(random), unit(random)) * 10);
        angulars.push_back(btVector3(unit(random), unit(random), unit(random)) *
                           std::pow(10.f, scale(random)));
        linears.emplace_back(unit(random), unit(random), unit(random));
    }
    EXPECT_EQ(Differing(poses, linears, angulars, 1.f / 60), 0);
    EXPECT_EQ(Differing(poses, linears, angulars, 1.f / 120 * 0.37f), 0);

    std::vector<btTransform> bullet(4, btTransform::getIdentity()), own = bullet;
    int differing = 0;
    for (int i = 0; i < 3000; ++i) {
        const btVector3 linear(1, 0, 0);
        btVector3 angular[4];
        std::vector<detail::PoseStep> steps;
        for (int k = 0; k < 4; ++k) {
            angular[k] = btVector3(std::sin(i * 0.01f * (k + 1)) * 5, 3.f - k, i % (50 + k) == 0 ? 0 : 0.2f);
            btTransform next;
            btTransformUtil::integrateTransform(bullet[k], linear, angular[k], 1.f / 60, next);
            bullet[k] = next;
            steps.push_back({&own[k], &linear, &angular[k], &own[k]});
        }
        detail::IntegratePoses(steps.data(), 4, 1.f / 60);
    }
    for (int k = 0; k < 4; ++k) {
        differing += SameBits(bullet[k], own[k]) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace engine
