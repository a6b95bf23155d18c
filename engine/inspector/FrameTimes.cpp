/*
 * Times a frame by reading a steady clock at Begin, at the first animation and render callbacks
 * and at End, and keeps the results in a ring. Begin and End must come in pairs around the frame.
 * The phase marks are shared globals, so only one FrameTimes can record at a time.
 */
#include "engine/inspector/FrameTimes.h"

#include "engine/object/WorldSystem.h"

#include <algorithm>
#include <chrono>

namespace engine::inspector {

namespace {

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Phase marks of the frame being timed; < 0 until the phase starts.
bool g_marking = false;
double g_animationStart = -1.0;
double g_renderStart = -1.0;

/// Runs first in its phases (the lowest priority) and notes when they start.
class FrameMarks : public WorldSystem {
public:
    void OnAnimate(float) override {
        if (g_marking && g_animationStart < 0.0) {
            g_animationStart = Now();
        }
    }
    void OnRender() override {
        if (g_marking && g_renderStart < 0.0) {
            g_renderStart = Now();
        }
    }
};

ENGINE_REGISTER_SYSTEM(FrameMarks, -1000);

} // namespace

void FrameTimes::Begin() {
    g_marking = true;
    g_animationStart = -1.0;
    g_renderStart = -1.0;
    begin_ = Now();
}

void FrameTimes::End() {
    const double end = Now();
    g_marking = false;
    // A phase that never started gets a length of zero, its start falling back to a later mark.
    // Begin at 10 ms, marks at 14 and 15 and an end at 20 give 4, 1 and 5 ms.
    const double animation = g_animationStart < 0.0 ? end : g_animationStart;
    const double render = g_renderStart < 0.0 ? end : std::max(g_renderStart, animation);
    FrameTime& f = frames_[next_];
    f.simulation = static_cast<float>(animation - begin_);
    f.animation = static_cast<float>(render - animation);
    f.rendering = static_cast<float>(end - render);
    // Once the ring is full, the next frame overwrites the oldest.
    next_ = (next_ + 1) % kCapacity;
    count_ = std::min(count_ + 1, kCapacity);
}

FrameTime FrameTimes::Mean() const {
    FrameTime m;
    for (size_t i = 0; i < count_; ++i) {
        m.simulation += frames_[i].simulation;
        m.animation += frames_[i].animation;
        m.rendering += frames_[i].rendering;
    }
    if (count_ > 0) {
        const float n = static_cast<float>(count_);
        m.simulation /= n;
        m.animation /= n;
        m.rendering /= n;
    }
    return m;
}

} // namespace engine::inspector
