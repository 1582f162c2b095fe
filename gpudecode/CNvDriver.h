// The NVIDIA driver binding: the CUDA driver (libcuda.so.1) and the video
// decoder library (libnvcuvid.so.1), loaded by these versioned names and bound
// once, on first use. Types and function types come from the ffnvcodec headers.
// Get() is safe from any thread; the table it returns is immutable and lives
// until the process ends (the libraries are never unloaded once started).
#pragma once

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_nvcuvid.h>

// Page-locked host memory calls, which the ffnvcodec headers do not declare.
typedef CUresult CUDAAPI tcuMemAllocHost_v2(void** pp, size_t bytesize);
typedef CUresult CUDAAPI tcuMemFreeHost(void* p);

#if defined(__LP64__)
// 64-bit systems map decoded frames through the 64-bit device-pointer calls.
typedef unsigned long long MappedFramePtr;
typedef tcuvidMapVideoFrame64 tcuvidMapFrame;
typedef tcuvidUnmapVideoFrame64 tcuvidUnmapFrame;
#else
typedef unsigned int MappedFramePtr;
typedef tcuvidMapVideoFrame tcuvidMapFrame;
typedef tcuvidUnmapVideoFrame tcuvidUnmapFrame;
#endif

struct CNvDriver {
    tcuInit* cuInit;
    tcuDeviceGetCount* cuDeviceGetCount;
    tcuDeviceGet* cuDeviceGet;
    tcuDeviceComputeCapability* cuDeviceComputeCapability;
    tcuCtxCreate_v2* cuCtxCreate;
    tcuCtxDestroy_v2* cuCtxDestroy;
    tcuCtxPushCurrent_v2* cuCtxPushCurrent;
    tcuCtxPopCurrent_v2* cuCtxPopCurrent;
    tcuStreamCreate* cuStreamCreate;
    tcuStreamQuery* cuStreamQuery;
    tcuStreamDestroy_v2* cuStreamDestroy;
    tcuMemAllocHost_v2* cuMemAllocHost;
    tcuMemFreeHost* cuMemFreeHost;
    tcuMemFree_v2* cuMemFree;
    tcuMemcpyDtoHAsync_v2* cuMemcpyDtoHAsync;

    tcuvidCreateVideoParser* cuvidCreateVideoParser;
    tcuvidParseVideoData* cuvidParseVideoData;
    tcuvidDestroyVideoParser* cuvidDestroyVideoParser;
    tcuvidCreateDecoder* cuvidCreateDecoder;
    tcuvidDestroyDecoder* cuvidDestroyDecoder;
    tcuvidDecodePicture* cuvidDecodePicture;
    tcuvidMapFrame* cuvidMapVideoFrame;
    tcuvidUnmapFrame* cuvidUnmapVideoFrame;
    tcuvidCtxLockCreate* cuvidCtxLockCreate;
    tcuvidCtxLockDestroy* cuvidCtxLockDestroy;
    tcuvidCtxLock* cuvidCtxLock;
    tcuvidCtxUnlock* cuvidCtxUnlock;

    // The bound driver, or null when either library cannot be loaded and
    // bound or cuInit fails; the first call prints why, later calls nothing.
    static const CNvDriver* Get();
};
