/*
 * Checks the two conversions between window pixels and world space, against angles worked out by
 * hand and against each other. Cameras come from a shared table of poses or from the defaults of
 * CameraView. The centre and edge tests fix what ScreenPointToRay returns; the last test sends
 * points on such rays back through WorldToScreenPoint.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/CameraMath.h"

namespace engine {
namespace {

// Takes degrees. A quaternion product applies its rightmost factor to a vector first, so the
// factors stand in the reverse of the order in which they act.
glm::quat Euler(float x, float y, float z) {
    // Z first, then X, then Y.
    return glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0)) *
           glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
}

struct Pose {
    glm::vec3 position;
    glm::vec3 euler;
    float fov;
};

const Pose kPoses[] = {
    {{0, 1, -10}, {0, 0, 0}, 60},    {{3, 2, 1}, {0, 90, 0}, 60},    {{0, 0, 0}, {30, -45, 0}, 40},
    {{-5, 10, 2}, {80, 10, 20}, 90}, {{1, 1, 1}, {-20, 200, 5}, 25},
};

TEST(CameraMathTest, RayThroughTheScreenCentreRunsAlongTheCameraForward) {
    for (const auto& p : kPoses) {
        SCOPED_TRACE(testing::Message() << p.euler.x << "," << p.euler.y << "," << p.euler.z);
        CameraView cam;
        cam.position = p.position;
        cam.rotation = Euler(p.euler.x, p.euler.y, p.euler.z);
        cam.fieldOfView = p.fov;
        const glm::vec2 screen(1280, 720);
        const Ray ray = ScreenPointToRay(cam, screen * 0.5f, screen);
        const glm::vec3 forward = cam.rotation * glm::vec3(0, 0, 1);
        EXPECT_NEAR(glm::dot(ray.direction, forward), 1.0f, 1e-5f);
        // The ray starts on the near plane in front of the camera.
        EXPECT_NEAR(glm::distance(ray.origin, cam.position + forward * cam.nearClip), 0.0f, 1e-3f);
    }
}

TEST(CameraMathTest, ScreenCornersFollowTheFieldOfViewAndTheLeftHandedAxes) {
    CameraView cam; // at (0, 1, -10) looking along +Z
    cam.fieldOfView = 60;
    const glm::vec2 screen(1280, 720);
    // The middle of the top edge: with 60 degrees from bottom to top, the ray there leans up by
    // half of that, 30 degrees.
    const Ray top = ScreenPointToRay(cam, {640, 720}, screen);
    EXPECT_NEAR(glm::degrees(std::atan2(top.direction.y, top.direction.z)), 30.0f, 1e-3f);
    // Right of the screen is +X, the bottom row is y = 0.
    EXPECT_GT(ScreenPointToRay(cam, {1280, 360}, screen).direction.x, 0.5f);
    // The bottom edge is 30 degrees down, so a ray of unit length has y = -sin 30 = -0.5.
    EXPECT_LT(ScreenPointToRay(cam, {640, 0}, screen).direction.y, -0.4f);
}

TEST(CameraMathTest, WorldToScreenPointUndoesScreenPointToRay) {
    const glm::vec2 screen(800, 600);
    const glm::vec2 pixels[] = {{400, 300}, {0, 0}, {799, 10}, {123.5f, 456.25f}};
    for (const auto& p : kPoses) {
        CameraView cam;
        cam.position = p.position;
        cam.rotation = Euler(p.euler.x, p.euler.y, p.euler.z);
        cam.fieldOfView = p.fov;
        for (const auto& px : pixels) {
            SCOPED_TRACE(testing::Message() << px.x << "," << px.y);
            const Ray ray = ScreenPointToRay(cam, px, screen);
            const glm::vec3 s = WorldToScreenPoint(cam, ray.GetPoint(7.0f), screen);
            EXPECT_NEAR(s.x, px.x, 1e-2f);
            EXPECT_NEAR(s.y, px.y, 1e-2f);
            // The tightest case is pixel (0, 0) at a field of view of 90: the ray's forward part
            // is 1 / sqrt(1 + 1 + 1.78) = 0.51 of its length, so 7 units along it are still about
            // 3.6 deep.
            EXPECT_GT(s.z, 7.0f * 0.5f);
        }
    }
    CameraView cam;
    EXPECT_LT(WorldToScreenPoint(cam, {0, 1, -20}, screen).z, 0.0f); // behind the camera
}

} // namespace
} // namespace engine
