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

} // namespace

void BallTaken(const engine::Vec3& at, ColorEeum color) {
    engine::ParticleBurst b;
    b.position = at;
    b.count = 4;
    b.color = Paler(ColourOf(color), 0.4f);
    b.shape = engine::ParticleShape::Spark;
    b.speed = 2.2f;
    b.lifetime = 0.22f;
    b.size = 0.022f;
    b.endSize = 0.2f;
    b.gravity = 0.5f;
    b.drag = 2.0f;
    engine::ParticleSystem::Emit(b);
}

void PartDisperses(const engine::Vec3& at, ColorEeum color) {
    engine::ParticleBurst b;
    b.position = at;
    b.spawnHalfExtents = engine::Vec3(0.05f);
    b.count = 10;
    b.color = Paler(ColourOf(color), 0.7f, 0.6f);
    b.shape = engine::ParticleShape::Puff;
    b.speed = 0.5f;
    b.lifetime = 0.7f;
    b.size = 0.07f;
    b.endSize = 2.2f;
    b.gravity = -0.04f; // dust drifts up
    b.drag = 2.5f;
    engine::ParticleSystem::Emit(b);
}

void EnemyFallsApart(const engine::Vec3& centre, ColorEeum color) {
    const engine::Color colour = ColourOf(color);
    engine::ParticleBurst b;
    b.position = centre;
    b.spawnHalfExtents = engine::Vec3(0.15f, 0.4f, 0.1f);
    b.count = 56;
    b.color = colour;
    b.shape = engine::ParticleShape::Puff;
    b.speed = 3.0f;
    b.lifetime = 0.9f;
    b.size = 0.09f;
    b.endSize = 0.2f;
    b.gravity = 0.7f;
    b.drag = 1.5f;
    engine::ParticleSystem::Emit(b);
    b.count = 24;
    b.color = Paler(colour, 0.5f);
    b.shape = engine::ParticleShape::Spark;
    b.speed = 4.5f;
    b.lifetime = 0.5f;
    b.size = 0.035f;
    b.endSize = 0.2f;
    engine::ParticleSystem::Emit(b);
}

void BallEntersGun(const engine::Vec3& at, ColorEeum color) {
    engine::ParticleBurst b;
    b.position = at;
    b.count = 3; // a body's worth of balls arrives within a second: keep each pop small
    b.color = Paler(ColourOf(color), 0.3f);
    b.shape = engine::ParticleShape::Spark;
    b.speed = 0.8f;
    b.lifetime = 0.15f;
    b.size = 0.01f;
    b.endSize = 0.3f;
    b.gravity = 0.0f;
    b.drag = 4.0f;
    engine::ParticleSystem::Emit(b);
}

void MuzzleFlash(const engine::Vec3& at, const engine::Vec3& direction, const engine::Color& colour) {
    engine::ParticleBurst core;
    core.position = at;
    core.count = 1;
    core.color = Paler(colour, 0.65f);
    core.shape = engine::ParticleShape::Spark;
    core.speed = 0.0f;
    core.speedJitter = 0.0f;
    core.lifetime = 0.09f;
    core.lifetimeJitter = 0.0f;
    core.size = 0.09f;
    core.endSize = 0.5f;
    core.gravity = 0.0f;
    core.drag = 0.0f;
    engine::ParticleSystem::Emit(core);
    engine::ParticleBurst sparks = core;
    sparks.count = 6;
    sparks.color = Paler(colour, 0.4f);
    sparks.direction = direction;
    sparks.spread = 0.2f;
    sparks.speed = 2.5f;
    sparks.speedJitter = 0.4f;
    sparks.size = 0.01f;
    sparks.endSize = 0.3f;
    engine::ParticleSystem::Emit(sparks);
}

void ShotBlocked(const engine::Vec3& at, const engine::Color& colour, const engine::Vec3& direction) {
    const engine::Vec3 d = glm::length(direction) > 1e-6f ? glm::normalize(direction) : engine::Vec3(0, 0, 1);
    const engine::Vec3 side = std::abs(d.y) < 0.95f ? engine::Vec3(0, 1, 0) : engine::Vec3(1, 0, 0);
    const engine::Vec3 u = glm::normalize(glm::cross(side, d));
    const engine::Vec3 v = glm::cross(d, u);
    constexpr int kDots = 18;
    constexpr float kRadius = 0.2f;
    engine::ParticleBurst b;
    b.count = 1;
    b.color = Paler(colour, 0.2f);
    b.shape = engine::ParticleShape::Spark; // a bright core: it shows over a body of its colour
    b.spread = 0.0f;
    b.speed = 0.6f;
    b.speedJitter = 0.0f;
    b.lifetime = 0.45f;
    b.lifetimeJitter = 0.0f;
    b.size = 0.05f;
    b.endSize = 0.6f;
    b.gravity = 0.0f;
    b.drag = 1.0f;
    for (int k = 0; k < kDots; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kDots;
        const engine::Vec3 out = u * std::cos(a) + v * std::sin(a);
        b.position = at + out * kRadius - d * 0.25f; // on the near side of the body
        b.direction = out;
        engine::ParticleSystem::Emit(b);
    }
}

void ShotMissed(const engine::Vec3& at) {
    engine::ParticleBurst b;
    b.position = at;
    b.count = 6;
    b.color = engine::Color(0.78f, 0.75f, 0.68f, 0.55f);
    b.shape = engine::ParticleShape::Puff;
    b.speed = 0.4f;
    b.lifetime = 0.45f;
    b.size = 0.06f;
    b.endSize = 1.8f;
    b.gravity = -0.05f;
    b.drag = 2.0f;
    engine::ParticleSystem::Emit(b);
}

} // namespace GameEffects
