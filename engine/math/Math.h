#pragma once
// World conventions of the whole engine:
// - left-handed world: +X right, +Y up, +Z forward; metres;
// - quaternions (x, y, z, w); Euler angles in degrees applied Z first, then X, then Y
//   (q = Qy * Qx * Qz); reading them back gives each angle in [0, 360);
// - the look rotation for a direction d with up (0, 1, 0) maps +Z onto d; a yaw of +theta turns
//   +Z towards +X.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4; // r, g, b, a

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline Quat IdentityQuat() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

/// Rotation from Euler angles in degrees (Z first, then X, then Y).
Quat EulerToQuat(const Vec3& degrees);
/// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 QuatToEuler(const Quat& q);
/// Wraps an angle in degrees into [0, 360).
float WrapAngle360(float degrees);
/// Signed shortest difference (to - from) in degrees, in (-180, 180].
float DeltaAngle(float from, float to);

/// Rotation mapping +Z onto `forward` with its +Y as close to `up` as possible. Identity for a zero
/// direction; a direction parallel to `up` keeps +Y towards world +Z.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

/// Normalised linear interpolation taking the shorter arc; t is clamped to [0, 1].
Quat Nlerp(const Quat& a, const Quat& b, float t);
/// Spherical interpolation taking the shorter arc; t is clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);

/// Angle in degrees between two rotations (0 ... 180).
float AngleBetween(const Quat& a, const Quat& b);

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

/// Unit vector, or zero for a (near) zero vector.
Vec3 NormalizedOrZero(const Vec3& v);

/// Composes translation, rotation and scale into a matrix.
Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);

} // namespace engine
