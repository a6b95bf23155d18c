#pragma once
// What a shot shows the eye, all of it visual: a flash at the mouth of the barrel that fired, a
// tracer in the barrel's colour from there to where the shot stopped (fading within a tenth of a
// second), a small kick of the gun model, and where the shot stopped a "blocked" ring in the
// colour of a ball that stopped it (with a dull knock), or a little dust where a miss ended.
// Sparks on each ball taken come from the weapon (GameEffects::BallTaken).
#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

/// One shot as the eye sees it.
struct ShotView {
    enum class End { Took, Blocked, Missed };
    engine::Vec3 muzzle{0.0f};
    engine::Vec3 end{0.0f}; ///< where the shot stopped
    engine::Vec3 direction{0.0f, 0.0f, 1.0f};
    engine::Color colour{1.0f};  ///< the barrel's
    End how = End::Missed;       ///< Took: it took balls and went on to `end`
    engine::Color blocker{1.0f}; ///< the colour of the ball that stopped it (Blocked)
};

class ShotMarks : public engine::Component {
    ENGINE_COMPONENT(ShotMarks)
public:
    /// A thin cylinder (the engine's, along its local z) stretched along the shot.
    engine::GameObject tracer;
    /// The drawn gun's muzzle: flash and tracer start there (else at the weapon's muzzle), and the
    /// parts beside it that carry a GunRecoil kick back.
    engine::Transform muzzle;
    /// Seconds the tracer shows.
    float tracerLength = 0.1f;
    /// Its thickness at the start, metres; it thins to a quarter as it fades.
    float tracerWidth = 0.03f;

    void Fields(engine::FieldVisitor& v) override {
        v.Field("tracer", tracer);
        v.Field("muzzle", muzzle);
        v.Field("tracerLength", tracerLength);
        v.Field("tracerWidth", tracerWidth);
    }

    void Show(ShotView shot);

protected:
    void Update() override;

private:
    float age_ = 0.0f;
    float length_ = 0.0f;
};

/// The gun model's kick: each shot pushes the node back along its local z and lets it spring
/// back. It sits on the drawn gun only; the barrels that cast the shot never move.
class GunRecoil : public engine::Component {
    ENGINE_COMPONENT(GunRecoil)
public:
    float distance = 0.022f; ///< metres at the peak
    float length = 0.14f;    ///< seconds, there and back

    void Fields(engine::FieldVisitor& v) override {
        v.Field("distance", distance);
        v.Field("length", length);
    }

    void Kick() { age_ = 0.0f; }
    /// The push back now, metres (0 at rest).
    float Offset() const;

protected:
    void Start() override;
    // Before the late updates, so what keeps the gun in view (the player's) sees the kick.
    void Update() override;

private:
    engine::Vec3 rest_{0.0f};
    float age_ = 1e9f;
};

} // namespace Vantrok::GameLogic
