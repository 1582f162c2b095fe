// UninitialisedAllocator: a vector allocator that leaves elements made without
// a value uninitialised, for arrays that are written whole right after they
// are sized (a file's index entries, a channel's key-frame play times): an
// hour's worth is zeroed for nothing otherwise, on every load.
#pragma once

#include <memory>
#include <new>
#include <utility>

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
