#include "engine/render/ColourMarks.h"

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
    constexpr float kNear = 1.0f / 512.0f;
    for (const ColourMark& m : Table()) {
        if (std::abs(m.from.x - c.x) <= kNear && std::abs(m.from.y - c.y) <= kNear &&
            std::abs(m.from.z - c.z) <= kNear)
            return &m;
    }
    return nullptr;
}

BallShape ColourMarks::AlphaShape(float alpha) {
    const int s = static_cast<int>(std::lround((1.0f - alpha) * 16.0f));
    return s >= 1 && s <= 4 ? static_cast<BallShape>(s) : BallShape::None;
}

} // namespace engine
