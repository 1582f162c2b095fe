// What the fake decoder library (libnvcuvid.so.1) needs from the fake CUDA
// driver (libcuda.so.1), which holds the state both share: call counting and
// failures, the per-thread context stack, device memory and object counts.
#pragma once

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_nvcuvid.h>

#include <cstddef>
#include <type_traits>

namespace fakenv {

constexpr int kInvalidValue = 1;
constexpr int kInvalidDevice = 101;
constexpr int kInvalidContext = 201;
constexpr int kInvalidHandle = 400;

enum CountKind { kCtxLocks, kParsers, kDecoders, kMappedFrames };

inline CUresult R(int result)
{
    return CUresult(result);
}

}  // namespace fakenv

// Counts the call and answers with its injected failure, if any.
#define FAKE_ENTER(name)                                 \
    if (const int injected = FakeNvInternal_Enter(name)) \
        return fakenv::R(injected);

// A fake call keeps the type the driver headers give it.
#define FAKE_KEEPS_TYPE(name) static_assert(std::is_same_v<decltype(name), t##name>)

extern "C" {

// Counts the call; its injected failure result, or 0.
int FakeNvInternal_Enter(const char* name);
// The calling thread's current context when it is alive, else null.
CUcontext FakeNvInternal_CurrentContext(void);
int FakeNvInternal_ContextAlive(CUcontext context);
// Uncounted push and pop, for the context lock.
void FakeNvInternal_PushContext(CUcontext context);
void FakeNvInternal_PopContext(void);
void FakeNvInternal_AddCount(int kind, int delta);
unsigned long long FakeNvInternal_DeviceAlloc(size_t bytes);
int FakeNvInternal_DeviceFree(unsigned long long address);
// Host view of [address, address + bytes) when it lies in one device block.
unsigned char* FakeNvInternal_DeviceBytes(unsigned long long address, size_t bytes);
void FakeNvInternal_SetLastDecoderInfo(const CUVIDDECODECREATEINFO* info);
// The decoder library drops its objects when the tests reset the fake.
void FakeNvInternal_OnReset(void (*hook)(void));

}  // extern "C"
