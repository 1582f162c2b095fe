/*
 * Spreads decode sessions over the GPUs and shares one context, decoder lock and stream among the
 * sessions on each. Acquiring compares the load already attached to each GPU with its budget, then
 * joins the GPU's record or makes one; releasing removes the session and tears the record down
 * when it was the last. The session lists in the map are the only source for load and session
 * counts, so both follow from who is attached. The pool's lock is held over each choice and the
 * change that follows it.
 */
#include "gpudecode/CCudaContextPool.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "gpudecode/CCudaContextScope.h"
#include "gpudecode/DecodeSession.h"
#include "gpudecode/GpuvidLog.h"
#include "platform/core/CAutoLock.h"

CCudaContextPool& CCudaContextPool::Instance()
{
    static CCudaContextPool pool;
    return pool;
}

// Asks the driver afresh for the compute capability and answers false when that fails or the codec
// is not listed. Size matters only for H264 and HEVC: a 4096 by 4096 H264 picture passes from
// major 2 on, while one 4097 wide does not.
bool CCudaContextPool::IsCodecSupported(int device, int codec, int width, int height)
{
    const CNvDriver* driver = CNvDriver::Get();
    int major = 0, minor = 0;
    if (!driver || driver->cuDeviceComputeCapability(&major, &minor, device) != CUDA_SUCCESS)
        return false;
    switch (codec) {
        case cudaVideoCodec_MPEG1:
            return true;
        case cudaVideoCodec_MPEG4:
        case cudaVideoCodec_JPEG:
            return major >= 2;
        case cudaVideoCodec_H264:
            return width <= 4096 && height <= 4096 && major >= 2;
        case cudaVideoCodec_HEVC:
            return width <= 8192 && height <= 8192 && major >= 6;
        default:
            return false;
    }
}

int CCudaContextPool::GetDeviceLoad(int device)
{
    CAutoLock lock(m_lock);
    const auto it = m_pool.find(device);
    if (it == m_pool.end())
        return 0;
    // Summed wide: a few huge sessions must not wrap the total to a small one.
    int64_t load = 0;
    for (const DecodeSession* session : it->second->sessions) load += session->Load();
    // Capping at INT_MAX still leaves the result above both budgets, so an overloaded GPU keeps
    // being refused.
    return int(std::min<int64_t>(load, INT_MAX));
}

// Only adds the session to the record's list. The caller has to store the returned record in the
// session, because ReleaseCudaContext finds it through session->Context() and does nothing when
// that is null.
CudaContextRecord* CCudaContextPool::AcquireCudaContext(DecodeSession* session)
{
    const CNvDriver* driver = CNvDriver::Get();
    if (!driver)
        return nullptr;
    CAutoLock lock(m_lock);
    int deviceCount = 0;
    if (driver->cuDeviceGetCount(&deviceCount) != CUDA_SUCCESS || deviceCount <= 0)
        return nullptr;

    // The GPU with the most remaining budget wins; an earlier one wins a tie,
    // and one without budget left is never chosen.
    int64_t best = 0;
    int choice = -1, choiceMajor = 0, choiceMinor = 0;
    int major = 0, minor = 0;
    for (int i = 0; i < deviceCount; ++i) {
        CUdevice device = 0;
        if (driver->cuDeviceGet(&device, i) != CUDA_SUCCESS)
            continue;
        int readMajor = 0, readMinor = 0;
        if (driver->cuDeviceComputeCapability(&readMajor, &readMinor, device) == CUDA_SUCCESS) {
            major = readMajor;
            minor = readMinor;
        }
        // An idle GPU of major 5 has 37324800 left and beats one of major 6 that carries 20000000
        // and has 29766400 left.
        const int64_t remaining = int64_t(LoadBudget(major)) - GetDeviceLoad(device);
        // Both tests must pass before best is raised, so a GPU that cannot take the codec does not
        // shut out a later one with less budget.
        if (remaining > best &&
            IsCodecSupported(device, session->Codec(), session->Width(), session->Height())) {
            choice = device;
            choiceMajor = major;
            choiceMinor = minor;
            best = remaining;
        }
    }
    if (choice < 0)
        return nullptr;

    const auto it = m_pool.find(choice);
    if (it != m_pool.end()) {
        CudaContextRecord* record = it->second.get();
        // The choice above weighs load alone, so the limit on the number of sessions is applied
        // here, and reaching it gives null.
        if (int(record->sessions.size()) >= MostSessions(record->major) ||
            GetDeviceLoad(choice) >= LoadBudget(record->major))
            return nullptr;
        record->sessions.push_back(session);
        return record;
    }
    CudaContextRecord* record = MakeRecord(choice, choiceMajor, choiceMinor);
    if (record)
        record->sessions.push_back(session);
    return record;
}

// Makes the context, decoder lock and stream of a GPU's new record. On any
// failure whatever was made is destroyed and the thread's context stack is as
// it was before the call.
CudaContextRecord* CCudaContextPool::MakeRecord(CUdevice ordinal, int major, int minor)
{
    // Dereferenced without a test: AcquireCudaContext has already made sure that there is a
    // driver.
    const CNvDriver& driver = *CNvDriver::Get();
    CUdevice device = 0;
    CUresult result = driver.cuDeviceGet(&device, ordinal);
    if (result != CUDA_SUCCESS) {
        GpuvidError("ERROR: cuDeviceGet failed (%d)\n", result);
        return nullptr;
    }
    auto record = std::make_unique<CudaContextRecord>();
    // The same number is the key in the map, which lets ReleaseCudaContext find the entry from the
    // record.
    record->device = ordinal;
    record->major = major;
    record->minor = minor;
    // A new context is made current on this thread; it is popped below on
    // every path.
    if (driver.cuCtxCreate(&record->context, 0, device) != CUDA_SUCCESS)
        return nullptr;
    result = driver.cuvidCtxLockCreate(&record->decoderLock, record->context);
    if (result != CUDA_SUCCESS) {
        GpuvidError("ERROR: cuvidCtxLockCreate failed (%d)\n", result);
        // Handles that were not created are set to null so that the cleanup below skips them. The
        // stream is not tried after a failed lock, so result still holds the first failure when it
        // is tested.
        record->decoderLock = nullptr;
    } else {
        result = driver.cuStreamCreate(&record->stream, 0);
        if (result != CUDA_SUCCESS) {
            GpuvidError("ERROR: cuStreamCreate failed (%d)\n", result);
            record->stream = nullptr;
        }
    }
    CUcontext popped = nullptr;
    // Has to come before the cleanup, which expects the context not to be current.
    driver.cuCtxPopCurrent(&popped);
    if (result != CUDA_SUCCESS) {
        DestroyRecordObjects(driver, record->context, record->stream, record->decoderLock);
        return nullptr;
    }
    CudaContextRecord* raw = record.get();
    // Entered only once everything exists, so a failed attempt leaves no entry behind. The map
    // owns the record, and the raw pointer stays valid until the last session is released.
    m_pool[ordinal] = std::move(record);
    return raw;
}

// Expects the context not current on this thread. The stream goes while the
// context is current; the context is destroyed after it was popped again, so
// the destroy cannot pop the caller's own context as well.
void CCudaContextPool::DestroyRecordObjects(const CNvDriver& driver, CUcontext context,
                                            CUstream stream, CUvideoctxlock decoderLock)
{
    if (stream) {
        CCudaContextScope current(driver, context);
        driver.cuStreamDestroy(stream);
    }
    CUresult result = driver.cuCtxDestroy(context);
    if (result != CUDA_SUCCESS)
        GpuvidError("ERROR: cuCtxDestroy failed (%d)\n", result);
    if (decoderLock) {
        result = driver.cuvidCtxLockDestroy(decoderLock);
        if (result != CUDA_SUCCESS)
            GpuvidError("ERROR: cuvidCtxLockDestroy failed (%d)\n", result);
    }
}

void CCudaContextPool::ReleaseCudaContext(DecodeSession* session)
{
    CAutoLock lock(m_lock);
    CudaContextRecord* record = session->Context();
    if (!record)
        return;
    const auto it = m_pool.find(record->device);
    // The pool must hold this very record for the GPU, not merely some record; otherwise the
    // session and the pool are left as they were.
    if (it == m_pool.end() || it->second.get() != record) {
        GpuvidError("ERROR: ReleaseCudaContext failed (%d)\n", 0);
        return;
    }
    auto& sessions = record->sessions;
    sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
    // Clearing the session's pointer makes a repeated release return early, and it happens before
    // the record can be destroyed.
    session->SetContext(nullptr);
    if (!sessions.empty())
        return;
    // Ownership moves to a local first, so the handles outlive the erased map entry and the record
    // is freed on return.
    std::unique_ptr<CudaContextRecord> gone = std::move(it->second);
    m_pool.erase(it);
    DestroyRecordObjects(*CNvDriver::Get(), gone->context, gone->stream, gone->decoderLock);
}

// Takes the first suitable GPU in device order, not the one with the most budget. Load only
// decides whether a GPU qualifies; the answer counts free session places, so major 6 with 5
// sessions attached gives 121 - 5 = 116 and sets *count to 5. A null count yields 0 without asking
// the driver.
int CCudaContextPool::GetCreatableCount(int codec, int width, int height, int* count)
{
    if (!count)
        return 0;
    *count = 0;
    const CNvDriver* driver = CNvDriver::Get();
    if (!driver)
        return 0;
    CAutoLock lock(m_lock);
    int deviceCount = 0;
    if (driver->cuDeviceGetCount(&deviceCount) != CUDA_SUCCESS)
        return 0;
    for (int i = 0; i < deviceCount; ++i) {
        int major = 0, minor = 0;
        if (driver->cuDeviceComputeCapability(&major, &minor, i) != CUDA_SUCCESS)
            continue;
        const int load = GetDeviceLoad(i);
        const auto it = m_pool.find(i);
        // A GPU without a record has no sessions yet, so its full session limit is still free.
        const int attached = it == m_pool.end() ? 0 : int(it->second->sessions.size());
        *count = attached;
        if (attached < MostSessions(major) && load < LoadBudget(major) &&
            IsCodecSupported(i, codec, width, height))
            return MostSessions(major) - attached;
    }
    return 0;
}
