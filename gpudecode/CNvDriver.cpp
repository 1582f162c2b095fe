/*
 * Loads the CUDA driver and the video decoder library at run time and fills one table of function
 * pointers through which the decode sessions call both. CUDA comes first, and cuInit must succeed
 * before the decoder library is opened. A failure at any stage gives null, so callers do not see a
 * half-filled table. The outcome, good or bad, is kept for the life of the process, so a failed
 * start is not retried.
 */
#include "gpudecode/CNvDriver.h"

#include "gpudecode/GpuvidLog.h"
#include "platform/core/CDynamicLibrary.h"

namespace {

const char kCudaLibrary[] = "libcuda.so.1";
const char kCuvidLibrary[] = "libnvcuvid.so.1";

// T is deduced from the table field, so the cast follows the field's declared type, which must
// match the function behind the name. A missing symbol leaves null in the field and returns false,
// which ends the caller's && chain there.
template <typename T>
bool Bind(HMODULE module, T*& fn, const char* name)
{
    fn = reinterpret_cast<T*>(GetProcAddress(module, name));
    return fn != nullptr;
}

// Fields drop the version suffix that the exported names carry: cuCtxCreate has the type
// tcuCtxCreate_v2 and must bind "cuCtxCreate_v2". Change a suffix and its field type together.
bool BindCuda(HMODULE m, CNvDriver& d)
{
    return Bind(m, d.cuInit, "cuInit") && Bind(m, d.cuDeviceGetCount, "cuDeviceGetCount") &&
           Bind(m, d.cuDeviceGet, "cuDeviceGet") &&
           Bind(m, d.cuDeviceComputeCapability, "cuDeviceComputeCapability") &&
           Bind(m, d.cuCtxCreate, "cuCtxCreate_v2") && Bind(m, d.cuCtxDestroy, "cuCtxDestroy_v2") &&
           Bind(m, d.cuCtxPushCurrent, "cuCtxPushCurrent_v2") &&
           Bind(m, d.cuCtxPopCurrent, "cuCtxPopCurrent_v2") &&
           Bind(m, d.cuStreamCreate, "cuStreamCreate") &&
           Bind(m, d.cuStreamQuery, "cuStreamQuery") &&
           Bind(m, d.cuStreamDestroy, "cuStreamDestroy_v2") &&
           Bind(m, d.cuMemAllocHost, "cuMemAllocHost_v2") &&
           Bind(m, d.cuMemFreeHost, "cuMemFreeHost") && Bind(m, d.cuMemFree, "cuMemFree_v2") &&
           Bind(m, d.cuMemcpyDtoHAsync, "cuMemcpyDtoHAsync_v2");
}

bool BindCuvid(HMODULE m, CNvDriver& d)
{
#if defined(__LP64__)
    // The condition must stay the same as the one that picks MappedFramePtr in the header: the map
    // call writes a device pointer of that width into the caller's variable.
    const char* mapName = "cuvidMapVideoFrame64";
    const char* unmapName = "cuvidUnmapVideoFrame64";
#else
    const char* mapName = "cuvidMapVideoFrame";
    const char* unmapName = "cuvidUnmapVideoFrame";
#endif
    return Bind(m, d.cuvidCreateVideoParser, "cuvidCreateVideoParser") &&
           Bind(m, d.cuvidParseVideoData, "cuvidParseVideoData") &&
           Bind(m, d.cuvidDestroyVideoParser, "cuvidDestroyVideoParser") &&
           Bind(m, d.cuvidCreateDecoder, "cuvidCreateDecoder") &&
           Bind(m, d.cuvidDestroyDecoder, "cuvidDestroyDecoder") &&
           Bind(m, d.cuvidDecodePicture, "cuvidDecodePicture") &&
           Bind(m, d.cuvidMapVideoFrame, mapName) && Bind(m, d.cuvidUnmapVideoFrame, unmapName) &&
           Bind(m, d.cuvidCtxLockCreate, "cuvidCtxLockCreate") &&
           Bind(m, d.cuvidCtxLockDestroy, "cuvidCtxLockDestroy") &&
           Bind(m, d.cuvidCtxLock, "cuvidCtxLock") && Bind(m, d.cuvidCtxUnlock, "cuvidCtxUnlock");
}

// A library that is missing or lacks a call cannot start: reported with the
// driver's own "unknown error" result, as its loaders do. Once cuInit has run,
// the CUDA driver stays loaded even when the rest fails: it may keep threads.
const CNvDriver* Start()
{
    static CNvDriver driver;
    HMODULE cuda = LoadLibraryA(kCudaLibrary);
    if (!cuda || !BindCuda(cuda, driver)) {
        GpuvidError("ERROR: cuInit failed (%d)\n", CUDA_ERROR_UNKNOWN);
        if (cuda)
            FreeLibrary(cuda);
        return nullptr;
    }
    const CUresult initResult = driver.cuInit(0);
    if (initResult != CUDA_SUCCESS) {
        GpuvidError("ERROR: cuInit failed (%d)\n", initResult);
        return nullptr;
    }
    HMODULE cuvid = LoadLibraryA(kCuvidLibrary);
    if (!cuvid || !BindCuvid(cuvid, driver)) {
        GpuvidError("ERROR: cuvidInit failed (%d)\n", CUDA_ERROR_UNKNOWN);
        if (cuvid)
            FreeLibrary(cuvid);
        return nullptr;
    }
    return &driver;
}

}  // namespace

const CNvDriver* CNvDriver::Get()
{
    // Initialisation of a local static runs once even when several threads arrive together; the
    // late ones wait for it.
    static const CNvDriver* const driver = Start();
    return driver;
}
