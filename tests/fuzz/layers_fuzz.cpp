// The physics layer table reader on any text.
#include "engine/physics/PhysicsLayers.h"
#include "engine/services/Log.h"

#include <cstddef>
#include <cstdint>

// Only text accepted as a table reaches the name lookup. Refused text ends the run normally,
// because turning input down is a valid result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    if (std::optional<engine::PhysicsLayers> layers = engine::PhysicsLayers::FromJson(
            std::string_view(reinterpret_cast<const char*>(data), size), &error)) {
        (void)layers->NameToLayer("Enemy");
    }
    return 0;
}
