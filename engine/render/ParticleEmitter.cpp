/*
 * Turns a component's settings into timed particle bursts. OnEnable restarts both timers and emits
 * at once; Update then adds frame time and emits again until the duration runs out. Burst() reads
 * the fields afresh for each emission, so edits show from the next one.
 */
#include "engine/render/ParticleEmitter.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/time/Time.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ParticleEmitter);

namespace {
constexpr const char* kShapeNames[] = {"Puff", "Spark", "Confetti"};
} // namespace

ParticleBurst ParticleEmitter::Burst() const {
    ParticleBurst b;
    b.position = transform().position();
    b.spawnHalfExtents = spawnHalfExtents;
    b.count = count;
    b.color = color;
    // This is a view into the component's own vector, so the burst must be used before the palette
    // changes.
    b.palette = palette;
    b.shape = shape;
    b.direction = direction;
    b.spread = spread;
    b.speed = speed;
    b.lifetime = lifetime;
    b.size = size;
    b.endSize = endSize;
    b.gravity = gravity;
    b.drag = drag;
    b.spin = spin;
    return b;
}

void ParticleEmitter::Fields(FieldVisitor& v) {
    v.Field("count", count);
    v.Field("color", color);
    v.List("palette", palette);
    v.Enum("shape", shape, kShapeNames);
    v.Field("spawnHalfExtents", spawnHalfExtents);
    v.Field("direction", direction);
    v.Field("spread", spread);
    v.Field("speed", speed);
    v.Field("lifetime", lifetime);
    v.Field("size", size);
    v.Field("endSize", endSize);
    v.Field("gravity", gravity);
    v.Field("drag", drag);
    v.Field("spin", spin);
    v.Field("interval", interval);
    v.Field("duration", duration);
}

void ParticleEmitter::OnEnable() {
    playing_ = 0.0f;
    sinceBurst_ = 0.0f;
    ParticleSystem::Emit(Burst());
}

void ParticleEmitter::Update() {
    // The negated test also stops a NaN interval, which `interval <= 0.0f` would let through.
    if (!(interval > 0.0f) || playing_ >= duration)
        return;
    const float dt = Time::deltaTime();
    playing_ += dt;
    sinceBurst_ += dt;
    // At most one burst a frame: a long frame does not pile bursts up.
    if (sinceBurst_ >= interval && playing_ <= duration) {
        // The overshoot is dropped, not carried over: an interval of 0.5 with frames of 0.2 s
        // gives bursts 0.6 s apart.
        sinceBurst_ = 0.0f;
        ParticleSystem::Emit(Burst());
    }
}

} // namespace engine
