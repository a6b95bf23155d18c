#pragma once
// A component that plays particle bursts from its node while it is enabled: one burst on enable,
// then one every `interval` seconds for `duration` seconds (0: the one burst only). Level
// templates use it for their celebrations; the burst's fields are the scene's to set.
#include <vector>

#include "engine/object/Component.h"
#include "engine/render/Particles.h"

namespace engine {

class ParticleEmitter : public Component {
    ENGINE_COMPONENT(ParticleEmitter)
public:
    int count = 12;
    Color color{1.0f};
    std::vector<Color> palette;
    ParticleShape shape = ParticleShape::Puff;
    Vec3 spawnHalfExtents{0.0f};
    Vec3 direction{0.0f, 1.0f, 0.0f};
    float spread = 1.0f;
    float speed = 2.0f;
    float lifetime = 0.6f;
    float size = 0.05f;
    float endSize = 0.3f;
    float gravity = 1.0f;
    float drag = 1.0f;
    float spin = 0.0f;
    float interval = 0.0f;
    float duration = 0.0f;

    ParticleEmitter() = default;
    ParticleEmitter(const ParticleEmitter& other) = default;

    /// The burst as it would be emitted now, from the node's world position.
    ParticleBurst Burst() const;
    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    float playing_ = 0.0f; // seconds since enable
    float sinceBurst_ = 0.0f;
};

} // namespace engine
