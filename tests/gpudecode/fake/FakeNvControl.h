// Test control of the fake NVIDIA driver libraries (libcuda.so.1 and
// libnvcuvid.so.1 built from this folder): the simulated GPUs, call failures,
// and counts of what is alive, so tests can see leaks and the calling
// thread's context stack. Thread-safe; the context stack is per thread.
#pragma once

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_nvcuvid.h>

extern "C" {

struct FakeNvCounts {
    int contexts;
    int streams;
    int hostBlocks;
    int deviceBlocks;
    int ctxLocks;
    int parsers;
    int decoders;
    int mappedFrames;
};

// Back to one GPU of compute capability 6.1, no failures, no objects; the
// calling thread's context stack is emptied. Objects still alive are dropped.
void FakeNv_Reset(void);
void FakeNv_SetDevices(int count, const int* majors, const int* minors);
// The named driver call (its exported name) answers `result` after `skip`
// good calls, `times` times in a row (-1: for ever).
void FakeNv_FailCall(const char* name, int result, int skip, int times);
// How many cuStreamQuery polls answer "not ready" after each copy.
void FakeNv_SetStreamBusyPolls(int polls);
int FakeNv_CallCount(const char* name);
int FakeNv_ContextStackDepth(void);
void FakeNv_GetCounts(FakeNvCounts* out);
// The device a live context was made on, or -1.
int FakeNv_ContextDevice(CUcontext context);
// The creation parameters of the last decoder made.
void FakeNv_LastDecoderInfo(CUVIDDECODECREATEINFO* out);

}  // extern "C"
