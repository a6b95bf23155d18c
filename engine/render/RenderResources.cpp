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
} // namespace

TextureRef LoadTextureResource(std::string_view path) {
    const auto file = Resources::FindFile(path, ".png");
    if (!file)
        return nullptr;
    auto& cache = Cache<Texture>();
    const std::string key = file->string();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // Lines and names say the path under the asset root, so a trace is the same wherever the
    // assets are.
    const std::string label = std::string(path) + ".png";
    std::shared_ptr<const Texture> tex;
    std::string error;
    if (const std::optional<std::string> bytes = ReadFileCapped(*file, limits::kMaxPngBytes, error); !bytes) {
        Log::Warning("{}: picture file {}", label, error);
    } else {
        // Checked now, decoded again when first drawn.
        tex = Texture::FromPngBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), std::string(path),
            label);
    }
    // A broken file is remembered as missing: one log line, not one a frame.
    cache.emplace(key, tex);
    return tex;
}

MeshRef LoadMeshResource(std::string_view path) {
    const auto file = Resources::FindFile(path, ".obj");
    if (!file)
        return nullptr;
    auto& cache = Cache<Mesh>();
    const std::string key = file->string();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    std::string error;
    const std::optional<std::string> text = ReadFileCapped(*file, limits::kMaxTextBytes, error);
    MeshRef mesh = text ? Mesh::FromObj(*text, std::string(path) + ".obj") : nullptr;
    if (!text) {
        Log::Warning("{}.obj: {}", path, error);
    }
    cache.emplace(key, mesh);
    return mesh;
}

} // namespace engine
