/*
 * Keeps one process-wide table of colour replacements and does the sums for the marks: shape from
 * alpha, distance to the outline, ink colour. Set replaces the whole table, so a pointer from Find
 * must not be kept across a Set.
 */
#include "engine/render/ColourMarks.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::vector<ColourMark>& Table() {
    static std::vector<ColourMark> marks;
    return marks;
}
} // namespace

void ColourMarks::Set(std::vector<ColourMark> marks) {
    Table() = std::move(marks);
}

const std::vector<ColourMark>& ColourMarks::Get() {
    return Table();
}

const ColourMark* ColourMarks::Find(const Color& c) {
    // About half a step of an 8-bit channel, so a colour rounded to bytes still matches. The first
    // matching entry wins.
    constexpr float kNear = 1.0f / 512.0f;
    for (const ColourMark& m : Table()) {
        if (std::abs(m.from.x - c.x) <= kNear && std::abs(m.from.y - c.y) <= kNear &&
            std::abs(m.from.z - c.z) <= kNear)
            return &m;
    }
    return nullptr;
}

MarkShape ColourMarks::AlphaShape(float alpha) {
    // Alpha 0.8125 gives 3, a Ring; rounding absorbs the error of an 8-bit alpha.
    const int s = static_cast<int>(std::lround((1.0f - alpha) * 16.0f));
    return s >= 1 && s <= 4 ? static_cast<MarkShape>(s) : MarkShape::None;
}

float ColourMarks::Distance(MarkShape shape, Vec2 q) {
    const float d = std::hypot(q.x, q.y);
    switch (shape) {
    case MarkShape::Dot:
        return d - 0.5f;
    case MarkShape::Bar:
        return std::max(std::abs(q.y) - 0.28f, std::abs(q.x) - 0.8f);
    case MarkShape::Ring:
        // A band from radius 0.36 to 0.70.
        return std::abs(d - 0.53f) - 0.17f;
    case MarkShape::Cross:
        // The nearer of two endless bars, cut off at radius 0.8.
        return std::max(std::min(std::abs(q.x), std::abs(q.y)) - 0.17f, d - 0.8f);
    case MarkShape::None:
        break;
    }
    return 1e9f;
}

Color ColourMarks::Ink(const Color& base) {
    const float luma = 0.2126f * base.x + 0.7152f * base.y + 0.0722f * base.z;
    const Vec3 rgb = luma > 0.3f ? Vec3(base) * 0.12f : glm::mix(Vec3(base), Vec3(1.0f), 0.85f);
    return Color(rgb, base.w);
}

} // namespace engine
