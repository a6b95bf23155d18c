#pragma once

#include <atomic>
#include <cstdint>

namespace engine::detail {

/// Ids of textures, meshes and fonts: unique for the run and never 0, so GPU caches can key on them.
inline std::uint64_t NextResourceId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace engine::detail
