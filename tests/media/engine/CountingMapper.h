// Real mappings, counted, for the picture pool's tests; `fail` makes the
// next maps fail as a system out of address space would.
#pragma once

#include <sys/mman.h>

#include "media/engine/CPictureBufferPool.h"

struct CountingSystem {
    static inline int maps = 0;
    static inline int unmaps = 0;
    static inline bool fail = false;

    static void Reset()
    {
        maps = unmaps = 0;
        fail = false;
    }
    static void* Map(size_t bytes)
    {
        if (fail)
            return nullptr;
        ++maps;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    static void Unmap(void* address, size_t bytes)
    {
        ++unmaps;
        munmap(address, bytes);
    }
};

inline CPictureBufferPool* CountedPool(size_t minimumBytes = 0)
{
    return new CPictureBufferPool(minimumBytes, CountingSystem::Map, CountingSystem::Unmap);
}
