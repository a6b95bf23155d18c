#pragma once
// How the world around a scene looks: the path across the ground, the fog's reach and the light
// the ground gives back. The first enabled one is used; without one the renderer's defaults are
// (no path, fog from 30 m to 150 m).
#include "engine/object/Component.h"
#include "engine/render/RenderList.h"

namespace engine {

class Scenery : public Component {
    ENGINE_COMPONENT(Scenery)
public:
    /// A path along world z, centred on x = pathX; 0 wide: none.
    float pathX = 0.0f;
    float pathHalfWidth = 0.0f;
    Color pathColor{0.62f, 0.54f, 0.42f, 1.0f};
    float fogStart = 30.0f;
    float fogEnd = 150.0f;
    Color groundAmbient{0.26f, 0.25f, 0.22f, 1.0f};

    Scenery() = default;
    Scenery(const Scenery& other) = default;

    /// Writes this scenery into a frame's environment.
    void ApplyTo(Environment& env) const;
    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
