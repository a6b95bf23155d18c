#include "engine/physics/detail/BulletMemory.h"

#include <cstddef>
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

namespace engine::detail {

namespace {

void* Allocate(size_t size, int alignment) {
    const size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
    if (a <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

void Free(void* block) {
    std::free(block);
}

bool installed = false;

struct Installer {
    Installer() {
        btAlignedAllocSetCustomAligned(&Allocate, &Free);
        installed = true;
    }
};

// Before every ordinary static initializer, so before any Bullet object a program builds.
__attribute__((init_priority(101))) Installer installer;

} // namespace

bool BulletAllocatorInstalled() {
    return installed;
}

} // namespace engine::detail
