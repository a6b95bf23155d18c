/*
 * Simulates short-lived particles in a fixed pool whose first `live_` slots are the live ones.
 * Emit finds the current World's system and hands the burst to Spawn, which fills slots from the
 * end of the live range. OnAnimate then ages, moves and retires them, and AppendTo turns the
 * survivors into draw instances.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/object/World.h"
#include "engine/resources/Settings.h"

namespace engine {

ENGINE_REGISTER_SYSTEM(ParticleSystem, 450);

ParticleSystem::ParticleSystem() : pool_(kCapacity) {}

ParticleSystem* ParticleSystem::Current() {
    World* w = World::CurrentOrNull();
    return w ? w->GetSystem<ParticleSystem>() : nullptr;
}

void ParticleSystem::Emit(const ParticleBurst& burst) {
    ParticleSystem* ps = Current();
    if (ps == nullptr)
        return;
    if (Settings::Current().fewerEffects && burst.count > 1) {
        // The player asked for calmer effects: a third of every burst.
        ParticleBurst fewer = burst;
        // Rounds up, so a small burst still shows: 12 gives 4, 13 gives 5 and 2 gives 1.
        fewer.count = std::max(1, (burst.count + 2) / 3);
        ps->Spawn(fewer);
        return;
    }
    ps->Spawn(burst);
}

float ParticleSystem::Random01() {
    // xorshift32: the effects' own numbers, apart from any the game draws.
    rng_ ^= rng_ << 13;
    // The state must never be zero, as these shifts would keep it there; from a non-zero seed they
    // cannot reach it.
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result is at least 0 and strictly below 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

Vec3 ParticleSystem::RandomDirection(const Vec3& axis, float spread) {
    // A uniform direction on the sphere, pulled towards the axis as the spread narrows.
    const float z = RandomSigned();
    const float a = Random01() * 6.2831853f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vec3 any(r * std::cos(a), r * std::sin(a), z);
    const float len = glm::length(axis);
    if (len < 1e-6f)
        return any;
    const Vec3 d = glm::mix(axis / len, any, std::clamp(spread, 0.0f, 1.0f));
    const float dl = glm::length(d);
    // The blend can cancel out: at spread 0.5 a random direction opposite the axis gives length 0,
    // and dividing by it would give NaN.
    return dl > 1e-4f ? d / dl : axis / len;
}

void ParticleSystem::Spawn(const ParticleBurst& b) {
    const int wanted = std::clamp(b.count, 0, static_cast<int>(kCapacity));
    const auto finite = [](float v) { return std::isfinite(v); };
    // One NaN or infinite term makes the whole sum non-finite, so each sum tests all its terms at
    // once.
    if (!finite(b.position.x + b.position.y + b.position.z) || !finite(b.speed + b.lifetime + b.size))
        return; // a bad burst shows nothing rather than particles at NaN
    for (int i = 0; i < wanted && live_ < pool_.size(); ++i) {
        // The slot may still hold a retired particle, so every field has to be set below.
        Particle& p = pool_[live_++];
        p.position = b.position + b.spawnHalfExtents * Vec3(RandomSigned(), RandomSigned(), RandomSigned());
        const float speed = b.speed * (1.0f + b.speedJitter * RandomSigned());
        p.velocity = RandomDirection(b.direction, b.spread) * speed;
        p.color = b.palette.empty()
                      ? b.color
                      : b.palette[static_cast<size_t>(Random01() * b.palette.size()) % b.palette.size()];
        p.age = 0.0f;
        // The floor keeps AppendTo's division by life away from zero; a lifetime of 0.6 with
        // jitter 0.3 gives 0.42 to 0.78 s.
        p.life = std::max(0.02f, b.lifetime * (1.0f + b.lifetimeJitter * RandomSigned()));
        p.size = std::max(0.0f, b.size * (0.75f + 0.5f * Random01()));
        p.endSize = b.endSize;
        p.gravity = b.gravity * 9.81f;
        p.drag = std::max(0.0f, b.drag);
        p.spin = Random01() * 6.2831853f;
        p.spinRate = b.spin * RandomSigned();
        p.shape = b.shape;
    }
}

void ParticleSystem::OnAnimate(float dt) {
    if (!(dt > 0.0f))
        return;
    for (size_t i = 0; i < live_;) {
        Particle& p = pool_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // `i` stays put so that the particle moved in gets its own step this frame.
            p = pool_[--live_]; // the last live one takes its place
            continue;
        }
        p.velocity.y -= p.gravity * dt;
        // Without the floor, a long frame with drag * dt above 1 would turn the velocity round.
        p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
        if (p.shape == ParticleShape::Confetti) {
            // Paper flutters: it sways sideways as it turns.
            p.velocity.x += std::sin(p.spin * 1.7f) * 1.5f * dt;
        }
        p.position += p.velocity * dt;
        p.spin += p.spinRate * dt;
        ++i;
    }
}

void ParticleSystem::AppendTo(std::vector<ParticleInstance>& out) const {
    for (size_t i = 0; i < live_; ++i) {
        const Particle& p = pool_[i];
        const float t = p.age / p.life;
        ParticleInstance q;
        q.position = p.position;
        q.size = p.size * glm::mix(1.0f, p.endSize, t);
        // The fade below starts at t = 0.6; at t = 0.8 the alpha is half the particle's own.
        q.color = p.color;
        // Full strength for most of the life, then a fade to nothing.
        q.color.w *= std::clamp((1.0f - t) / 0.4f, 0.0f, 1.0f);
        q.spin = p.spin;
        q.shape = static_cast<float>(p.shape);
        out.push_back(q);
    }
}

} // namespace engine
