// Numbered resources of the program, looked up by (type, id) under the
// platform's names. The stand-in reads Qt resources compiled into the program
// at ":/res/<TYPE>/<id>" (the skin generator writes them); a resource that is
// not there gives a null handle. BITMAP resources hold whole BMP files and PNG
// resources whole PNG files, so any image loader reads them.
//
// Threads: any. Found resources are kept for the life of the process in a
// table guarded by one mutex; their bytes never move, so the pointers handed
// out stay valid without a lock.
#pragma once

#include <cstdint>

using HINSTANCE = void*;
struct CResourceEntry;
using HRSRC = const CResourceEntry*;
using HGLOBAL = const CResourceEntry*;

// The bitmap resource type; other types are their own text ("PNG").
inline constexpr const char* RT_BITMAP = "BITMAP";

// The module that carries the resources: non-null when the program has any
// numbered resource compiled in, unless overridden.
HINSTANCE AfxGetResourceHandle();
// Overrides the handle above (tests); nullptr means "no resources".
void AfxSetResourceHandle(HINSTANCE module);
// Drops an override, so the handle follows the compiled-in resources again.
void AfxResetResourceHandle();

// Null when the module is null or the resource does not exist.
HRSRC FindResourceA(HINSTANCE module, uint32_t id, const char* type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
uint32_t SizeofResource(HINSTANCE module, HRSRC resource);
// Resources live as long as the program; kept for the callers' symmetry.
inline bool FreeResource(HGLOBAL) { return true; }

// Where (type, id) lives among the Qt resources, for writers and tests.
const char* ResourcePrefix();
