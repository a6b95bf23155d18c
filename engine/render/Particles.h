#pragma once
// Particles for effects: sparks, puffs, bursts and confetti. One fixed pool per World (no
// allocation per particle: a burst that finds the pool full drops what does not fit), advanced
// every frame by game time and drawn as screen-facing quads in one instanced draw. Purely visual:
// nothing in the game reads them, they draw no random numbers from anything else and log nothing,
// so headless traces are the same with or without them.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/WorldSystem.h"
#include "engine/render/RenderList.h"

namespace engine {

enum class ParticleShape { Puff = 0, Spark = 1, Confetti = 2 };

/// One burst of particles: where, how many, and how they fly, grow and fade.
struct ParticleBurst {
    Vec3 position{0.0f};
    Vec3 spawnHalfExtents{0.0f}; ///< particles start anywhere in this box around `position`
    int count = 12;
    Color color{1.0f};
    std::span<const Color> palette; ///< when not empty, each particle takes one of these instead
    ParticleShape shape = ParticleShape::Puff;
    Vec3 direction{0.0f, 1.0f, 0.0f};
    float spread = 1.0f;      ///< 0: all along `direction`; 1: any way at all
    float speed = 2.0f;       ///< metres per second
    float speedJitter = 0.5f; ///< each particle's speed is speed * (1 +- jitter)
    float lifetime = 0.6f;    ///< seconds
    float lifetimeJitter = 0.3f;
    float size = 0.05f;   ///< half width, metres
    float endSize = 0.3f; ///< size at the end of life, as a share of the start size
    float gravity = 1.0f; ///< share of 9.81 m/s^2 downwards (negative: rises)
    float drag = 1.0f;    ///< speed lost per second, as a share
    float spin = 0.0f;    ///< radians per second at most, either way
};

class ParticleSystem : public WorldSystem {
public:
    static constexpr size_t kCapacity = 4096;

    ParticleSystem();
    /// The current World's particles (null without a current World).
    static ParticleSystem* Current();
    /// Emits into the current World's pool; nothing without a World.
    static void Emit(const ParticleBurst& burst);

    void Spawn(const ParticleBurst& burst);
    void OnAnimate(float dt) override;
    /// The live particles as the renderer draws them.
    void AppendTo(std::vector<ParticleInstance>& out) const;
    size_t liveCount() const { return live_; }
    void Clear() { live_ = 0; }

private:
    struct Particle {
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        Color color{1.0f};
        float age = 0.0f, life = 1.0f;
        float size = 0.05f, endSize = 1.0f;
        float gravity = 0.0f, drag = 0.0f;
        float spin = 0.0f, spinRate = 0.0f;
        ParticleShape shape = ParticleShape::Puff;
    };
    float Random01();
    float RandomSigned() { return Random01() * 2.0f - 1.0f; }
    Vec3 RandomDirection(const Vec3& axis, float spread);

    std::vector<Particle> pool_; // sized once; the live ones are packed at the front
    size_t live_ = 0;
    std::uint32_t rng_ = 0x9E3779B9u;
};

} // namespace engine
