#include "game/effects/GameEffects.h"

#include "game/core/GameMgr.h"

#include "engine/render/Particles.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace GameEffects {

namespace {

engine::Color ColourOf(ColorEeum c) {
    const Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    return gm != nullptr ? gm->ColorOf(c) : engine::Color(1.0f);
}

engine::Color Paler(const engine::Color& c, float towardsWhite, float alpha = 1.0f) {
    return engine::Color(glm::mix(engine::Vec3(c), engine::Vec3(1.0f), towardsWhite), alpha);
}

using engine::ParticleShape;

// One burst of an effect: its look (everything but where it starts and its colour) and how its
// colour comes from the one it is given.
struct Burst {
    enum class Colour { Given, Paler, Own };
    engine::ParticleBurst look;
    Colour colour = Colour::Paler; ///< Own keeps look.color, whatever colour it is given
    float paler = 0.0f;            ///< share of the way from the given colour to white
    float alpha = 1.0f;            ///< of the paler colour
};

// Every burst of the game, in one list to tune by eye. Times in seconds, sizes in metres (the end
// size a share of the start), gravity a share of 9.81 m/s^2 (negative: it rises).

// Sparks where a shot takes a ball.
const Burst kBallTaken{.look = {.count = 4,
                                .shape = ParticleShape::Spark,
                                .speed = 2.2f,
                                .lifetime = 0.22f,
                                .size = 0.022f,
                                .endSize = 0.2f,
                                .gravity = 0.5f,
                                .drag = 2.0f},
                       .paler = 0.4f};
// A puff of dust, drifting up, where a body part falls away.
const Burst kPartDisperses{.look = {.spawnHalfExtents = engine::Vec3(0.05f),
                                    .count = 10,
                                    .shape = ParticleShape::Puff,
                                    .speed = 0.5f,
                                    .lifetime = 0.7f,
                                    .size = 0.07f,
                                    .endSize = 2.2f,
                                    .gravity = -0.04f,
                                    .drag = 2.5f},
                           .paler = 0.7f,
                           .alpha = 0.6f};
// An enemy falling apart: a cloud of its colour, then paler sparks.
const Burst kFallsApart[] = {
    {.look = {.spawnHalfExtents = engine::Vec3(0.15f, 0.4f, 0.1f),
              .count = 56,
              .shape = ParticleShape::Puff,
              .speed = 3.0f,
              .lifetime = 0.9f,
              .size = 0.09f,
              .endSize = 0.2f,
              .gravity = 0.7f,
              .drag = 1.5f},
     .colour = Burst::Colour::Given},
    {.look = {.spawnHalfExtents = engine::Vec3(0.15f, 0.4f, 0.1f),
              .count = 24,
              .shape = ParticleShape::Spark,
              .speed = 4.5f,
              .lifetime = 0.5f,
              .size = 0.035f,
              .endSize = 0.2f,
              .gravity = 0.7f,
              .drag = 1.5f},
     .paler = 0.5f},
};
// A pop where a ball enters the gun: a body's worth arrives within a second, so each is small.
const Burst kBallEntersGun{.look = {.count = 3,
                                    .shape = ParticleShape::Spark,
                                    .speed = 0.8f,
                                    .lifetime = 0.15f,
                                    .size = 0.01f,
                                    .endSize = 0.3f,
                                    .gravity = 0.0f,
                                    .drag = 4.0f},
                           .paler = 0.3f};
// The muzzle flash: a bright core that lives five frames at 60 Hz, then sparks along the shot
// (their direction is the shot's).
const Burst kMuzzleCore{.look = {.count = 1,
                                 .shape = ParticleShape::Spark,
                                 .speed = 0.0f,
                                 .speedJitter = 0.0f,
                                 .lifetime = 0.09f,
                                 .lifetimeJitter = 0.0f,
                                 .size = 0.09f,
                                 .endSize = 0.5f,
                                 .gravity = 0.0f,
                                 .drag = 0.0f},
                        .paler = 0.65f};
const Burst kMuzzleSparks{.look = {.count = 6,
                                   .shape = ParticleShape::Spark,
                                   .spread = 0.2f,
                                   .speed = 2.5f,
                                   .speedJitter = 0.4f,
                                   .lifetime = 0.09f,
                                   .lifetimeJitter = 0.0f,
                                   .size = 0.01f,
                                   .endSize = 0.3f,
                                   .gravity = 0.0f,
                                   .drag = 0.0f},
                          .paler = 0.4f};
// One dot of the ring round a blocking ball (a bright core: it shows over a body of its colour).
const Burst kBlockedDot{.look = {.count = 1,
                                 .shape = ParticleShape::Spark,
                                 .spread = 0.0f,
                                 .speed = 0.6f,
                                 .speedJitter = 0.0f,
                                 .lifetime = 0.45f,
                                 .lifetimeJitter = 0.0f,
                                 .size = 0.05f,
                                 .endSize = 0.6f,
                                 .gravity = 0.0f,
                                 .drag = 1.0f},
                        .paler = 0.2f};
constexpr int kBlockedDots = 18;
constexpr float kBlockedRadius = 0.2f;
// A little dust where a shot that took nothing ended.
const Burst kShotMissed{.look = {.count = 6,
                                 .color = engine::Color(0.78f, 0.75f, 0.68f, 0.55f),
                                 .shape = ParticleShape::Puff,
                                 .speed = 0.4f,
                                 .lifetime = 0.45f,
                                 .size = 0.06f,
                                 .endSize = 1.8f,
                                 .gravity = -0.05f,
                                 .drag = 2.0f},
                        .colour = Burst::Colour::Own};

void Emit(const Burst& burst, const engine::Vec3& at, const engine::Color& colour,
          const engine::Vec3* direction = nullptr) {
    engine::ParticleBurst b = burst.look;
    b.position = at;
    switch (burst.colour) {
    case Burst::Colour::Given:
        b.color = colour;
        break;
    case Burst::Colour::Paler:
        b.color = Paler(colour, burst.paler, burst.alpha);
        break;
    case Burst::Colour::Own:
        break;
    }
    if (direction != nullptr) {
        b.direction = *direction;
    }
    engine::ParticleSystem::Emit(b);
}

} // namespace

void BallTaken(const engine::Vec3& at, ColorEeum color) {
    Emit(kBallTaken, at, ColourOf(color));
}

void PartDisperses(const engine::Vec3& at, ColorEeum color) {
    Emit(kPartDisperses, at, ColourOf(color));
}

void EnemyFallsApart(const engine::Vec3& centre, ColorEeum color) {
    const engine::Color colour = ColourOf(color);
    for (const Burst& burst : kFallsApart) {
        Emit(burst, centre, colour);
    }
}

void BallEntersGun(const engine::Vec3& at, ColorEeum color) {
    Emit(kBallEntersGun, at, ColourOf(color));
}

void MuzzleFlash(const engine::Vec3& at, const engine::Vec3& direction, const engine::Color& colour) {
    Emit(kMuzzleCore, at, colour);
    Emit(kMuzzleSparks, at, colour, &direction);
}

void ShotBlocked(const engine::Vec3& at, const engine::Color& colour, const engine::Vec3& direction) {
    const engine::Vec3 d = glm::length(direction) > 1e-6f ? glm::normalize(direction) : engine::Vec3(0, 0, 1);
    const engine::Vec3 side = std::abs(d.y) < 0.95f ? engine::Vec3(0, 1, 0) : engine::Vec3(1, 0, 0);
    const engine::Vec3 u = glm::normalize(glm::cross(side, d));
    const engine::Vec3 v = glm::cross(d, u);
    for (int k = 0; k < kBlockedDots; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kBlockedDots;
        const engine::Vec3 out = u * std::cos(a) + v * std::sin(a);
        // On the near side of the body.
        Emit(kBlockedDot, at + out * kBlockedRadius - d * 0.25f, colour, &out);
    }
}

void ShotMissed(const engine::Vec3& at) {
    Emit(kShotMissed, at, engine::Color(1.0f));
}

} // namespace GameEffects
