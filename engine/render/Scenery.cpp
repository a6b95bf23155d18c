/*
 * Exposes the ground path, fog and ground light as named fields, registers with the current render
 * system while enabled, and copies its values, with widths and distances clamped, into a frame's
 * environment.
 */
#include "engine/render/Scenery.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>

namespace engine {

ENGINE_REGISTER_COMPONENT(Scenery);

void Scenery::Fields(FieldVisitor& v) {
    v.Field("pathX", pathX);
    v.Field("pathHalfWidth", pathHalfWidth);
    v.Field("pathColor", pathColor);
    v.Field("fogStart", fogStart);
    v.Field("fogEnd", fogEnd);
    v.Field("groundAmbient", groundAmbient);
}

void Scenery::ApplyTo(Environment& env) const {
    env.pathX = pathX;
    env.pathHalfWidth = std::max(pathHalfWidth, 0.0f);
    env.pathColor = Vec3(pathColor);
    env.fogStart = std::max(fogStart, 0.0f);
    // Kept at least 1 past the clamped start: fogStart 30 with fogEnd 10 gives 31.
    env.fogEnd = std::max(fogEnd, env.fogStart + 1.0f);
    env.groundAmbient = Vec3(groundAmbient);
}

void Scenery::OnEnable() {
    if (auto* rs = RenderSystem::Current())
        rs->Register(this);
}

void Scenery::OnDisable() {
    if (auto* rs = RenderSystem::Current())
        rs->Unregister(this);
}

} // namespace engine
