// Helpers of the engine's library binders: the full path of a library file in
// the work folder, and binding one name into a typed slot. Stateless.
#pragma once

#include <string>

#include "platform/core/CDynamicLibrary.h"

template <typename Fn>
void BindName(HMODULE module, Fn& slot, const char* name)
{
    slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

// `folder` may or may not end in '/'. Empty when the folder is null or empty,
// so that nothing is loaded from an unknown place, or when the path would
// exceed the system's path limit.
std::string LibraryPathInFolder(const char* folder, const char* fileName);
