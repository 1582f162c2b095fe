// Memory for decoded pictures, carved from large 2 MB-aligned slabs that the
// kernel is asked to back with huge pages. A fresh 4 KB page costs a fault on
// first touch (dear under a hypervisor); a 1080p picture touches some 760 of
// them, a huge page covers the same with two faults. Buffers of one size class
// share slabs back to back, so a huge page is never wasted on one picture's
// tail; a slab's untouched room costs address space only.
//
// Freed buffers stay in their slab for the next picture of their size (they
// keep old content: callers must not expect zeroes). A slab whose last buffer
// comes back is unmapped unless it is the only empty one of its class.
// Thread-safe: decoder threads take and give concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CPictureBufferPool {
public:
    // Maps `bytes` (a multiple of kSlabAlign) at a kSlabAlign-aligned address;
    // null on failure. Tests replace it to see a failing or counting system.
    using MapFunction = void* (*)(size_t bytes);
    using UnmapFunction = void (*)(void* address, size_t bytes);

    static constexpr size_t kSlabAlign = size_t(2) << 20;
    static constexpr size_t kBufferAlign = 64;

    // `minimumBytes`: smaller requests are refused (Take returns null) so that
    // small pictures do not hold a huge page each.
    explicit CPictureBufferPool(size_t minimumBytes = 0, MapFunction map = nullptr,
                                UnmapFunction unmap = nullptr);
    // Unmaps every slab: every buffer must have been given back.
    ~CPictureBufferPool();
    CPictureBufferPool(const CPictureBufferPool&) = delete;
    CPictureBufferPool& operator=(const CPictureBufferPool&) = delete;

    // A kBufferAlign-aligned buffer of at least `bytes`; null when refused or
    // when no memory can be mapped.
    uint8_t* Take(size_t bytes);
    // Returns a buffer from Take.
    void Give(uint8_t* buffer);

    struct Stats {
        size_t slabs = 0;
        size_t mappedBytes = 0;
        size_t buffersOut = 0;
    };
    Stats GetStats() const;

    // The process's pool for the software decoders: never destroyed, since
    // pictures may outlive every decoder and the libraries that made them.
    static CPictureBufferPool& Shared();

private:
    struct Slab {
        uint8_t* base = nullptr;
        size_t bytes = 0;
        size_t slotBytes = 0;
        size_t carved = 0;  // bytes handed out at least once, from base
        size_t out = 0;     // buffers taken and not yet given back
        std::vector<uint8_t*> free;
    };

    Slab* NewSlab(size_t slotBytes);
    void DropSlab(Slab* slab);
    bool OtherEmptySlab(const Slab* slab) const;

    size_t m_minimumBytes;
    MapFunction m_map;
    UnmapFunction m_unmap;
    mutable std::mutex m_mutex;
    std::map<uint8_t*, std::unique_ptr<Slab>> m_slabs;  // by base address
};
