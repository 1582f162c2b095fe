// The seven Gpuvid functions the hardware decoder calls, bound at run time
// from libGpuvid.so in the work folder: one process-wide table. LoadGpuvidLibrary
// fills it once; it stays filled until the process ends. Tests put a fake table
// in its place with SetGpuvidBinding. Readers take no lock: the table changes
// only at engine start (or in a test, before decoders run).
#pragma once

#include <cstdint>

#include "platform/core/CDynamicLibrary.h"

using NvidiaDecSession = void*;

struct GpuvidBinding {
    HMODULE hGpuvid = nullptr;

    NvidiaDecSession (*NVIDIA_DEC_Create)(uint32_t fourcc, int width, int height,
                                          uint32_t outputFourcc, const uint8_t* data,
                                          int size) = nullptr;
    void (*NVIDIA_DEC_Release)(NvidiaDecSession session) = nullptr;
    int (*NVIDIA_DEC_PushVideo)(NvidiaDecSession session, const uint8_t* data, int size,
                                int flag) = nullptr;
    int (*NVIDIA_DEC_GetVideo)(NvidiaDecSession session, uint8_t* planes[2], int pitches[2],
                               uint32_t* fourcc, int width, int height) = nullptr;
    int (*NVIDIA_DEC_Lock)(NvidiaDecSession session) = nullptr;
    int (*NVIDIA_DEC_UnLock)(NvidiaDecSession session) = nullptr;
    int (*NVIDIA_DEC_GetCreatableDecoderCount)(uint32_t fourcc, int* count) = nullptr;
};

// The table in force: the loaded library's, or a test's fake.
const GpuvidBinding& VidruneGpuvid();

// Loads "libGpuvid.so" from `folder` once (while no library is held) and binds
// its names; when the load fails nothing is bound.
void LoadGpuvidLibrary(const char* folder);

// Tests: use `fake` in place of the loaded table; null returns to the loaded one.
void SetGpuvidBinding(const GpuvidBinding* fake);

// A FOURCC: four characters packed little-endian, the first in the lowest byte.
constexpr uint32_t MakeFourcc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 |
           uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24;
}
