#pragma once
// A ragdoll controller placeholder: an enemy references one so scenes can wire it, but the game
// drives no ragdoll (its bodies fall apart ball by ball instead). It only records its settings.
#include "engine/object/Component.h"

namespace engine {

class RagdollController : public Component {
    ENGINE_COMPONENT(RagdollController)
public:
    /// Whether the ragdoll would be simulated; nothing reads it yet.
    bool ragdollActive = false;
    /// Root joint of the skeleton the ragdoll would take over.
    Transform root;

    void Fields(FieldVisitor& v) override {
        v.Field("ragdollActive", ragdollActive);
        v.Field("root", root);
    }
};

} // namespace engine
