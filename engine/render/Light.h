#pragma once
// The scene's directional light: shines along its node's +Z. The first enabled one is used;
// without one the renderer's default light (from above, a little from the front) is.
#include "engine/object/Component.h"
#include "engine/render/RenderList.h"

namespace engine {

class Light : public Component {
    ENGINE_COMPONENT(Light)
public:
    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 0.85f;
    Color ambientColor{0.38f, 0.40f, 0.45f, 1.0f};

    DirectionalLight AsDirectional() const;
    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
