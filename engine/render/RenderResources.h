#pragma once
// Textures and meshes stored under the asset root, by resource path without extension:
// "Emoticon/1" is assets/Emoticon/1.png, "Meshes/Gun" is assets/Meshes/Gun.obj.
#include <string_view>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

/// The texture at `path`, read once and kept for the run. Null when the path is invalid or the
/// file missing; null and one log line ("<file>: problem") when the file is broken.
TextureRef LoadTextureResource(std::string_view path);
/// The mesh at `path` (Wavefront OBJ), read once and kept; null as for textures.
MeshRef LoadMeshResource(std::string_view path);

} // namespace engine
