// The fake video decoder library (libnvcuvid.so.1): context locks that make
// their context current while held, a parser over the tiny test packet format
// (FakePacket.h) that calls the sequence, decode and display callbacks with
// the display delay it was given and flushes on end of stream, and decoders
// whose mapped frames are drawn in device memory of the fake CUDA driver.
// Each call is failable and checks its handles and the current context.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "FakeNvControl.h"
#include "FakeNvInternal.h"
#include "FakePacket.h"

using namespace fakenv;

namespace {

// Recursive, so a thread that holds the lock may take it again; each time pushes the context once
// more and needs its own unlock.
struct FakeCtxLock {
    std::recursive_mutex mutex;
    CUcontext context;
};

// No real pictures are stored: fills keeps one byte per decode surface, and the picture is drawn
// from it when mapped. mapped holds the device addresses handed out and not yet returned.
struct FakeDecoder {
    CUVIDDECODECREATEINFO info;
    CUcontext context;       // current when it was made; must be current to use it
    std::vector<int> fills;  // per decode surface
    std::set<unsigned long long> mapped;
};

// display queues the surface indexes that were decoded but not yet shown, oldest first. next
// counts pictures without being reset, so surface numbering runs on through size changes and ends
// of stream.
struct FakeParser {
    CUVIDPARSERPARAMS params;
    bool haveSequence = false;
    unsigned width = 0;
    unsigned height = 0;
    std::deque<int> display;
    unsigned next = 0;
};

// This mutex is separate from the CUDA fake's. Where both are needed, this one is taken first.
struct State {
    std::mutex mutex;
    std::map<CUvideoctxlock, std::unique_ptr<FakeCtxLock>> locks;
    std::map<CUvideodecoder, std::unique_ptr<FakeDecoder>> decoders;
    std::map<CUvideoparser, std::unique_ptr<FakeParser>> parsers;
};

State& S()
{
    static State* state = new State;
    return *state;
}

// Runs from FakeNv_Reset, which has already cleared the device blocks and the counts. Dropping the
// objects therefore needs no uncounting and no freeing of mapped frames.
void DropAll()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.locks.clear();
    s.decoders.clear();
    s.parsers.clear();
}

// Keeps a new object under its handle and counts it.
template <typename Handle, typename Object>
Handle Register(std::map<Handle, std::unique_ptr<Object>>& objects, std::unique_ptr<Object> made,
                CountKind kind)
{
    // The handle is the object's address, taken before the move; the move into the map does not
    // change it.
    Handle handle = reinterpret_cast<Handle>(made.get());
    {
        std::lock_guard<std::mutex> guard(S().mutex);
        objects.emplace(handle, std::move(made));
    }
    FakeNvInternal_AddCount(kind, 1);
    return handle;
}

// The handle is used purely as a key, so destroying something twice gives an invalid-handle error
// and leaves the count right.
template <typename Handle, typename Object>
CUresult Unregister(std::map<Handle, std::unique_ptr<Object>>& objects, Handle handle,
                    CountKind kind)
{
    std::lock_guard<std::mutex> guard(S().mutex);
    if (!objects.erase(handle))
        return R(kInvalidHandle);
    FakeNvInternal_AddCount(kind, -1);
    return CUDA_SUCCESS;
}

// Its initializer registers DropAll when the library is loaded, before a test can reset anything.
// The comma expression exists to give the call a value to store.
[[maybe_unused]] const bool g_hooked = (FakeNvInternal_OnReset(&DropAll), true);

constexpr int kCallbackFailed = CUDA_ERROR_UNKNOWN;

// Draws NV12: a full plane of luma, then rows of interleaved U and V at the same pitch. Odd sizes
// round up, so 5x5 gets 3 chroma rows of 6 bytes, and the pitch must have room for them.
void DrawPicture(unsigned char* frame, unsigned pitch, unsigned width, unsigned height, int fill)
{
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            frame[size_t(y) * pitch + x] = Luma(fill, int(x), int(y));
    unsigned char* chroma = frame + size_t(pitch) * height;
    for (unsigned cy = 0; cy < (height + 1) / 2; ++cy)
        for (unsigned cx = 0; cx < (width + 1) / 2; ++cx) {
            chroma[size_t(cy) * pitch + 2 * cx] = ChromaU(fill, int(cx), int(cy));
            chroma[size_t(cy) * pitch + 2 * cx + 1] = ChromaV(fill, int(cx), int(cy));
        }
}

bool ValidDisplayArea(const CUVIDDECODECREATEINFO& info)
{
    const auto& a = info.display_area;
    // An all-zero area counts as not given and is accepted.
    if (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0)
        return true;
    // The sign and order tests come first, so right and bottom are known to be positive when they
    // are cast to unsigned.
    return a.left >= 0 && a.top >= 0 && a.right > a.left && a.bottom > a.top &&
           tcu_ulong(a.right) <= info.ulWidth && tcu_ulong(a.bottom) <= info.ulHeight;
}

// Checked before anything is registered, so a refused request leaves no decoder behind. The
// surface count must be at least 1, as it sizes the fills.
bool ValidCreateInfo(const CUVIDDECODECREATEINFO& info)
{
    return info.ulWidth > 0 && info.ulHeight > 0 && info.ulNumDecodeSurfaces >= 1 &&
           info.ulNumDecodeSurfaces <= 32 && info.ulTargetWidth > 0 && info.ulTargetHeight > 0 &&
           info.ulNumOutputSurfaces >= 1 && info.OutputFormat == cudaVideoSurfaceFormat_NV12 &&
           info.CodecType < cudaVideoCodec_NumCodecs && ValidDisplayArea(info);
}

// The pointer is used after the lock is released, so the parser must not be destroyed while one of
// its packets is being parsed.
FakeParser* FindParser(CUvideoparser parser)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.parsers.find(parser);
    return it == s.parsers.end() ? nullptr : it->second.get();
}

int Display(FakeParser& p, int index)
{
    CUVIDPARSERDISPINFO info{};
    info.picture_index = index;
    info.progressive_frame = 1;
    info.top_field_first = 0;
    // Passes on the callback's own answer, where 0 means that it failed.
    return p.params.pfnDisplayPicture(p.params.pUserData, &info);
}

// One packet's callbacks; false when a callback failed.
bool ParseFrame(FakeParser& p, const unsigned char* data, unsigned size)
{
    // The size is tested first, so the marker bytes of a short packet are not read.
    if (size < unsigned(kPacketHeader) || data[0] != 'F' || data[1] != 'P')
        return true;  // not a picture: skipped, as a parser skips garbage
    const bool key = (data[2] & kKeyFrame) != 0;
    if (key) {
        // Sizes are stored low byte first: a width of 600 arrives as 88 and 2, and 88 + 2 * 256 is
        // 600.
        const unsigned width = data[4] | unsigned(data[5]) << 8;
        const unsigned height = data[6] | unsigned(data[7]) << 8;
        if (width == 0 || height == 0)
            return true;
        // The sequence callback runs for the first key frame and when the size changes; a key
        // frame that repeats the size goes straight to decoding.
        if (!p.haveSequence || width != p.width || height != p.height) {
            // The size is stored before the callback runs. After a failing callback, a key frame
            // of the same size does not announce it again unless an end of stream has come
            // between.
            p.haveSequence = true;
            p.width = width;
            p.height = height;
            CUVIDEOFORMAT format{};
            format.codec = p.params.CodecType;
            format.progressive_sequence = 1;
            format.min_num_decode_surfaces = 4;
            format.coded_width = width;
            format.coded_height = height;
            format.display_area.right = int(width);
            format.display_area.bottom = int(height);
            format.chroma_format = cudaVideoChromaFormat_420;
            // Zero stops the packet here. Other answers merely let it go on: the number of
            // surfaces still comes from the parser's parameters.
            if (p.params.pfnSequenceCallback(p.params.pUserData, &format) == 0)
                return false;
        }
    }
    if (!p.haveSequence)
        return true;  // waits for a key frame
    static const unsigned kSliceOffsets[1] = {0};
    // make_unique zeroes the large structure, so the fields not set below are 0.
    auto picture = std::make_unique<CUVIDPICPARAMS>();
    // A count of 0 is taken as 1, which keeps the modulo below defined. With 4 surfaces the
    // indexes run 0, 1, 2, 3, 0.
    const unsigned surfaces = p.params.ulMaxNumDecodeSurfaces ? p.params.ulMaxNumDecodeSurfaces : 1;
    const int index = int(p.next++ % surfaces);
    // Rounded up to whole 16-pixel macroblocks: 600x360 gives 38 by 23.
    picture->PicWidthInMbs = int((p.width + 15) / 16);
    picture->FrameHeightInMbs = int((p.height + 15) / 16);
    picture->CurrPicIdx = index;
    picture->nBitstreamDataLen = size;
    // Points into the caller's packet without copying, so the decode callback has to use the data
    // before it returns.
    picture->pBitstreamData = data;
    picture->nNumSlices = 1;
    picture->pSliceDataOffsets = kSliceOffsets;
    picture->ref_pic_flag = 1;
    picture->intra_pic_flag = key ? 1 : 0;
    // A picture whose decode failed is not queued for display, but its surface index is already
    // spent.
    if (p.params.pfnDecodePicture(p.params.pUserData, picture.get()) == 0)
        return false;
    p.display.push_back(index);
    // Holds back ulMaxDisplayDelay pictures. With 0 a picture is shown in the call that decoded
    // it; with 2 the first appears when the third is decoded.
    while (p.display.size() > p.params.ulMaxDisplayDelay) {
        const int shown = p.display.front();
        // Removed before its callback runs, so a picture whose display fails is not offered again.
        p.display.pop_front();
        if (Display(p, shown) == 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" {

CUresult cuvidCtxLockCreate(CUvideoctxlock* lock, CUcontext context)
{
    FAKE_ENTER("cuvidCtxLockCreate");
    // The context has to be alive but need not be current.
    if (!lock || !FakeNvInternal_ContextAlive(context))
        return R(kInvalidValue);
    auto made = std::make_unique<FakeCtxLock>();
    made->context = context;
    *lock = Register(S().locks, std::move(made), kCtxLocks);
    return CUDA_SUCCESS;
}

CUresult cuvidCtxLockDestroy(CUvideoctxlock lock)
{
    FAKE_ENTER("cuvidCtxLockDestroy");
    return Unregister(S().locks, lock, kCtxLocks);
}

// Held, the lock's context is current on the holder's thread.
CUresult cuvidCtxLock(CUvideoctxlock lock, unsigned int)
{
    FAKE_ENTER("cuvidCtxLock");
    FakeCtxLock* held;
    {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.mutex);
        const auto it = s.locks.find(lock);
        if (it == s.locks.end())
            return R(kInvalidHandle);
        held = it->second.get();
    }
    // Waits without the state's mutex. Held here, it would keep the lock's owner from getting
    // through cuvidCtxUnlock, and both threads would hang.
    held->mutex.lock();
    FakeNvInternal_PushContext(held->context);
    return CUDA_SUCCESS;
}

CUresult cuvidCtxUnlock(CUvideoctxlock lock, unsigned int)
{
    FAKE_ENTER("cuvidCtxUnlock");
    FakeCtxLock* held;
    {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.mutex);
        const auto it = s.locks.find(lock);
        if (it == s.locks.end())
            return R(kInvalidHandle);
        held = it->second.get();
    }
    // Pops whatever is on top of the calling thread's stack, so pushes made while the lock was
    // held must have been popped by now. The pop precedes the unlock, so the context is current
    // only while the lock is held.
    FakeNvInternal_PopContext();
    held->mutex.unlock();
    return CUDA_SUCCESS;
}

CUresult cuvidCreateVideoParser(CUvideoparser* parser, CUVIDPARSERPARAMS* params)
{
    FAKE_ENTER("cuvidCreateVideoParser");
    // All three callbacks are required here because parsing calls them without a null check.
    if (!parser || !params || !params->pfnSequenceCallback || !params->pfnDecodePicture ||
        !params->pfnDisplayPicture)
        return R(kInvalidValue);
    auto made = std::make_unique<FakeParser>();
    // A copy, so the caller's structure may go away after this call; what pUserData points at must
    // last as long as packets are parsed.
    made->params = *params;
    *parser = Register(S().parsers, std::move(made), kParsers);
    return CUDA_SUCCESS;
}

CUresult cuvidDestroyVideoParser(CUvideoparser parser)
{
    FAKE_ENTER("cuvidDestroyVideoParser");
    // Does not flush: pictures still queued are dropped without a display callback.
    return Unregister(S().parsers, parser, kParsers);
}

// The callbacks run on the calling thread without any fake lock held, as a
// parser is used by one thread at a time.
CUresult cuvidParseVideoData(CUvideoparser parser, CUVIDSOURCEDATAPACKET* packet)
{
    FAKE_ENTER("cuvidParseVideoData");
    FakeParser* p = FindParser(parser);
    if (!p)
        return R(kInvalidHandle);
    // A packet without data may have a null payload, which allows one that carries just the
    // end-of-stream flag.
    if (!packet || (packet->payload_size > 0 && !packet->payload))
        return R(kInvalidValue);
    bool ok = true;
    if (packet->payload_size > 0)
        ok = ParseFrame(*p, packet->payload, unsigned(packet->payload_size));
    // Data in the same packet is parsed first, so its picture is part of the flush. If that
    // parsing failed, nothing is flushed and the sequence stays.
    if (ok && (packet->flags & CUVID_PKT_ENDOFSTREAM)) {
        while (!p->display.empty()) {
            const int shown = p->display.front();
            p->display.pop_front();
            // A failing callback does not end the loop: the queue is emptied either way and the
            // failure is reported afterwards.
            if (Display(*p, shown) == 0)
                ok = false;
        }
        p->haveSequence = false;  // the stream starts again at its next key frame
    }
    return ok ? CUDA_SUCCESS : R(kCallbackFailed);
}

CUresult cuvidCreateDecoder(CUvideodecoder* decoder, CUVIDDECODECREATEINFO* info)
{
    FAKE_ENTER("cuvidCreateDecoder");
    if (!decoder || !info)
        return R(kInvalidValue);
    // The context is remembered with the decoder, and decoding or mapping under any other one is
    // refused.
    const CUcontext current = FakeNvInternal_CurrentContext();
    if (!current)
        return R(kInvalidContext);
    if (!ValidCreateInfo(*info))
        return R(kInvalidValue);
    auto made = std::make_unique<FakeDecoder>();
    made->info = *info;
    made->context = current;
    made->fills.assign(info->ulNumDecodeSurfaces, 0);
    *decoder = Register(S().decoders, std::move(made), kDecoders);
    // Reached only on success, so a refused request does not replace the recorded one.
    FakeNvInternal_SetLastDecoderInfo(info);
    return CUDA_SUCCESS;
}

CUresult cuvidDestroyDecoder(CUvideodecoder decoder)
{
    FAKE_ENTER("cuvidDestroyDecoder");
    // Frames still mapped keep their device memory and their count, so a missing unmap shows in
    // the counts even after the decoder is gone.
    return Unregister(S().decoders, decoder, kDecoders);
}

CUresult cuvidDecodePicture(CUvideodecoder decoder, CUVIDPICPARAMS* picture)
{
    FAKE_ENTER("cuvidDecodePicture");
    if (!picture)
        return R(kInvalidValue);
    const CUcontext current = FakeNvInternal_CurrentContext();
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    const auto it = s.decoders.find(decoder);
    if (it == s.decoders.end())
        return R(kInvalidHandle);
    FakeDecoder& d = *it->second;
    if (current != d.context)
        return R(kInvalidContext);
    if (picture->CurrPicIdx < 0 || size_t(picture->CurrPicIdx) >= d.fills.size())
        return R(kInvalidValue);
    // Decoding amounts to keeping the packet's fourth byte, its fill value, for the surface. Data
    // too short to have one gives 0.
    d.fills[size_t(picture->CurrPicIdx)] =
        picture->nBitstreamDataLen >= 4 && picture->pBitstreamData ? picture->pBitstreamData[3] : 0;
    return CUDA_SUCCESS;
}

CUresult cuvidMapVideoFrame64(CUvideodecoder decoder, int index, unsigned long long* frame,
                              unsigned int* pitch, CUVIDPROCPARAMS* processing)
{
    FAKE_ENTER("cuvidMapVideoFrame64");
    if (!frame || !pitch || !processing)
        return R(kInvalidValue);
    const CUcontext current = FakeNvInternal_CurrentContext();
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    const auto it = s.decoders.find(decoder);
    if (it == s.decoders.end())
        return R(kInvalidHandle);
    FakeDecoder& d = *it->second;
    if (current != d.context)
        return R(kInvalidContext);
    // Mapped frames are limited to ulNumOutputSurfaces: with 1, a second map fails until the first
    // frame is unmapped.
    if (index < 0 || size_t(index) >= d.fills.size() ||
        d.mapped.size() >= d.info.ulNumOutputSurfaces)
        return R(kInvalidValue);
    // The picture is drawn at the target size directly, so asking for a different output size
    // changes the pattern's extent and scales nothing.
    const unsigned width = unsigned(d.info.ulTargetWidth);
    const unsigned height = unsigned(d.info.ulTargetHeight);
    const unsigned rowPitch = MappedPitch(width);
    // Luma rows plus half as many chroma rows, rounded up: a height of 360 needs 540 rows of the
    // pitch.
    const size_t bytes = size_t(rowPitch) * (height + (height + 1) / 2);
    const unsigned long long address = FakeNvInternal_DeviceAlloc(bytes);
    // Drawn into a block of its own at map time, so decoding into the surface later does not
    // change a frame that is already mapped.
    DrawPicture(FakeNvInternal_DeviceBytes(address, bytes), rowPitch, width, height,
                d.fills[size_t(index)]);
    d.mapped.insert(address);
    FakeNvInternal_AddCount(kMappedFrames, 1);
    *frame = address;
    *pitch = rowPitch;
    return CUDA_SUCCESS;
}

CUresult cuvidUnmapVideoFrame64(CUvideodecoder decoder, unsigned long long frame)
{
    FAKE_ENTER("cuvidUnmapVideoFrame64");
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    const auto it = s.decoders.find(decoder);
    // The address must be one that this decoder handed out. Erasing it here makes a second unmap
    // fail before any memory or count is touched.
    if (it == s.decoders.end() || !it->second->mapped.erase(frame))
        return R(kInvalidHandle);
    FakeNvInternal_DeviceFree(frame);
    FakeNvInternal_AddCount(kMappedFrames, -1);
    return CUDA_SUCCESS;
}

}  // extern "C"

FAKE_KEEPS_TYPE(cuvidCtxLockCreate);
FAKE_KEEPS_TYPE(cuvidCtxLockDestroy);
FAKE_KEEPS_TYPE(cuvidCtxLock);
FAKE_KEEPS_TYPE(cuvidCtxUnlock);
FAKE_KEEPS_TYPE(cuvidCreateVideoParser);
FAKE_KEEPS_TYPE(cuvidDestroyVideoParser);
FAKE_KEEPS_TYPE(cuvidParseVideoData);
FAKE_KEEPS_TYPE(cuvidCreateDecoder);
FAKE_KEEPS_TYPE(cuvidDestroyDecoder);
FAKE_KEEPS_TYPE(cuvidDecodePicture);
FAKE_KEEPS_TYPE(cuvidMapVideoFrame64);
FAKE_KEEPS_TYPE(cuvidUnmapVideoFrame64);
