// The Gpuvid library's plain-function interface: NVIDIA hardware decode
// sessions that take compressed frames and hand back NV12 pictures in
// page-locked host memory. Callers bind these names at run time from
// libGpuvid.so; the function types below are for such binders.
// A session handle is used by one caller thread at a time; NVIDIA_DEC_Lock and
// NVIDIA_DEC_UnLock enter and leave the session lock that guards its picture.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define GPUVID_EXPORT __attribute__((visibility("default")))
#else
#define GPUVID_EXPORT
#endif

// NvidiaDecResult: any other value is a result of the driver's parser.
enum {
    NVIDIA_DEC_OK = 0,
    NVIDIA_DEC_BAD_HANDLE = -1,
    NVIDIA_DEC_NO_PICTURE = 600,
};

#ifdef __cplusplus
extern "C" {
#endif

GPUVID_EXPORT void* NVIDIA_DEC_Create(uint32_t fourcc, int width, int height, uint32_t outputFourcc,
                                      const void* data, int size);
GPUVID_EXPORT void* NVIDIA_DEC_CreateD3D(uint32_t fourcc, int width, int height,
                                         uint32_t outputFourcc, const void* data, int size,
                                         void* d3dDevice, unsigned char* flag);
GPUVID_EXPORT void NVIDIA_DEC_Release(void* session);
GPUVID_EXPORT int NVIDIA_DEC_PushVideo(void* session, const unsigned char* data, int size,
                                       int flag);
GPUVID_EXPORT int NVIDIA_DEC_GetVideo(void* session, unsigned char** planes, int* pitches,
                                      uint32_t* outputFourcc, int width, int height);
GPUVID_EXPORT int NVIDIA_DEC_GetVideoD3D(void* session);
GPUVID_EXPORT int NVIDIA_DEC_GetVideoTexture(void);
GPUVID_EXPORT int NVIDIA_DEC_ReleaseVideoTexture(void);
GPUVID_EXPORT int NVIDIA_DEC_Lock(void* session);
GPUVID_EXPORT int NVIDIA_DEC_UnLock(void* session);
GPUVID_EXPORT int NVIDIA_DEC_GetCreatableDecoderCount(uint32_t fourcc, int* count);

typedef void* (*PFN_NVIDIA_DEC_Create)(uint32_t, int, int, uint32_t, const void*, int);
typedef void* (*PFN_NVIDIA_DEC_CreateD3D)(uint32_t, int, int, uint32_t, const void*, int, void*,
                                          unsigned char*);
typedef void (*PFN_NVIDIA_DEC_Release)(void*);
typedef int (*PFN_NVIDIA_DEC_PushVideo)(void*, const unsigned char*, int, int);
typedef int (*PFN_NVIDIA_DEC_GetVideo)(void*, unsigned char**, int*, uint32_t*, int, int);
typedef int (*PFN_NVIDIA_DEC_GetVideoD3D)(void*);
typedef int (*PFN_NVIDIA_DEC_GetVideoTexture)(void);
typedef int (*PFN_NVIDIA_DEC_ReleaseVideoTexture)(void);
typedef int (*PFN_NVIDIA_DEC_Lock)(void*);
typedef int (*PFN_NVIDIA_DEC_UnLock)(void*);
typedef int (*PFN_NVIDIA_DEC_GetCreatableDecoderCount)(uint32_t, int*);

#ifdef __cplusplus
}
#endif
