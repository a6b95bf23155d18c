#pragma once
// How long the last frames took, split into simulation (physics steps, input, updates, timed
// routines), animation (tweens, animators, late updates, destroys) and rendering. The split points
// are marked by a system that runs first in the animation and render phases; it reads the clock
// only while someone records (the inspector, while open).
#include <array>
#include <cstddef>

namespace engine::inspector {

struct FrameTime {
    float simulation = 0.0f; ///< milliseconds
    float animation = 0.0f;
    float rendering = 0.0f;
    float total() const { return simulation + animation + rendering; }
};

class FrameTimes {
public:
    static constexpr size_t kCapacity = 300; ///< five seconds at 60 frames a second

    /// Around World::Frame. Begin turns the phase marks on; End reads them and adds a frame.
    void Begin();
    void End();

    size_t size() const { return count_; }
    /// Frame i of the kept ones, oldest first.
    const FrameTime& operator[](size_t i) const {
        return frames_[(next_ + kCapacity - count_ + i) % kCapacity];
    }
    /// The mean over the kept frames.
    FrameTime Mean() const;

private:
    std::array<FrameTime, kCapacity> frames_{};
    size_t next_ = 0;
    size_t count_ = 0;
    double begin_ = 0.0;
};

} // namespace engine::inspector
