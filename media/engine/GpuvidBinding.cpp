#include "media/engine/GpuvidBinding.h"

#include <atomic>
#include <mutex>

#include "media/engine/DebugLog.h"
#include "media/engine/LibraryPath.h"

namespace {

GpuvidBinding g_loaded;
std::atomic<const GpuvidBinding*> g_current{&g_loaded};
std::mutex g_loadMutex;

template <typename Fn>
void Bind(HMODULE module, Fn& slot, const char* name)
{
    slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

const GpuvidBinding& VidruneGpuvid() { return *g_current.load(std::memory_order_acquire); }

void LoadGpuvidLibrary(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_loadMutex);
    if (g_loaded.hGpuvid)
        return;
    const std::string path = LibraryPathInFolder(folder, "libGpuvid.so");
    HMODULE h = path.empty() ? nullptr : LoadLibraryA(path.c_str());
    if (!h) {
        DebugLog("Gpuvid not loaded: %s \r\n", DynamicLibraryError().c_str());
        return;
    }
    g_loaded.hGpuvid = h;
    Bind(h, g_loaded.NVIDIA_DEC_Create, "NVIDIA_DEC_Create");
    Bind(h, g_loaded.NVIDIA_DEC_Release, "NVIDIA_DEC_Release");
    Bind(h, g_loaded.NVIDIA_DEC_PushVideo, "NVIDIA_DEC_PushVideo");
    Bind(h, g_loaded.NVIDIA_DEC_GetVideo, "NVIDIA_DEC_GetVideo");
    Bind(h, g_loaded.NVIDIA_DEC_Lock, "NVIDIA_DEC_Lock");
    Bind(h, g_loaded.NVIDIA_DEC_UnLock, "NVIDIA_DEC_UnLock");
    Bind(h, g_loaded.NVIDIA_DEC_GetCreatableDecoderCount, "NVIDIA_DEC_GetCreatableDecoderCount");
}

void SetGpuvidBinding(const GpuvidBinding* fake)
{
    g_current.store(fake ? fake : &g_loaded, std::memory_order_release);
}
