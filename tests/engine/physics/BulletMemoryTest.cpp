#include "engine/physics/detail/BulletMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <malloc.h>

#include <LinearMath/btAlignedAllocator.h>

namespace engine {
namespace {

TEST(BulletMemoryTest, BlocksComeStraightFromMallocAlignedAsAsked) {
    ASSERT_TRUE(detail::BulletAllocatorInstalled());
    struct Case {
        size_t size;
        int alignment;
    };
    // Bullet's own requests (16), odd sizes, and alignments past malloc's own.
    const Case cases[] = {{1, 16}, {56, 16}, {88, 16},  {4000, 16}, {24, 4},
                          {1, 32}, {33, 32}, {100, 64}, {64, 64},   {1000, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes aligned to " << c.alignment);
        void* p = btAlignedAlloc(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(c.alignment), 0u);
        // The block is the start of a malloc chunk (Bullet's default allocator hands out a pointer
        // inside one, which the sanitizer reports here), and all of it is usable.
        EXPECT_GE(malloc_usable_size(p), c.size);
        std::memset(p, 0xAB, c.size);
        btAlignedFree(p);
    }
}

} // namespace
} // namespace engine
