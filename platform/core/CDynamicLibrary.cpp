/*
 * Maps the loader calls onto dlopen, dlsym and dlclose; null arguments and an empty path fail
 * before reaching the loader.
 */
#include "platform/core/CDynamicLibrary.h"

#include <dlfcn.h>

HMODULE LoadLibraryA(const char* path)
{
    if (!path || !*path)
        return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

bool FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

std::string DynamicLibraryError()
{
    // Reading the text also clears it, so a second call in a row gives an empty string.
    const char* e = dlerror();
    return e ? e : "";
}
