/*
 * The caller and its helper threads run the same loop, drawing indices from one atomic counter
 * until it reaches count, so faster threads simply take more pieces.
 */
#include "platform/core/RunOnThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void RunOnThreads(size_t count, size_t threads, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next{0};
    std::mutex failedLock;
    std::exception_ptr failed;
    auto take = [&] {
        try {
            for (size_t i = next++; i < count; i = next++)
                work(i);
        } catch (...) {
            // The first failure goes to the caller once all have stopped;
            // nothing further is begun.
            const std::lock_guard<std::mutex> guard(failedLock);
            if (!failed)
                failed = std::current_exception();
            // Ends the other loops at their next draw; pieces already running still finish.
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    // The caller is one of the threads: count 10 with threads 4 gives 3 helpers, and threads 0
    // gives none.
    const size_t wanted = count == 0 ? 0 : std::min(count, std::max<size_t>(threads, 1)) - 1;
    for (size_t n = 0; n < wanted; ++n) {
        try {
            helpers.emplace_back(take);
        } catch (const std::system_error&) {
            break;
        }
    }
    take();
    // The helpers use this function's locals by reference, so they must be joined before it
    // returns or throws.
    for (std::thread& helper : helpers)
        helper.join();
    if (failed)
        std::rethrow_exception(failed);
}
