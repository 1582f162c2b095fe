// The huge-page picture pool on its own: sizes, reuse, unmapping, a failing
// system, and threads taking and giving at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CountingMapper.h"
#include "media/engine/CPictureBufferPool.h"

namespace {

// A numeric field of the mapping holding `address` in /proc/self/smaps; -1 when absent.
long SmapsField(const void* address, const std::string& field)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto where = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            inside = where >= from && where < to;
            continue;
        }
        if (inside && line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + field.size(), nullptr, 10);
    }
    return -1;
}

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { CountingSystem::Reset(); }
};

TEST_F(PoolTest, BuffersAreAlignedLargeEnoughAndApart)
{
    // Odd sizes, one over a whole default slab, and several of one class.
    const std::vector<size_t> sizes = {1,       63,      64,      4097,     65537,
                                       3110401, 3110401, 3110401, 40 << 20, 777};
    std::unique_ptr<CPictureBufferPool> pool(CountedPool());
    std::vector<std::pair<uint8_t*, size_t>> taken;
    for (size_t size : sizes) {
        uint8_t* buffer = pool->Take(size);
        ASSERT_NE(buffer, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % CPictureBufferPool::kBufferAlign, 0u)
            << size;
        // Every byte is writable and owned by this buffer alone.
        std::memset(buffer, int(taken.size() + 1), size);
        taken.emplace_back(buffer, size);
    }
    for (size_t i = 0; i < taken.size(); ++i) {
        const auto [buffer, size] = taken[i];
        EXPECT_TRUE(std::all_of(buffer, buffer + size, [&](uint8_t b) { return b == i + 1; }))
            << "buffer " << i << " was overwritten";
    }
    EXPECT_EQ(pool->GetStats().buffersOut, sizes.size());
    for (const auto& [buffer, size] : taken)
        pool->Give(buffer);
    EXPECT_EQ(pool->GetStats().buffersOut, 0u);
}

TEST_F(PoolTest, AGivenBufferIsTakenAgainWithoutANewMapping)
{
    std::unique_ptr<CPictureBufferPool> pool(CountedPool());
    uint8_t* first = pool->Take(3110400);
    uint8_t* second = pool->Take(3110400);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CountingSystem::maps, 1);  // both carved from one slab
    pool->Give(first);
    EXPECT_EQ(pool->Take(3110400 - 100), first);  // same size class
    EXPECT_EQ(CountingSystem::maps, 1);
    pool->Give(first);
    pool->Give(second);
    EXPECT_EQ(CountingSystem::unmaps, 0);  // the only empty slab is kept
}

TEST_F(PoolTest, EmptySlabsBeyondOneAClassAreUnmappedAndTheRestAtTheEnd)
{
    std::unique_ptr<CPictureBufferPool> pool(CountedPool());
    // Twice a slab's worth: at least two slabs of one class.
    std::vector<uint8_t*> taken;
    for (int i = 0; i < 24; ++i)
        taken.push_back(pool->Take(3110400));
    ASSERT_TRUE(std::none_of(taken.begin(), taken.end(), [](uint8_t* b) { return !b; }));
    const int slabs = CountingSystem::maps;
    ASSERT_GE(slabs, 2);
    for (uint8_t* buffer : taken)
        pool->Give(buffer);
    EXPECT_EQ(CountingSystem::unmaps, slabs - 1);
    EXPECT_EQ(pool->GetStats().slabs, 1u);
    pool.reset();
    EXPECT_EQ(CountingSystem::unmaps, slabs);
}

TEST_F(PoolTest, RefusesSmallRequestsAndAFailingSystem)
{
    std::unique_ptr<CPictureBufferPool> pool(CountedPool(1 << 20));
    EXPECT_EQ(pool->Take((1 << 20) - 1), nullptr);
    EXPECT_EQ(pool->Take(0), nullptr);
    EXPECT_EQ(CountingSystem::maps, 0);
    CountingSystem::fail = true;
    EXPECT_EQ(pool->Take(1 << 20), nullptr);
    EXPECT_EQ(pool->GetStats().slabs, 0u);
}

TEST_F(PoolTest, TheOwnMappingIsHugePageAligned)
{
    CPictureBufferPool pool;
    uint8_t* buffer = pool.Take(3110400);
    ASSERT_NE(buffer, nullptr);
    // The first buffer of a slab starts it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % CPictureBufferPool::kSlabAlign, 0u);
    std::memset(buffer, 1, 3110400);
    // Unless the kernel has huge pages off, the advice shows in the mapping.
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(mode, modes);
    if (!modes.empty() && modes.find("[never]") == std::string::npos) {
        EXPECT_EQ(SmapsField(buffer, "THPeligible:"), 1);
    }
    pool.Give(buffer);
}

// Decoder threads take and give at once; no buffer may go to two holders.
TEST_F(PoolTest, ThreadsNeverShareABuffer)
{
    std::unique_ptr<CPictureBufferPool> pool(CountedPool());
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const size_t size = (t % 2 ? 3110400 : 1 << 20) + size_t(t);
            for (int i = 0; i < 300; ++i) {
                uint8_t* buffer = pool->Take(size);
                if (!buffer)
                    continue;
                std::memset(buffer, t + 1, 4096);
                std::this_thread::yield();
                if (std::any_of(buffer, buffer + 4096, [&](uint8_t b) { return b != t + 1; }))
                    ++clashes;
                pool->Give(buffer);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(pool->GetStats().buffersOut, 0u);
}

}  // namespace
