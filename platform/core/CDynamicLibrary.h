// Run-time loading of shared libraries, under the platform names the binders
// use. A name with a slash is loaded from exactly that path; a bare name (the
// system FFmpeg names, the driver libraries) goes through the loader's search.
// Symbols are bound at load (RTLD_NOW) and kept local to the library.
#pragma once

#include <string>

using HMODULE = void*;

HMODULE LoadLibraryA(const char* path);
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
// The loader's last error text, for diagnostics.
std::string DynamicLibraryError();
