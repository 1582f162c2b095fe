// The object behind a decoder handle of the engine facade: one per video
// channel. Chooses (and re-makes when codec, size or hardware wish change) a
// software or hardware decoder, decodes, and hands the caller its own copies
// of the Y, V and U planes (allocated with new[]; the caller frees them with
// delete[]). Used by one decode thread at a time, without a lock; m_lock is
// taken only by the destructor and Release. Decoding holds a use of the bound
// FFmpeg (CFfmpegUse) for its whole run, so that the engine's unbinding never
// meets a decode in progress; a decode asked for while it unbinds is refused.
#pragma once

#include <cstdint>

#include "media/engine/VidruneTypes.h"
#include "platform/core/CLock.h"

class CVideoDecoder;

// The outputs of one decode, in the facade's order.
struct DecodedPlanesOut {
    uint8_t** pY;
    int* strideY;
    uint8_t** pV;
    int* strideV;
    uint8_t** pU;
    int* strideU;
    int* width;
    int* height;
    int* reserved;
};

class CYMediaDecoder {
public:
    static constexpr int kFormatPlanarYuv = 257;

    CYMediaDecoder(void* callerValue, PortIndex index);
    ~CYMediaDecoder();
    CYMediaDecoder(const CYMediaDecoder&) = delete;
    CYMediaDecoder& operator=(const CYMediaDecoder&) = delete;

    int Decode(const uint8_t* payload, int length, int width, int height, int frameKind,
               uint32_t codecFlag, const DecodedPlanesOut& out, uint32_t presentationTime,
               uint32_t decodeTime, int hardwareWanted, int forceSoftware);
    // The body of Vidrune_drain_video.
    int Drain(const DecodedPlanesOut& out);
    void GetTimestamps(uint32_t* presentationTime, uint32_t* decodeTime);
    // Frees the decoder in place with everything it holds of FFmpeg or
    // Gpuvid; the next decode makes a new one. Called while the engine
    // unbinds FFmpeg, when no decode can be running.
    void Release();

    void* CallerValue() const { return m_callerValue; }
    PortIndex Index() const { return m_index; }
    // The decoder in place, for tests and diagnostics; null before the first decode.
    CVideoDecoder* Current() const { return m_decoder; }

    // Sessions Gpuvid can still create for the codec; 0 when it cannot tell.
    static int CreatableCount(uint32_t codecFlag);

private:
    bool NeedsRemake(uint32_t codecFlag, int width, int height, int hardwareWanted,
                     int forceSoftware) const;
    void Remake(uint32_t codecFlag, int width, int height, int hardwareWanted, int forceSoftware);
    void DestroyCurrent();
    int CopyPlanes(uint8_t* y, int strideY, uint8_t* v, int strideV, uint8_t* u, int strideU,
                   int width, int height, const DecodedPlanesOut& out);

    void* m_callerValue;
    PortIndex m_index;
    CVideoDecoder* m_decoder = nullptr;
    uint32_t m_codecFlag = 0;
    int m_hardwareWanted = 0;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    int m_lastFormat = 0;
    char m_errorText[128] = {};
    CLock m_lock;
};
