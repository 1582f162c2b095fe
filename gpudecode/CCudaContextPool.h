// The pool of shared GPU contexts: one CudaContextRecord per GPU in use, the
// choice of GPU for a new decode session, and the per-GPU limits (most
// sessions and weighted pixel load, by compute capability).
// One process-wide instance. Every operation runs under the library's global
// lock (recursive, so operations may nest); session creation takes it too.
// Lock order: a session's lock before the global lock.
#pragma once

#include <map>
#include <memory>

#include "gpudecode/CNvDriver.h"
#include "gpudecode/CudaContextRecord.h"
#include "platform/core/CLock.h"

class CCudaContextPool {
public:
    static CCudaContextPool& Instance();

    CLock& GlobalLock() { return m_lock; }

    // Attaches the session to the GPU with the most remaining budget that
    // takes its codec and size; null when none can.
    CudaContextRecord* AcquireCudaContext(DecodeSession* session);
    // Detaches the session; the last one out destroys the GPU's record.
    void ReleaseCudaContext(DecodeSession* session);
    // Sessions still creatable on the first GPU that can take one (0 when
    // none); *count receives the attached-session number of the last GPU read.
    int GetCreatableCount(int codec, int width, int height, int* count);
    int GetDeviceLoad(int device);
    bool IsCodecSupported(int device, int codec, int width, int height);

    static int MostSessions(int major) { return major < 6 ? 84 : 121; }
    static int LoadBudget(int major) { return major < 6 ? 37324800 : 49766400; }

private:
    CCudaContextPool() = default;
    CudaContextRecord* MakeRecord(CUdevice device, int major, int minor);
    static void DestroyRecordObjects(const CNvDriver& driver, CUcontext context, CUstream stream,
                                     CUvideoctxlock decoderLock);

    CLock m_lock;
    std::map<int, std::unique_ptr<CudaContextRecord>> m_pool;  // by device number
};
