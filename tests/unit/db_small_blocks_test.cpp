// The library's allocator of the CGI: blocks that keep their bytes apart and their sizes, through
// reuse and resizing.
#include "small_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const sqlite3_mem_methods& heap = smallBlockAllocator();

// Keeps the size that was asked for, not the rounded one the allocator reports, so that only bytes
// the caller may count on are written and compared.
struct Block {
    unsigned char* bytes;
    int size;
    unsigned char fill;
};

Block take(int size, unsigned char fill) {
    auto* bytes = static_cast<unsigned char*>(heap.xMalloc(size));
    for (int i = 0; i < size; ++i)
        bytes[i] = fill;
    return {bytes, size, fill};
}

// Whether every byte of the block still holds its fill.
bool intact(const Block& block) {
    for (int i = 0; i < block.size; ++i)
        if (block.bytes[i] != block.fill) return false;
    return true;
}

TEST(SmallBlocks, EverySizeIsAlignedRoundedUpAndKeepsItsBytesApart) {
    std::vector<Block> blocks;
    // The fill is the low byte of the size: 255, 256 and 257 give 255, 0 and 1. Blocks taken one
    // after the other therefore differ in every byte, and a write across a border shows.
    for (int size = 1; size <= 1100; ++size) {
        blocks.push_back(take(size, static_cast<unsigned char>(size)));
        const Block& block = blocks.back();
        ASSERT_NE(block.bytes, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % 8, 0u) << size;
        EXPECT_GE(heap.xSize(block.bytes), size);
        EXPECT_EQ(heap.xSize(block.bytes), heap.xRoundup(size));
    }
    blocks.push_back(take(70000, 0xab)); // beyond the chunk size
    // Compared only after the last block is taken, so that damage done by any later allocation is
    // seen.
    for (const Block& block : blocks)
        ASSERT_TRUE(intact(block)) << block.size;
    for (const Block& block : blocks)
        heap.xFree(block.bytes);
}

TEST(SmallBlocks, FreedBlocksAreTakenAgainWithoutTouchingTheOthers) {
    std::vector<Block> kept, freed;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 2000; ++i) {
            // The sizes run from 8 to 1507 in a scattered order: i = 0 gives 8, i = 1 gives 45 and
            // i = 41 gives 25. They repeat in the next round, so the blocks freed before fit the
            // new requests.
            const int size = 8 + (i * 37) % 1500;
            (i % 2 ? freed : kept).push_back(take(size, static_cast<unsigned char>(i + round)));
        }
        for (const Block& block : freed)
            heap.xFree(block.bytes);
        freed.clear();
        // The kept blocks pile up, 1000 a round, so those of the first round are compared three
        // times.
        for (const Block& block : kept)
            ASSERT_TRUE(intact(block)) << block.size;
    }
    for (const Block& block : kept)
        heap.xFree(block.bytes);
}

TEST(SmallBlocks, ResizingKeepsTheBytesThatFit) {
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{
             {10, 12}, {10, 100}, {100, 10}, {500, 1024}, {1000, 5000}, {5000, 40}, {3000, 3001}}) {
        Block block = take(from, 0x5a);
        auto* resized = static_cast<unsigned char*>(heap.xRealloc(block.bytes, to));
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(heap.xSize(resized), heap.xRoundup(to)) << from << " to " << to;
        // Only the shorter length is defined after resizing: 10 to 100 compares 10 bytes, 5000 to
        // 40 compares 40.
        EXPECT_TRUE(intact({resized, std::min(from, to), 0x5a})) << from << " to " << to;
        heap.xFree(resized);
    }
}

} // namespace
