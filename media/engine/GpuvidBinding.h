// The seven Gpuvid functions the hardware decoder calls, bound at run time
// from libGpuvid.so in the work folder: one process-wide table. LoadGpuvidLibrary
// fills it once; it stays filled until the process ends. Tests put a fake table
// in its place with SetGpuvidBinding. Readers take no lock: the table changes
// only at engine start (or in a test, before decoders run).
#pragma once

#include <cstdint>

#include "gpudecode/Gpuvid.h"
#include "gpudecode/GpuvidCodec.h"
#include "platform/core/CDynamicLibrary.h"

using NvidiaDecSession = void*;

struct GpuvidBinding {
    HMODULE hGpuvid = nullptr;

    PFN_NVIDIA_DEC_Create NVIDIA_DEC_Create = nullptr;
    PFN_NVIDIA_DEC_Release NVIDIA_DEC_Release = nullptr;
    PFN_NVIDIA_DEC_PushVideo NVIDIA_DEC_PushVideo = nullptr;
    PFN_NVIDIA_DEC_GetVideo NVIDIA_DEC_GetVideo = nullptr;
    PFN_NVIDIA_DEC_Lock NVIDIA_DEC_Lock = nullptr;
    PFN_NVIDIA_DEC_UnLock NVIDIA_DEC_UnLock = nullptr;
    PFN_NVIDIA_DEC_GetCreatableDecoderCount NVIDIA_DEC_GetCreatableDecoderCount = nullptr;
};

// The table in force: the loaded library's, or a test's fake.
const GpuvidBinding& VidruneGpuvid();

// Loads "libGpuvid.so" from `folder` once (while no library is held) and binds
// its names; when the load fails nothing is bound.
void LoadGpuvidLibrary(const char* folder);

// Tests: use `fake` in place of the loaded table; null returns to the loaded one.
void SetGpuvidBinding(const GpuvidBinding* fake);
