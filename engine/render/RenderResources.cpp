#include "engine/render/RenderResources.h"

#include <map>

#include "engine/resources/JsonText.h"
#include "engine/resources/Limits.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

namespace engine {

namespace {
// Keyed by the file found, so a test that points the asset root elsewhere gets its own files.
template <class T>
std::map<std::string, std::shared_ptr<const T>>& Cache() {
    static std::map<std::string, std::shared_ptr<const T>> cache;
    return cache;
}

// The resource at `path` + `extension`, read once (at most `maxBytes`) and made by
// `make(bytes, label)`. A broken file is remembered as missing: one log line, not one a frame.
// Lines and names say the path under the asset root, so a trace is the same wherever the assets
// are.
template <class T, class Make>
std::shared_ptr<const T> LoadCached(std::string_view path, const char* extension, size_t maxBytes,
                                    const char* what, Make make) {
    const auto file = Resources::FindFile(path, extension);
    if (!file)
        return nullptr;
    auto& cache = Cache<T>();
    const std::string key = file->string();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const std::string label = std::string(path) + extension;
    std::shared_ptr<const T> made;
    std::string error;
    if (const std::optional<std::string> bytes = ReadFileCapped(*file, maxBytes, error); !bytes) {
        Log::Warning("{}: {}{}", label, what, error);
    } else {
        made = make(*bytes, label);
    }
    cache.emplace(key, made);
    return made;
}
} // namespace

TextureRef LoadTextureResource(std::string_view path) {
    return LoadCached<Texture>(
        path, ".png", limits::kMaxPngBytes, "picture file ",
        [path](const std::string& bytes, const std::string& label) {
            // Checked now, decoded again when first drawn.
            return Texture::FromPngBytes(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                std::string(path), label);
        });
}

MeshRef LoadMeshResource(std::string_view path) {
    return LoadCached<Mesh>(
        path, ".obj", limits::kMaxTextBytes, "",
        [](const std::string& text, const std::string& label) { return Mesh::FromObj(text, label); });
}

} // namespace engine
