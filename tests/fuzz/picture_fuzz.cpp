// The PNG reader on any bytes.
#include "engine/render/Image.h"
#include "engine/services/Log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A local static is initialised once, so only the first input switches the console off.
    static const bool quiet = (engine::Log::SetConsole(false), true);
    (void)quiet;
    // The last pixel is the far end of the reported size.
    if (std::optional<engine::Image> image = engine::DecodePng(std::span(data, size), "Fuzz/Input.png")) {
        (void)image->At(image->width - 1, image->height - 1);
    }
    return 0;
}
