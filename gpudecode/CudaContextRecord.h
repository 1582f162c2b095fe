// One GPU in use: the CUDA context, stream and decoder lock that every decode
// session on that GPU shares, and the sessions attached to it. Owned by the
// context pool; every field is read and written under the pool's global lock,
// except context, stream and decoderLock, which are fixed while the record
// lives and used by its sessions without that lock.
#pragma once

#include <vector>

#include "gpudecode/CNvDriver.h"

class DecodeSession;

struct CudaContextRecord {
    int device = 0;
    CUcontext context = nullptr;
    CUstream stream = nullptr;
    CUvideoctxlock decoderLock = nullptr;
    int major = 0;
    int minor = 0;
    std::vector<DecodeSession*> sessions;  // in attach order
};
