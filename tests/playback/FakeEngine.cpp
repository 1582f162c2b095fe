/*
 * Stands in for the engine without decoding anything: frames fed to a decoder are queued as small
 * records, and pictures made of constant bytes come back later with the times of their record.
 * Tests set the behaviour in one global state and read the recorded calls from it. The engine
 * functions that use this state lock the mutex themselves, so a test must release it before
 * calling in. Each decoder keeps its own queue, outside the state that a reset clears.
 */
#include "FakeEngine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>

#include "media/engine/Vidrune.h"
#include "playback/VidrunePort.h"

namespace {

struct FakeDecoder {
    struct Fed {
        uint32_t second, stamp;
        int width, height;
        uint8_t firstByte, place;
    };
    std::deque<Fed> fed;
    Fed lastPicture{};
};

FakeEngineState g_state;
std::mutex g_mutex;
int g_portToken;

uint8_t* Filled(size_t bytes, uint8_t value)
{
    // The buffer comes from new[] and passes to whoever receives the plane, who must free it with
    // delete[].
    uint8_t* p = new uint8_t[bytes];
    std::memset(p, value, bytes);
    return p;
}

// The oldest picture held back, as the engine hands pictures out.
int HandOut(FakeDecoder& decoder, uint8_t** outY, int* outYStride, uint8_t** outV,
            int* outVStride, uint8_t** outU, int* outUStride, int* outWidth, int* outHeight,
            int* outReserved)
{
    // Callers hold g_mutex and make sure at least one frame is queued, since the iterator is
    // dereferenced below.
    auto next = decoder.fed.begin();
    if (g_state.showingOrder) {
        // Equal places keep feeding order, because min_element returns the first of the smallest.
        // Places 2, 0, 1 come out as 0, 1, 2 when all three are held.
        next = std::min_element(decoder.fed.begin(), decoder.fed.end(),
                                [](const auto& a, const auto& b) { return a.place < b.place; });
    }
    const FakeDecoder::Fed picture = *next;
    decoder.fed.erase(next);
    const int w = g_state.outWidth > 0 ? g_state.outWidth : picture.width;
    const int h = g_state.outHeight > 0 ? g_state.outHeight : picture.height;
    // Chroma sides round up, so a 5 by 3 picture gets 3 by 2 planes.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    *outY = Filled(size_t(w) * size_t(h), picture.firstByte);
    *outV = Filled(size_t(cw) * size_t(ch), 128);
    *outU = Filled(size_t(cw) * size_t(ch), 128);
    *outYStride = w;
    *outVStride = *outUStride = cw;
    *outWidth = w;
    *outHeight = h;
    *outReserved = 0;
    // The picture's times are those of the frame it came from.
    decoder.lastPicture = picture;
    return 0;
}

}  // namespace

FakeEngineState& FakeEngine() { return g_state; }
std::mutex& FakeEngineLock() { return g_mutex; }
void ResetFakeEngine()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Live decoders are not touched: they keep their queued frames but follow the default settings
    // from now on.
    g_state = FakeEngineState();
}

void Vidrune_init_decoder() {}
void Vidrune_term_decoder() {}

CYMediaDecoder* Vidrune_create_decoder(void*)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_state.created;
    return reinterpret_cast<CYMediaDecoder*>(new FakeDecoder());
}

void Vidrune_destroy_decoder(CYMediaDecoder* handle)
{
    if (!handle)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_state.destroyed;
    delete reinterpret_cast<FakeDecoder*>(handle);
}

int Vidrune_decode_video(CYMediaDecoder* handle, const uint8_t* payload, int length, int width,
                         int height, int frameKind, int, uint32_t codecFlag, int, int option,
                         int maskBoxCount, const void*, uint8_t** outY, int* outYStride,
                         uint8_t** outV, int* outVStride, uint8_t** outU, int* outUStride,
                         int* outWidth, int* outHeight, int* outReserved, uint32_t second,
                         uint32_t stamp, int hardwareWanted, int forceSoftware)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const uint8_t first = payload && length > 0 ? payload[0] : 0;
    g_state.decodes.push_back({width, height, frameKind, option, maskBoxCount, hardwareWanted,
                               forceSoftware, codecFlag, second, stamp, first});
    // The call is already recorded, but the frame is not queued and the output arguments stay
    // unset, so no later call can hand out its picture.
    if (g_state.forcedResult)
        return g_state.forcedResult;
    auto* decoder = reinterpret_cast<FakeDecoder*>(handle);
    const uint8_t place = payload && length > 1 ? payload[1] : 0;
    decoder->fed.push_back({second, stamp, width, height, first, place});
    // With a delay of 2, the first two calls answer 8209 and the third hands out a picture,
    // leaving two held.
    if (int(decoder->fed.size()) <= g_state.delay)
        return 8209;
    return HandOut(*decoder, outY, outYStride, outV, outVStride, outU, outUStride, outWidth,
                   outHeight, outReserved);
}

int Vidrune_drain_video(CYMediaDecoder* handle, uint8_t** outY, int* outYStride, uint8_t** outV,
                        int* outVStride, uint8_t** outU, int* outUStride, int* outWidth,
                        int* outHeight, int* outReserved)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto* decoder = reinterpret_cast<FakeDecoder*>(handle);
    if (!decoder)
        return 3;
    if (decoder->fed.empty())
        return 8209;
    return HandOut(*decoder, outY, outYStride, outV, outVStride, outU, outUStride, outWidth,
                   outHeight, outReserved);
}

void Vidrune_get_timestamps(CYMediaDecoder* handle, uint32_t* second, uint32_t* stamp)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto* decoder = reinterpret_cast<FakeDecoder*>(handle);
    // The times belong to the picture handed out last, not the frame fed last: with a delay of 1,
    // feeding seconds 10 and 11 gives 10.
    const bool given = decoder && !g_state.stampless;
    *second = given ? decoder->lastPicture.second : 0;
    *stamp = given ? decoder->lastPicture.stamp : 0;
}

namespace {

int Convert(bool crop, int width, int height, YuvPlanes* planes, int sourceFormat, int destWidth,
            int destHeight, uint8_t** dest, int destFormat)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Recorded before the checks, so a call with missing planes or no destination still shows. The
    // destination must hold four bytes per pixel at the destination size.
    g_state.converts.push_back(
        {crop, width, height, destWidth, destHeight, sourceFormat, destFormat});
    if (!planes || !dest || !*dest)
        return -1;
    // A recognisable packed picture: every byte the source's first luma byte.
    std::memset(*dest, planes->pY ? planes->pY[0] : 0, size_t(destWidth) * size_t(destHeight) * 4);
    return 0;
}

void PortCall(const char* name, int value)
{
    // Locks by itself, so callers must not hold g_mutex, which one thread cannot take twice.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.portCalls.push_back(std::string(name) + ":" + std::to_string(value));
}

}  // namespace

int Vidrune_convert_yuv_image(int width, int height, YuvPlanes* planes, int sourceFormat,
                              int destWidth, int destHeight, uint8_t** dest, int destFormat)
{
    return Convert(false, width, height, planes, sourceFormat, destWidth, destHeight, dest,
                   destFormat);
}

int Vidrune_convert_yuv_image_crop(int width, int height, YuvPlanes* planes, int sourceFormat,
                                   int destWidth, int destHeight, uint8_t** dest, int destFormat)
{
    return Convert(true, width, height, planes, sourceFormat, destWidth, destHeight, dest,
                   destFormat);
}

CMedia* Vidrune_create(void* child, void*)
{
    PortCall("create", child ? 1 : 0);
    return child ? reinterpret_cast<CMedia*>(&g_portToken) : nullptr;
}

void Vidrune_destroy(CMedia* handle) { PortCall("destroy", handle ? 1 : 0); }

int Vidrune_decode_audio(CMedia* handle, const uint8_t*, int length, uint32_t codecFlag,
                         int channels, int sampleRate, int bits)
{
    PortCall("decode", length);
    PortCall("codec", int(codecFlag));
    // Packs three values into one number: 2 channels, 48000 Hz and 16 bits give 2480006. Only the
    // last digit of the bits is kept, 6 for 16 and 8 for 8.
    PortCall("format", channels * 1000000 + sampleRate * 10 + bits % 10);
    return handle ? 0 : 3;
}

int Vidrune_decode_audio_at(CMedia* handle, const uint8_t* data, int length, uint32_t codecFlag,
                            int channels, int sampleRate, int bits, int64_t mediaMs)
{
    // Goes in before the three entries of the plain decode call. Times beyond the range of int are
    // held at its limits instead of wrapping.
    PortCall("at", int(std::clamp<int64_t>(mediaMs, INT_MIN, INT_MAX)));
    return Vidrune_decode_audio(handle, data, length, codecFlag, channels, sampleRate, bits);
}

void Vidrune_sync_audio(CMedia* handle, int64_t pictureMs)
{
    // Without a handle nothing is recorded, unlike play, flush and restart, which record 0.
    if (handle)
        PortCall("picture", int(std::clamp<int64_t>(pictureMs, INT_MIN, INT_MAX)));
}

void Vidrune_play_audio(CMedia* handle) { PortCall("play", handle ? 1 : 0); }
void Vidrune_flush_audio(CMedia* handle) { PortCall("flush", handle ? 1 : 0); }
void Vidrune_restart_audio(CMedia* handle) { PortCall("restart", handle ? 1 : 0); }

int Vidrune_get_volume(CMedia* handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return handle ? g_state.portVolume : 0;
}

uint64_t Vidrune_get_audio_dropped(CMedia*) { return 0; }

int Vidrune_set_volume(CMedia* handle, int volume)
{
    // Recorded before the lock below is taken, as PortCall locks the same mutex; a call with a
    // null handle is recorded too but leaves the volume unchanged.
    PortCall("volume", volume);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!handle)
        return 3;
    g_state.portVolume = volume;
    return 0;
}
