/*
 * Rotation and angle helpers, all pure functions of their arguments. Euler angles become
 * quaternions and come back through a rotation matrix, with each result passed through one
 * wrapping function that the signed angle difference also builds on. Both interpolators negate one
 * end when the dot product is negative, since q and -q are the same rotation.
 */
#include "engine/math/Math.h"

#include <cmath>

namespace engine {

Quat EulerToQuat(const Vec3& degrees) {
    const Vec3 r = degrees * kDeg2Rad;
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

float WrapAngle360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) {
        // fmod keeps the sign of its input, so -30 arrives here as -30 and leaves as 330.
        a += 360.0f;
    }
    // fmod of a tiny negative value can give exactly 360 after the addition.
    if (a >= 360.0f) {
        a -= 360.0f;
    }
    return a;
}

float DeltaAngle(float from, float to) {
    float d = WrapAngle360(to - from);
    // From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
    // Exactly 180 stays positive.
    if (d > 180.0f) {
        d -= 360.0f;
    }
    return d;
}

Vec3 QuatToEuler(const Quat& qIn) {
    const Quat q = glm::normalize(qIn);
    const glm::mat3 m = glm::mat3_cast(q); // m[col][row]
    // Rows/cols of R = Ry * Rx * Rz: R[1][2] = -sin(x), R[0][2] = sin(y)cos(x), R[2][2] = cos(y)cos(x),
    // R[1][0] = cos(x)sin(z), R[1][1] = cos(x)cos(z).
    auto R = [&](int row, int col) { return m[col][row]; };
    // Rounding can push the element just past 1, where asin gives NaN.
    const float sx = Clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y;
    float z;
    // Within about 0.8 degrees of straight up or down cos(x) nears zero, and both atan2 calls
    // would work on vanishing values.
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // Gimbal lock: put the whole turn into y.
        y = std::atan2(-R(2, 0), R(0, 0));
        // At x = 90 only y - z is defined: y = 50, z = 20 reads back as y = 30, z = 0, the same
        // rotation.
        z = 0.0f;
    }
    return Vec3(WrapAngle360(x * kRad2Deg), WrapAngle360(y * kRad2Deg), WrapAngle360(z * kRad2Deg));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-8f) {
        return IdentityQuat();
    }
    const Vec3 z = forward / len;
    Vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // Looking straight along up: pick world +Z as the reference for the x axis.
        x = glm::cross(Vec3(0, 0, 1), z);
        // Reached when forward also lies along world Z.
        if (glm::length(x) < 1e-6f) {
            x = Vec3(1, 0, 0);
        }
    }
    x = glm::normalize(x);
    const Vec3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z); // columns
    return glm::normalize(glm::quat_cast(m));
}

Quat Nlerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat bb = b;
    if (glm::dot(a, b) < 0.0f) {
        bb = -b;
    }
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
    const float len = glm::length(r);
    if (len < 1e-8f) {
        return b;
    }
    return r / len;
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat bb = b;
    if (glm::dot(a, b) < 0.0f) {
        bb = -b;
    }
    return glm::normalize(glm::slerp(a, bb, t));
}

float AngleBetween(const Quat& a, const Quat& b) {
    const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.0f * std::acos(Clamp(d, 0.0f, 1.0f)) * kRad2Deg;
}

Vec3 NormalizedOrZero(const Vec3& v) {
    const float len = glm::length(v);
    if (len < 1e-6f) {
        return Vec3(0.0f);
    }
    return v / len;
}

Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
    Mat4 m = glm::mat4_cast(r);
    // Scaling the columns applies scale before rotation.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(t, 1.0f);
    return m;
}

} // namespace engine
