#pragma once
// How often a window draws. The game marks the screens that only wait for the player (a start,
// win or lose panel; the engine's pause counts too): the window draws them at kIdleScreenRate, so
// a machine whose driver ignores vsync (a software rasteriser draws a frame of the level in some
// 25 ms of CPU) does not burn its cores on a menu. Particles still in flight (the win's confetti)
// keep the full rate until they are gone.
namespace engine {

class FrameRate {
public:
    /// Frames per second of an idle screen (a lower cap from --fps wins; --fps 0 keeps none).
    static constexpr double kIdleScreenRate = 10.0;
    static void SetIdleScreen(bool idle);
    static bool idleScreen();
};

} // namespace engine
