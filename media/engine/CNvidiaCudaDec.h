// Hardware video decoder: pushes frames into a Gpuvid session and fetches its
// NV12 picture, converted to planar YUV 4:2:0 in a frame of its own. Gpuvid is
// reached only through the GpuvidBinding table. Gpuvid has no end of stream
// and keeps one picture at a time, so nothing held back can be asked for:
// Drain is the base's (no picture).
// Used by one decode thread at a time. m_lock guards the session and the
// output frame; Decode holds it, then Gpuvid's session lock, around push and
// fetch, and releases both on every way out. Close takes m_lock only.
#pragma once

#include <cstdint>

#include "media/engine/CVideoDecoder.h"
#include "media/engine/GpuvidBinding.h"
#include "platform/core/CLock.h"

struct AVFrame;
struct SwsContext;

class CNvidiaCudaDec : public CVideoDecoder {
public:
    explicit CNvidiaCudaDec(uint32_t codecFlag);
    ~CNvidiaCudaDec() override;

    int Open(int width, int height, int formatCode) override;
    void Close() override;
    int Decode(const uint8_t* payload, int length, int width, int height, int frameKind,
               uint8_t** plane1, int* stride1, uint8_t** plane2, int* stride2, uint8_t** plane3,
               int* stride3, int* outWidth, int* outHeight, int* outReserved) override;
    // Gpuvid hands pictures back up to two calls late and carries no times
    // with them: the current call's times would name the wrong frame, so
    // none (0, 0) are given and the caller keeps feeding order.
    void GetTimestamps(uint32_t* presentationTime, uint32_t* decodeTime) override;

private:
    int PushAndFetch(const GpuvidBinding& gpu, const uint8_t* payload, int length, int width,
                     int height, int frameKind);
    bool ConvertNv12(uint8_t* planes[2], int pitches[2]);

    NvidiaDecSession m_session = nullptr;
    uint32_t m_codecFlag;
    CLock m_lock;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_output = nullptr;
};
