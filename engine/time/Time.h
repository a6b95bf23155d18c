#pragma once
// Game time of the current World (its Clock). During physics steps deltaTime is the step length.
namespace engine {

class Time {
public:
    /// Game seconds since the World started (advanced at the start of each frame).
    static float time();
    static double timeAsDouble();
    /// Length of the current frame, or of the physics step while physics-step callbacks run.
    static float deltaTime();
    /// Length of the physics step (0.02 s by default).
    static float fixedDeltaTime();
    static long long frameCount();
    static bool inFixedStep();
};

} // namespace engine
