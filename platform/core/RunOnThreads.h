// Runs independent pieces of work side by side: work(i) for every i below
// count, on up to `threads` threads counting the caller's own, and returns
// once every piece has ended. A thread that cannot be had leaves its share to
// the others (at the least the caller does all). Pieces must not wait for one
// another, nor need a lock the caller holds.
#pragma once

#include <cstddef>
#include <functional>

void RunOnThreads(size_t count, size_t threads, const std::function<void(size_t)>& work);
