// The slot pool behind every handle: zero is null, a freed slot's handles go stale, reuse makes a
// new generation.
#include "engine/object/detail/SlotPool.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

using engine::Handle;
using engine::detail::SlotGenerations;
using engine::detail::SlotPool;

namespace {

using Pool = SlotPool<std::string, struct TestTag>;
using Id = Pool::Id;

TEST(SlotPoolTest, ZeroIsNeverASlot) {
    Pool pool;
    EXPECT_EQ(pool.Get(Id{}), nullptr);
    pool.Free(Id{}); // ignored
    const Id first = pool.Allocate();
    EXPECT_EQ(first.index, 1u);
    EXPECT_FALSE(first.IsNull());
    EXPECT_TRUE(Id{}.IsNull());
    // A made-up handle naming slot zero, or one past the end, resolves to nothing.
    EXPECT_EQ(pool.Get(Id{0, first.generation}), nullptr);
    EXPECT_EQ(pool.Get(Id{7, first.generation}), nullptr);
    EXPECT_EQ(pool.liveCount(), 1u);
}

TEST(SlotPoolTest, AFreedSlotsHandlesGoStaleAndReuseBumpsTheGeneration) {
    Pool pool;
    const Id a = pool.Allocate();
    *pool.Get(a) = "first";
    pool.Free(a);
    EXPECT_EQ(pool.Get(a), nullptr);
    pool.Free(a); // a second free of a stale handle changes nothing
    EXPECT_EQ(pool.liveCount(), 0u);

    const Id b = pool.Allocate();
    EXPECT_EQ(b.index, a.index); // the freed slot is reused
    EXPECT_NE(b.generation, a.generation);
    EXPECT_EQ(pool.Get(a), nullptr);
    ASSERT_NE(pool.Get(b), nullptr);
    EXPECT_EQ(*pool.Get(b), ""); // handed out again default-made
    // Freeing the stale handle must not free its successor.
    pool.Free(a);
    EXPECT_NE(pool.Get(b), nullptr);
}

TEST(SlotPoolTest, TheLastFreedIsReusedFirstAndOnlyLiveSlotsAreVisited) {
    Pool pool;
    std::vector<Id> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(pool.Allocate());
        *pool.Get(ids.back()) = std::to_string(i);
    }
    pool.Free(ids[1]);
    pool.Free(ids[2]);
    EXPECT_EQ(pool.Allocate().index, ids[2].index);
    EXPECT_EQ(pool.Allocate().index, ids[1].index);
    EXPECT_EQ(pool.Allocate().index, 5u);

    pool.Free(ids[0]);
    std::vector<uint32_t> visited;
    pool.ForEach([&](Id id, std::string&) {
        EXPECT_NE(pool.Get(id), nullptr);
        visited.push_back(id.index);
    });
    EXPECT_EQ(visited, (std::vector<uint32_t>{2, 3, 4, 5}));
}

// By index: only handed-out slots are live, and a slot's handle is the one it was handed out with
// (the physics keeps slot numbers and frees through IdAt).
TEST(SlotPoolTest, ByIndexOnlyHandedOutSlotsAreLiveAndIdAtFreesTheCurrentOwner) {
    Pool pool;
    const Id a = pool.Allocate();
    const Id b = pool.Allocate();
    EXPECT_EQ(pool.LiveAt(0), nullptr);
    EXPECT_EQ(pool.LiveAt(a.index), pool.Get(a));
    EXPECT_EQ(pool.LiveAt(9), nullptr); // past the end
    EXPECT_EQ(pool.IdAt(b.index), b);
    pool.At(b.index) = "b";
    EXPECT_EQ(*pool.Get(b), "b");

    pool.Free(pool.IdAt(a.index));
    EXPECT_EQ(pool.LiveAt(a.index), nullptr);
    const Id again = pool.Allocate();
    EXPECT_EQ(pool.IdAt(a.index), again); // the new generation, not the freed one
    pool.Free(pool.IdAt(a.index));
    EXPECT_EQ(pool.Get(again), nullptr);
    EXPECT_NE(pool.LiveAt(b.index), nullptr);
}

// A deque store (the physics keeps its entries in blocks that never move) behaves the same.
TEST(SlotPoolTest, ADequeStoreKeepsValuesInPlace) {
    SlotPool<std::string, struct DequeTag, SlotGenerations, std::deque> pool;
    const auto first = pool.Allocate();
    std::string* kept = &pool.At(first.index);
    *kept = "stays";
    for (int i = 0; i < 1000; ++i) {
        pool.Allocate();
    }
    EXPECT_EQ(&pool.At(first.index), kept);
    EXPECT_EQ(*pool.Get(first), "stays");
}

TEST(SlotPoolTest, GenerationsSkipZeroWhenTheyWrap) {
    EXPECT_EQ(SlotGenerations::Bump(1), 2u);
    EXPECT_EQ(SlotGenerations::Bump(UINT32_MAX), 1u);
}

TEST(HandleTest, HandlesDifferInIndexOrGenerationAndHashApart) {
    using H = Handle<struct OtherTag>;
    const H a{3, 1}, sameSlotLater{3, 2}, otherSlot{4, 1};
    EXPECT_EQ(a, (H{3, 1}));
    EXPECT_NE(a, sameSlotLater);
    EXPECT_NE(a, otherSlot);
    const std::unordered_set<H> set{a, sameSlotLater, otherSlot, H{3, 1}};
    EXPECT_EQ(set.size(), 3u);
}

} // namespace
