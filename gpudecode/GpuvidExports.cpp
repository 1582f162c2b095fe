// The exported plain functions: argument checks, then the session or the pool.
#include "gpudecode/CCudaContextPool.h"
#include "gpudecode/DecodeSession.h"
#include "gpudecode/Gpuvid.h"
#include "gpudecode/GpuvidCodec.h"

namespace {

// A handle is the DecodeSession pointer that a create call returned. The cast checks nothing, so
// it must be a session not yet released.
DecodeSession* AsSession(void* handle)
{
    return static_cast<DecodeSession*>(handle);
}

}  // namespace

extern "C" {

// The unnamed arguments are ignored: pictures come as NV12 whatever output format is asked for.
void* NVIDIA_DEC_Create(uint32_t fourcc, int width, int height, uint32_t, const void*, int)
{
    return DecodeSession::Create(fourcc, width, height, nullptr, nullptr);
}

// The flag byte is set to 0 once a GPU context is acquired; an earlier failure leaves it
// untouched.
void* NVIDIA_DEC_CreateD3D(uint32_t fourcc, int width, int height, uint32_t, const void*, int,
                           void* d3dDevice, unsigned char* flag)
{
    return DecodeSession::Create(fourcc, width, height, d3dDevice, flag);
}

void NVIDIA_DEC_Release(void* session)
{
    DecodeSession::Release(AsSession(session));
}

int NVIDIA_DEC_PushVideo(void* session, const unsigned char* data, int size, int flag)
{
    return session ? AsSession(session)->PushVideo(data, size, flag) : NVIDIA_DEC_BAD_HANDLE;
}

int NVIDIA_DEC_GetVideo(void* session, unsigned char** planes, int* pitches, uint32_t* outputFourcc,
                        int width, int height)
{
    return session ? AsSession(session)->GetVideo(planes, pitches, outputFourcc, width, height)
                   : NVIDIA_DEC_BAD_HANDLE;
}

int NVIDIA_DEC_GetVideoD3D(void* session)
{
    return session ? 0 : NVIDIA_DEC_BAD_HANDLE;
}

int NVIDIA_DEC_GetVideoTexture(void)
{
    return 0;
}

int NVIDIA_DEC_ReleaseVideoTexture(void)
{
    return 0;
}

// The lock is recursive, so each call needs its own NVIDIA_DEC_UnLock on the same thread. Held
// around NVIDIA_DEC_GetVideo and the reading of its planes, it keeps a push from replacing the
// picture.
int NVIDIA_DEC_Lock(void* session)
{
    if (!session)
        return NVIDIA_DEC_BAD_HANDLE;
    AsSession(session)->SessionLock().Lock();
    return 0;
}

int NVIDIA_DEC_UnLock(void* session)
{
    if (!session)
        return NVIDIA_DEC_BAD_HANDLE;
    AsSession(session)->SessionLock().Unlock();
    return 0;
}

// Needs no session, and passes 0 x 0 because no picture size is given.
int NVIDIA_DEC_GetCreatableDecoderCount(uint32_t fourcc, int* count)
{
    return CCudaContextPool::Instance().GetCreatableCount(CodecFromFourcc(fourcc), 0, 0, count);
}

}  // extern "C"
