// The fake CUDA driver (libcuda.so.1): configured GPUs with compute
// capabilities, contexts with a per-thread context stack, streams that are
// busy for a few polls after a copy, page-locked host memory and device
// memory, each call failable. Everything checks its handles, so a misuse shows
// as an error result rather than a crash.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeNvControl.h"
#include "FakeNvInternal.h"

using namespace fakenv;

namespace {

// The object's address serves as the CUcontext handle. Handles are looked up in the map and not
// dereferenced, so a stale one is merely not found.
struct FakeContext {
    int device;
};

// Belongs to the context that was current when it was made; a copy on it needs that same context
// on top of the stack. busyPolls is how many more queries will answer "not ready".
struct FakeStream {
    CUcontext context;
    int busyPolls;
};

// The first `skip` calls pass, the next `times` calls return `result`, and later ones pass again.
// With skip 2 and times 1, calls one and two pass, the third fails and the fourth passes. A
// negative `times` fails for good.
struct Failure {
    int result;
    int skip;
    int times;
};

// Real process memory, kept in the maps under its own start address. A fake device address can
// therefore be read and written like a pointer.
struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size;
};

// The mutex guards all of these fields. The context stacks lie outside it, as each thread has its
// own.
struct State {
    std::mutex mutex;
    std::vector<int> majors{6};
    std::vector<int> minors{1};
    std::map<std::string, Failure> failures;
    // Calls are counted by name before a failure is considered, so failed ones are included.
    std::map<std::string, int> calls;
    std::map<CUcontext, std::unique_ptr<FakeContext>> contexts;
    std::map<CUstream, std::unique_ptr<FakeStream>> streams;
    std::map<uintptr_t, Block> hostBlocks;
    std::map<uintptr_t, Block> deviceBlocks;
    // Tallies indexed by CountKind for objects that the decoder library owns; contexts, streams
    // and blocks are counted from their maps instead.
    int counts[4] = {};
    int streamBusyPolls = 2;
    CUVIDDECODECREATEINFO lastDecoder{};
    void (*resetHook)(void) = nullptr;
};

State& S()
{
    static State* state = new State;  // outlives every static destructor
    return *state;
}

// May hold handles whose context has since been destroyed, by this thread or another, so the top
// is checked against the live contexts before it is used.
thread_local std::vector<CUcontext> t_stack;

// The caller must hold the state's mutex; the same goes for CurrentContextAlive, FindBlock and
// Allocate, which do not lock for themselves.
bool LiveContext(State& s, CUcontext context)
{
    return s.contexts.count(context) != 0;
}

bool CurrentContextAlive(State& s)
{
    return !t_stack.empty() && LiveContext(s, t_stack.back());
}

// The block holding [address, address + bytes), or null.
Block* FindBlock(std::map<uintptr_t, Block>& blocks, uintptr_t address, size_t bytes)
{
    // upper_bound finds the first block that starts beyond the address, so the one before it is
    // the only block that can contain it.
    auto it = blocks.upper_bound(address);
    if (it == blocks.begin())
        return nullptr;
    --it;
    const uintptr_t base = it->first;
    // Checking bytes against the size first keeps `size - bytes` from wrapping, and no sum of
    // address and length is formed that could overflow. For a block of 100 bytes, offset 40 with
    // 60 bytes fits (40 is not above 40), while 61 bytes does not (40 is above 39).
    if (address < base || bytes > it->second.size || address - base > it->second.size - bytes)
        return nullptr;
    return &it->second;
}

uintptr_t Allocate(std::map<uintptr_t, Block>& blocks, size_t bytes)
{
    // make_unique zeroes the bytes, so fresh memory has known contents.
    Block block{std::make_unique<unsigned char[]>(bytes), bytes};
    // Read before the block is moved into the map. Moving the unique_ptr leaves the array where it
    // is, so the address stays good until the entry is erased.
    const uintptr_t address = reinterpret_cast<uintptr_t>(block.bytes.get());
    blocks.emplace(address, std::move(block));
    return address;
}

}  // namespace

extern "C" {

// ---- test control ----

void FakeNv_Reset(void)
{
    void (*hook)(void);
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.majors = {6};
        s.minors = {1};
        s.failures.clear();
        s.calls.clear();
        s.contexts.clear();
        s.streams.clear();
        s.hostBlocks.clear();
        s.deviceBlocks.clear();
        std::memset(s.counts, 0, sizeof s.counts);
        s.streamBusyPolls = 2;
        s.lastDecoder = {};
        // Copied under the lock but called after it is released. The hook takes the decoder
        // library's mutex, and that library calls in here while holding its own, so calling the
        // hook under this lock could deadlock.
        hook = s.resetHook;
    }
    // Clears the calling thread's stack only; another thread keeps its entries, which no longer
    // name live contexts.
    t_stack.clear();
    if (hook)
        hook();
}

// Both arrays must hold `count` entries, since a device number indexes majors and minors alike.
void FakeNv_SetDevices(int count, const int* majors, const int* minors)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.majors.assign(majors, majors + count);
    s.minors.assign(minors, minors + count);
}

// Replaces an earlier rule for the same name, and a `times` of 0 disarms it. The name is not
// checked, so it must match the string that the fake call passes to FAKE_ENTER.
void FakeNv_FailCall(const char* name, int result, int skip, int times)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failures[name] = Failure{result, skip, times};
}

void FakeNv_SetStreamBusyPolls(int polls)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.streamBusyPolls = polls;
}

// Uses find rather than indexing, so asking about a call that was not made adds no entry.
int FakeNv_CallCount(const char* name)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.calls.find(name);
    return it == s.calls.end() ? 0 : it->second;
}

int FakeNv_ContextStackDepth(void)
{
    return int(t_stack.size());
}

// Half of the numbers are map sizes and half are tallies reported by the decoder library; one lock
// makes them a single consistent snapshot.
void FakeNv_GetCounts(FakeNvCounts* out)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    out->contexts = int(s.contexts.size());
    out->streams = int(s.streams.size());
    out->hostBlocks = int(s.hostBlocks.size());
    out->deviceBlocks = int(s.deviceBlocks.size());
    out->ctxLocks = s.counts[kCtxLocks];
    out->parsers = s.counts[kParsers];
    out->decoders = s.counts[kDecoders];
    out->mappedFrames = s.counts[kMappedFrames];
}

int FakeNv_ContextDevice(CUcontext context)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.contexts.find(context);
    return it == s.contexts.end() ? -1 : it->second->device;
}

void FakeNv_LastDecoderInfo(CUVIDDECODECREATEINFO* out)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    *out = s.lastDecoder;
}

// ---- shared with the fake decoder library ----

int FakeNvInternal_Enter(const char* name)
{
    // Counts the call and decides its fate: 0 lets it go on, anything else is the result it should
    // fail with.
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls[name];
    const auto it = s.failures.find(name);
    if (it == s.failures.end())
        return 0;
    Failure& f = it->second;
    // Skips are used up before `times` is looked at, so a skipped call does not spend a failure.
    if (f.skip > 0) {
        --f.skip;
        return 0;
    }
    if (f.times == 0)
        return 0;
    // Only a positive number counts down. A negative one is left as it is and so does not run out.
    if (f.times > 0)
        --f.times;
    return f.result;
}

CUcontext FakeNvInternal_CurrentContext(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A destroyed context on top of the stack reads as no current context, even if a live one lies
    // below it.
    return CurrentContextAlive(s) ? t_stack.back() : nullptr;
}

int FakeNvInternal_ContextAlive(CUcontext context)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return LiveContext(s, context);
}

void FakeNvInternal_PushContext(CUcontext context)
{
    // No liveness check and no lock: the stack belongs to this thread, and callers pass a context
    // they hold already.
    t_stack.push_back(context);
}

void FakeNvInternal_PopContext(void)
{
    if (!t_stack.empty())
        t_stack.pop_back();
}

void FakeNvInternal_AddCount(int kind, int delta)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Locks this library's mutex, and may be called with the decoder library's mutex held. Code
    // here must therefore not call into that library under its own lock.
    s.counts[kind] += delta;
}

unsigned long long FakeNvInternal_DeviceAlloc(size_t bytes)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Unlike the host allocation, this does not ask for a current context; the decoder library
    // checks that before it maps a frame.
    return Allocate(s.deviceBlocks, bytes);
}

int FakeNvInternal_DeviceFree(unsigned long long address)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only a block's exact start address frees it; an address inside the block is refused.
    return s.deviceBlocks.erase(uintptr_t(address)) ? 0 : kInvalidValue;
}

unsigned char* FakeNvInternal_DeviceBytes(unsigned long long address, size_t bytes)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Block* block = FindBlock(s.deviceBlocks, uintptr_t(address), bytes);
    // Adds the address's offset within its block to the block's pointer. The pointer is used after
    // the lock is gone, so it holds only until the block is freed.
    return block ? block->bytes.get() +
                       (uintptr_t(address) - reinterpret_cast<uintptr_t>(block->bytes.get()))
                 : nullptr;
}

void FakeNvInternal_SetLastDecoderInfo(const CUVIDDECODECREATEINFO* info)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lastDecoder = *info;
}

void FakeNvInternal_OnReset(void (*hook)(void))
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // There is room for one hook; a second registration replaces the first.
    s.resetHook = hook;
}

// ---- the driver calls ----

CUresult cuInit(unsigned int flags)
{
    FAKE_ENTER("cuInit");
    // Lets a test process start with a driver that refuses to start.
    if (const char* forced = std::getenv("FAKE_CUDA_INIT_RESULT"))
        return R(std::atoi(forced));
    return flags == 0 ? CUDA_SUCCESS : R(kInvalidValue);
}

CUresult cuDeviceGetCount(int* count)
{
    FAKE_ENTER("cuDeviceGetCount");
    if (!count)
        return R(kInvalidValue);
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    *count = int(s.majors.size());
    return CUDA_SUCCESS;
}

// The ordinal itself is the device handle, which is why later calls check a device as an index
// into majors.
CUresult cuDeviceGet(CUdevice* device, int ordinal)
{
    FAKE_ENTER("cuDeviceGet");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!device || ordinal < 0 || ordinal >= int(s.majors.size()))
        return R(kInvalidDevice);
    *device = ordinal;
    return CUDA_SUCCESS;
}

CUresult cuDeviceComputeCapability(int* major, int* minor, CUdevice device)
{
    FAKE_ENTER("cuDeviceComputeCapability");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!major || !minor || device < 0 || device >= int(s.majors.size()))
        return R(kInvalidDevice);
    *major = s.majors[size_t(device)];
    *minor = s.minors[size_t(device)];
    return CUDA_SUCCESS;
}

// Besides making the context this leaves it on the caller's stack, so a maker that does not want
// it current has to pop it.
CUresult cuCtxCreate_v2(CUcontext* context, unsigned int, CUdevice device)
{
    FAKE_ENTER("cuCtxCreate_v2");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!context || device < 0 || device >= int(s.majors.size()))
        return R(kInvalidDevice);
    auto made = std::make_unique<FakeContext>(FakeContext{device});
    CUcontext handle = reinterpret_cast<CUcontext>(made.get());
    s.contexts.emplace(handle, std::move(made));
    t_stack.push_back(handle);  // a new context is current on its maker's thread
    *context = handle;
    return CUDA_SUCCESS;
}

CUresult cuCtxDestroy_v2(CUcontext context)
{
    FAKE_ENTER("cuCtxDestroy_v2");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Streams and host blocks made under the context stay in their maps, so those that were not
    // released still show in the counts. Other stack entries for it also remain and count as dead.
    if (!s.contexts.erase(context))
        return R(kInvalidContext);
    // Destroying the calling thread's current context pops it as well.
    if (!t_stack.empty() && t_stack.back() == context)
        t_stack.pop_back();
    return CUDA_SUCCESS;
}

CUresult cuCtxPushCurrent_v2(CUcontext context)
{
    FAKE_ENTER("cuCtxPushCurrent_v2");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!LiveContext(s, context))
        return R(kInvalidContext);
    // The same context may be pushed repeatedly, and each push needs its own pop.
    t_stack.push_back(context);
    return CUDA_SUCCESS;
}

CUresult cuCtxPopCurrent_v2(CUcontext* context)
{
    FAKE_ENTER("cuCtxPopCurrent_v2");
    if (t_stack.empty())
        return R(kInvalidContext);
    // The out pointer may be null. The popped handle is returned without asking whether its
    // context is still alive.
    if (context)
        *context = t_stack.back();
    t_stack.pop_back();
    return CUDA_SUCCESS;
}

CUresult cuStreamCreate(CUstream* stream, unsigned int)
{
    FAKE_ENTER("cuStreamCreate");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!stream)
        return R(kInvalidValue);
    if (!CurrentContextAlive(s))
        return R(kInvalidContext);
    // Starts with no busy polls, so a stream that has seen no copy answers ready at once.
    auto made = std::make_unique<FakeStream>(FakeStream{t_stack.back(), 0});
    CUstream handle = reinterpret_cast<CUstream>(made.get());
    s.streams.emplace(handle, std::move(made));
    *stream = handle;
    return CUDA_SUCCESS;
}

CUresult cuStreamQuery(CUstream stream)
{
    FAKE_ENTER("cuStreamQuery");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.streams.find(stream);
    if (it == s.streams.end())
        return R(kInvalidHandle);
    // With the default of 2, the two queries after a copy answer "not ready" and the third
    // succeeds. Time plays no part, so a test sees the same sequence on each run.
    if (it->second->busyPolls > 0) {
        --it->second->busyPolls;
        return CUDA_ERROR_NOT_READY;
    }
    return CUDA_SUCCESS;
}

CUresult cuStreamDestroy_v2(CUstream stream)
{
    FAKE_ENTER("cuStreamDestroy_v2");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.streams.erase(stream) ? CUDA_SUCCESS : R(kInvalidHandle);
}

CUresult cuMemAllocHost_v2(void** pointer, size_t bytes)
{
    FAKE_ENTER("cuMemAllocHost_v2");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A size of zero is refused, so a host block has at least one byte.
    if (!pointer || bytes == 0)
        return R(kInvalidValue);
    if (!CurrentContextAlive(s))
        return R(kInvalidContext);
    *pointer = reinterpret_cast<void*>(Allocate(s.hostBlocks, bytes));
    return CUDA_SUCCESS;
}

CUresult cuMemFreeHost(void* pointer)
{
    FAKE_ENTER("cuMemFreeHost");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Matches start addresses only, so null, an inner pointer or a second free gives an error and
    // changes nothing.
    return s.hostBlocks.erase(reinterpret_cast<uintptr_t>(pointer)) ? CUDA_SUCCESS
                                                                    : R(kInvalidValue);
}

CUresult cuMemFree_v2(CUdeviceptr pointer)
{
    FAKE_ENTER("cuMemFree_v2");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Works on the same map as the decoder library's mapped frames.
    return s.deviceBlocks.erase(uintptr_t(pointer)) ? CUDA_SUCCESS : R(kInvalidValue);
}

CUresult cuMemcpyDtoHAsync_v2(void* destination, CUdeviceptr source, size_t bytes, CUstream stream)
{
    FAKE_ENTER("cuMemcpyDtoHAsync_v2");
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!CurrentContextAlive(s))
        return R(kInvalidContext);
    const auto it = s.streams.find(stream);
    // A stream made under another context is refused, even if that context is alive.
    if (it == s.streams.end() || it->second->context != t_stack.back())
        return R(kInvalidHandle);
    // The source must lie wholly within one device block and the destination within one host
    // block, so ordinary unpinned memory is refused as a target.
    Block* from = FindBlock(s.deviceBlocks, uintptr_t(source), bytes);
    Block* to = FindBlock(s.hostBlocks, reinterpret_cast<uintptr_t>(destination), bytes);
    if (!from || !to)
        return R(kInvalidValue);
    // The bytes are moved at once; only the stream's answer is delayed.
    std::memcpy(destination, reinterpret_cast<const void*>(uintptr_t(source)), bytes);
    // Set rather than added to, so a further copy on a busy stream starts its count afresh.
    it->second->busyPolls = s.streamBusyPolls;
    return CUDA_SUCCESS;
}

}  // extern "C"

// The fake must keep the driver's call types.
FAKE_KEEPS_TYPE(cuInit);
FAKE_KEEPS_TYPE(cuDeviceGetCount);
FAKE_KEEPS_TYPE(cuDeviceGet);
FAKE_KEEPS_TYPE(cuDeviceComputeCapability);
FAKE_KEEPS_TYPE(cuCtxCreate_v2);
FAKE_KEEPS_TYPE(cuCtxDestroy_v2);
FAKE_KEEPS_TYPE(cuCtxPushCurrent_v2);
FAKE_KEEPS_TYPE(cuCtxPopCurrent_v2);
FAKE_KEEPS_TYPE(cuStreamCreate);
FAKE_KEEPS_TYPE(cuStreamQuery);
FAKE_KEEPS_TYPE(cuStreamDestroy_v2);
FAKE_KEEPS_TYPE(cuMemFree_v2);
FAKE_KEEPS_TYPE(cuMemcpyDtoHAsync_v2);
