/*
 * Registers RagdollController with the component registry; the class itself is defined entirely in
 * its header.
 */
#include "engine/physics/Ragdoll.h"

#include "engine/object/ComponentRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(RagdollController);

} // namespace engine
