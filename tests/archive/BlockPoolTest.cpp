#include "archive/BlockPool.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kMany = 200000; // about 12 MB of 48-byte blocks

// Blocks of the pool hold what was written into them while they live, whatever was freed in between; a block is
// never handed out twice.
TEST(BlockPool, BlocksKeepTheirBytesAndAreNeverHandedOutTwice)
{
    std::mt19937 random(7);
    std::vector<std::pair<unsigned char*, std::size_t>> live;
    for (int round = 0; round < 20000; ++round) {
        if (live.empty() || random() % 3 != 0) {
            const std::size_t size = 1 + random() % BlockPool::kLargest;
            auto* block = static_cast<unsigned char*>(BlockPool::Allocate(size));
            std::memset(block, static_cast<int>(size & 0xFF), size);
            live.push_back({block, size});
        } else {
            const std::size_t i = random() % live.size();
            const auto [block, size] = live[i];
            for (std::size_t k = 0; k < size; ++k)
                ASSERT_EQ(block[k], static_cast<unsigned char>(size & 0xFF)) << "a block was overwritten";
            BlockPool::Free(block, size);
            live[i] = live.back();
            live.pop_back();
        }
    }
    std::vector<unsigned char*> blocks;
    for (const auto& entry : live)
        blocks.push_back(entry.first);
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());
    for (const auto& [block, size] : live)
        BlockPool::Free(block, size);
    BlockPool::ReleaseUnused();
}

// Once the blocks of a burst are gone the pool gives their chunks back: at once beyond the few empty chunks a size
// class keeps, and all of them at ReleaseUnused. The heap is back where it was.
TEST(BlockPool, TheChunksOfABurstGoBackWhenItsBlocksAreGone)
{
    BlockPool::ReleaseUnused();
    std::vector<void*> blocks(kMany);
    const std::size_t heldBefore = BlockPool::HeldBytes();
    const std::size_t heapBefore = testsupport::HeapBytes();
    for (void*& block : blocks)
        block = BlockPool::Allocate(48);
    EXPECT_GT(BlockPool::HeldBytes(), heldBefore + kMany * 48);
    for (void* block : blocks)
        BlockPool::Free(block, 48);
    EXPECT_LT(BlockPool::HeldBytes(), heldBefore + (2u << 20)) << "more than a few empty chunks kept";
    BlockPool::ReleaseUnused();
    EXPECT_LE(BlockPool::HeldBytes(), heldBefore);
    EXPECT_LT(testsupport::HeapBytes(), heapBefore + (64u << 10));
}

// A chunk that still holds a live block stays, with its block intact, when the others go.
TEST(BlockPool, AChunkWithALiveBlockStays)
{
    std::vector<std::uint64_t*> blocks(20000);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = static_cast<std::uint64_t*>(BlockPool::Allocate(sizeof(std::uint64_t)));
        *blocks[i] = i;
    }
    std::uint64_t* kept = blocks[blocks.size() / 2];
    for (std::uint64_t* block : blocks)
        if (block != kept)
            BlockPool::Free(block, sizeof(std::uint64_t));
    BlockPool::ReleaseUnused();
    EXPECT_EQ(*kept, blocks.size() / 2);
    EXPECT_GT(BlockPool::HeldBytes(), 0u);
    BlockPool::Free(kept, sizeof(std::uint64_t));
}

// A steady churn as particles make it, the oldest 5000 of 30000 blocks freed and as many taken in a frame,
// allocates nothing once the pool holds the most blocks held at once: the chunks it empties are kept for the
// frame's births.
TEST(BlockPool, ASteadyChurnAllocatesNothing)
{
    std::vector<void*> live;
    for (int i = 0; i < 30000; ++i)
        live.push_back(BlockPool::Allocate(96));
    testsupport::ExpectSteadyFramesAllocateNothing(
        [&] {
            for (int k = 0; k < 5000; ++k)
                BlockPool::Free(live[k], 96);
            live.erase(live.begin(), live.begin() + 5000);
            for (int k = 0; k < 5000; ++k)
                live.push_back(BlockPool::Allocate(96));
        },
        0, 12);
    for (void* block : live)
        BlockPool::Free(block, 96);
    BlockPool::ReleaseUnused();
}

} // namespace
