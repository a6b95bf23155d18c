#include "engine/render/RenderResources.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/resources/Resources.h"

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
    std::ifstream in(*file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::shared_ptr<const Texture> tex;
    if (auto image = DecodePng(bytes, key))
        tex = std::make_shared<Texture>(std::move(*image), std::string(path));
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
    std::ifstream in(*file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    MeshRef mesh = Mesh::FromObj(text.str(), key);
    cache.emplace(key, mesh);
    return mesh;
}

} // namespace engine
