/*
 * Registers Image as a component; its fields are visited in the header.
 */
#include "engine/ui/Image.h"

#include "engine/object/ComponentRegistry.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Image);

} // namespace engine::ui
