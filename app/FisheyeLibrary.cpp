/*
 * Opens the dewarping library, looks up its functions by name and gives the filled table to the
 * channel renderer. The mutex covers the load and the module pointer, while the table is handed
 * out by reference and read without it, so loading has to be finished before other threads use the
 * table.
 */
#include "app/FisheyeLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/core/DebugSink.h"
#include "playback/CChannelRenderer.h"

namespace {

constexpr const char* kLibraryName = "libWarplens.so";

std::mutex s_mutex;
void* s_module = nullptr;
WarplensTable s_table;

// The slot's own type sets the cast; a name that dlsym cannot find leaves the slot null.
template <typename Function>
void Bind(void* module, const char* name, Function* slot)
{
    *slot = reinterpret_cast<Function>(dlsym(module, name));
}

}  // namespace

bool LoadFisheyeLibrary(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // The module pointer doubles as the loaded flag: after a success a different folder is
    // ignored, after a failure another call tries again.
    if (s_module)
        return true;
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kLibraryName;
    // RTLD_NOW resolves the library's undefined symbols here, so an unresolved one fails the load
    // instead of a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        platform::DebugPrintf(512, "LoadFisheyeLibrary: %s\n", error ? error : path.c_str());
        return false;
    }
    WarplensTable table;
    Bind(module, "FISHEYE_IsResolution", &table.FISHEYE_IsResolution);
    Bind(module, "FISHEYE_init", &table.FISHEYE_init);
    Bind(module, "FISHEYE_SetViewMode", &table.FISHEYE_SetViewMode);
    Bind(module, "FISHEYE_SetPosition", &table.FISHEYE_SetPosition);
    Bind(module, "FISHEYE_GetPosition", &table.FISHEYE_GetPosition);
    Bind(module, "FISHEYE_MouseEvent", &table.FISHEYE_MouseEvent);
    Bind(module, "FISHEYE_MouseWheel", &table.FISHEYE_MouseWheel);
    Bind(module, "FISHEYE_GetOutputResolution", &table.FISHEYE_GetOutputResolution);
    Bind(module, "FISHEYE_Draw", &table.FISHEYE_Draw);
    Bind(module, "FISHEYE_term", &table.FISHEYE_term);
    s_table = table;
    s_module = module;
    CChannelRenderer::SetWarplens(&s_table);
    return true;
}

const WarplensTable& FisheyeLibrary()
{
    return s_table;
}

void* FisheyeModule()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_module;
}
