/*
 * Fills one table of Gpuvid functions from the work folder's library and hands out either that
 * table or a substitute. LoadGpuvidLibrary writes g_loaded under g_loadMutex, while VidruneGpuvid
 * only follows the atomic g_current and takes no lock.
 */
#include "media/engine/GpuvidBinding.h"

#include <atomic>
#include <mutex>

#include "media/engine/DebugLog.h"
#include "media/engine/LibraryBinding.h"

namespace {

GpuvidBinding g_loaded;
std::atomic<const GpuvidBinding*> g_current{&g_loaded};
std::mutex g_loadMutex;

}  // namespace

const GpuvidBinding& VidruneGpuvid() { return *g_current.load(std::memory_order_acquire); }

void LoadGpuvidLibrary(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_loadMutex);
    // The handle is set only on success, so a call after a failed load tries again.
    if (g_loaded.hGpuvid)
        return;
    const std::string path = LibraryPathInFolder(folder, "libGpuvid.so");
    HMODULE h = path.empty() ? nullptr : LoadLibraryA(path.c_str());
    if (!h) {
        DebugLog("Gpuvid not loaded: %s \r\n", DynamicLibraryError().c_str());
        return;
    }
    // A name the library lacks leaves its slot null, so a non-null handle alone does not prove
    // that every function is bound.
    g_loaded.hGpuvid = h;
    BindName(h, g_loaded.NVIDIA_DEC_Create, "NVIDIA_DEC_Create");
    BindName(h, g_loaded.NVIDIA_DEC_Release, "NVIDIA_DEC_Release");
    BindName(h, g_loaded.NVIDIA_DEC_PushVideo, "NVIDIA_DEC_PushVideo");
    BindName(h, g_loaded.NVIDIA_DEC_GetVideo, "NVIDIA_DEC_GetVideo");
    BindName(h, g_loaded.NVIDIA_DEC_Lock, "NVIDIA_DEC_Lock");
    BindName(h, g_loaded.NVIDIA_DEC_UnLock, "NVIDIA_DEC_UnLock");
    BindName(h, g_loaded.NVIDIA_DEC_GetCreatableDecoderCount, "NVIDIA_DEC_GetCreatableDecoderCount");
}

void SetGpuvidBinding(const GpuvidBinding* fake)
{
    g_current.store(fake ? fake : &g_loaded, std::memory_order_release);
}
