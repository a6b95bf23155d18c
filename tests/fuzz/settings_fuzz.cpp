// The settings reader on any text: parsed, read into settings (values clamped), written back as
// JSON and read again to the same settings.
#include "engine/resources/JsonText.h"
#include "engine/resources/Settings.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::optional<nlohmann::json> j =
        engine::ParseJsonText(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!j) {
        return 0;
    }
    engine::Settings s;
    std::vector<std::string> clamped;
    if (!engine::Settings::FromJson(*j, s, error, clamped)) {
        return 0;
    }
    engine::Settings again;
    if (!engine::Settings::FromJson(s.ToJson(), again, error, clamped) || !(again == s)) {
        std::abort(); // what the game writes it must read back unchanged
    }
    return 0;
}
