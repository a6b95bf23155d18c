#pragma once
// The game clock of one World: game time, the frame count and the physics step. Its World
// advances it (engine/object/World.h tells the frame order); engine::Time reads the clock of the
// current World.
namespace engine {

struct Clock {
    /// Game seconds since the World started (advanced at the start of each frame).
    double time = 0.0;
    /// Length of the current frame.
    float frameDelta = 0.0f;
    /// Length of the physics step.
    float fixedStep = 0.02f;
    /// Frame time not yet taken by physics steps.
    double accumulator = 0.0;
    long long frame = 0;
    /// Whether physics-step callbacks are running now.
    bool inFixed = false;

    /// The frame's length, or the physics step's while physics-step callbacks run.
    float deltaTime() const { return inFixed ? fixedStep : frameDelta; }

    /// The clock engine::Time reads (its World sets it while the World is current); null when
    /// there is none.
    static const Clock* Current();
    /// Makes `clock` current and returns the one that was.
    static const Clock* MakeCurrent(const Clock* clock);
};

} // namespace engine
