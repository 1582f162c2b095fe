#include "media/engine/CPictureBufferPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <iterator>

namespace {

// Room for ten 1080p pictures; only what is touched is memory.
constexpr size_t kSlabBytes = size_t(32) << 20;
// Sizes that differ by a few rows share a class.
constexpr size_t kClassStep = size_t(64) << 10;

size_t RoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

void* MapHuge(size_t bytes)
{
    // Over-map by one alignment and trim both ends: mmap itself promises 4 KB.
    const size_t span = bytes + CPictureBufferPool::kSlabAlign;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* raw = static_cast<uint8_t*>(mapped);
    auto* aligned = reinterpret_cast<uint8_t*>(
        RoundUp(reinterpret_cast<uintptr_t>(raw), CPictureBufferPool::kSlabAlign));
    if (aligned > raw)
        munmap(raw, size_t(aligned - raw));
    const size_t tail = size_t(raw + span - (aligned + bytes));
    if (tail > 0)
        munmap(aligned + bytes, tail);
    // Advice only: without huge pages the slab still works with small ones.
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

void UnmapHuge(void* address, size_t bytes) { munmap(address, bytes); }

}  // namespace

CPictureBufferPool::CPictureBufferPool(size_t minimumBytes, MapFunction map, UnmapFunction unmap)
    : m_minimumBytes(minimumBytes), m_map(map ? map : MapHuge), m_unmap(unmap ? unmap : UnmapHuge)
{
}

CPictureBufferPool::~CPictureBufferPool()
{
    for (auto& [base, slab] : m_slabs)
        m_unmap(slab->base, slab->bytes);
}

CPictureBufferPool& CPictureBufferPool::Shared()
{
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer sees a read past a picture only in memory it
    // allocated: its builds keep FFmpeg's allocation (the pool's own tests
    // make pools of their own).
    constexpr size_t kMinimum = SIZE_MAX;
#else
    // Pictures under 1 MB fault little; they keep the ordinary allocator.
    constexpr size_t kMinimum = size_t(1) << 20;
#endif
    static CPictureBufferPool* const pool = new CPictureBufferPool(kMinimum);
    return *pool;
}

uint8_t* CPictureBufferPool::Take(size_t bytes)
{
    if (bytes == 0 || bytes < m_minimumBytes)
        return nullptr;
    const size_t slotBytes = RoundUp(bytes, kClassStep);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A buffer already touched first, then fresh room, then a new slab.
    Slab* roomy = nullptr;
    for (auto& [base, slab] : m_slabs) {
        if (slab->slotBytes != slotBytes)
            continue;
        if (!slab->free.empty()) {
            uint8_t* buffer = slab->free.back();
            slab->free.pop_back();
            ++slab->out;
            return buffer;
        }
        if (!roomy && slab->carved + slotBytes <= slab->bytes)
            roomy = slab.get();
    }
    if (!roomy)
        roomy = NewSlab(slotBytes);
    if (!roomy)
        return nullptr;
    uint8_t* buffer = roomy->base + roomy->carved;
    roomy->carved += slotBytes;
    ++roomy->out;
    return buffer;
}

CPictureBufferPool::Slab* CPictureBufferPool::NewSlab(size_t slotBytes)
{
    const size_t bytes = RoundUp(slotBytes > kSlabBytes ? slotBytes : kSlabBytes, kSlabAlign);
    auto* base = static_cast<uint8_t*>(m_map(bytes));
    if (!base)
        return nullptr;
    auto slab = std::make_unique<Slab>();
    slab->base = base;
    slab->bytes = bytes;
    slab->slotBytes = slotBytes;
    Slab* made = slab.get();
    m_slabs.emplace(base, std::move(slab));
    return made;
}

void CPictureBufferPool::Give(uint8_t* buffer)
{
    if (!buffer)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto next = m_slabs.upper_bound(buffer);
    if (next == m_slabs.begin())
        return;
    Slab* slab = std::prev(next)->second.get();
    if (buffer >= slab->base + slab->carved)
        return;
    slab->free.push_back(buffer);
    if (--slab->out == 0 && OtherEmptySlab(slab))
        DropSlab(slab);
}

bool CPictureBufferPool::OtherEmptySlab(const Slab* slab) const
{
    for (const auto& [base, other] : m_slabs) {
        if (other.get() != slab && other->slotBytes == slab->slotBytes && other->out == 0)
            return true;
    }
    return false;
}

void CPictureBufferPool::DropSlab(Slab* slab)
{
    m_unmap(slab->base, slab->bytes);
    m_slabs.erase(slab->base);
}

CPictureBufferPool::Stats CPictureBufferPool::GetStats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Stats stats;
    for (const auto& [base, slab] : m_slabs) {
        ++stats.slabs;
        stats.mappedBytes += slab->bytes;
        stats.buffersOut += slab->out;
    }
    return stats;
}
