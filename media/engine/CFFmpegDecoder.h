// Software video decoder over FFmpeg's send/receive interface (bound at run
// time, see FfmpegBinding.h). Pictures that are not 8-bit YUV 4:2:0 are
// converted into one; the converter follows the decoded size and format.
// The frame's (seconds, milliseconds) travel through the decoder packed into
// the packet's presentation time, so that a picture the decoder delayed or
// reordered comes out with its own times. Owned and used by one
// CYMediaDecoder, on one decode thread at a time; no lock.
#pragma once

#include <cstdint>

#include "media/engine/CVideoDecoder.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class CFFmpegDecoder : public CVideoDecoder {
public:
    // `softwareFlag` is the codec table's flag (2, 4, 64, 1024 or 2048).
    explicit CFFmpegDecoder(uint32_t softwareFlag);
    ~CFFmpegDecoder() override;

    int Open(int width, int height, int formatCode) override;
    void Close() override;
    int Decode(const uint8_t* payload, int length, int width, int height, int frameKind,
               uint8_t** plane1, int* stride1, uint8_t** plane2, int* stride2, uint8_t** plane3,
               int* stride3, int* outWidth, int* outHeight, int* outReserved) override;
    // Ends the stream with an empty packet and takes the held pictures out
    // one a call; at FFmpeg's end of stream the decoder is flushed so that it
    // takes packets again.
    int Drain(uint8_t** plane1, int* stride1, uint8_t** plane2, int* stride2, uint8_t** plane3,
              int* stride3, int* outWidth, int* outHeight, int* outReserved) override;
    void GetTimestamps(uint32_t* presentationTime, uint32_t* decodeTime) override;

    AVCodecID CodecId() const { return m_codecId; }
    // The thread count Open gives FFmpeg for this codec and size (0: FFmpeg's default).
    static int ThreadCountFor(AVCodecID codecId, int width, int height);

    // (seconds, milliseconds) as one non-negative presentation time and back.
    static int64_t PackTimes(uint32_t seconds, uint32_t milliseconds);
    static void UnpackTimes(int64_t packed, uint32_t* seconds, uint32_t* milliseconds);

private:
    // Points the packet at the payload, with the stored times as its pts.
    void PreparePacket(const uint8_t* payload, int length);
    bool SendAndReceive(const uint8_t* payload, int length, int* result);
    // The picture in 8-bit YUV 4:2:0: the decoded frame itself, or its
    // conversion; null when the conversion cannot be made.
    AVFrame* PlanarPicture();
    // Hands the received picture out with its own times; false when it
    // cannot be converted.
    bool HandOutReceived(uint8_t** plane1, int* stride1, uint8_t** plane2, int* stride2,
                         uint8_t** plane3, int* stride3, int* outWidth, int* outHeight,
                         int* outReserved);
    // Leaves an unfinished drain: the pictures still held are dropped.
    void EndDrain();

    AVPacket* m_packet = nullptr;
    AVCodecContext* m_context = nullptr;
    const AVCodec* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVCodecID m_codecId = AV_CODEC_ID_NONE;
    AVFrame* m_converted = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_convertedFrom = -1;  // the source format m_scaler converts
    uint32_t m_lastPresentationTime = 0;
    uint32_t m_lastDecodeTime = 0;
    // The empty packet was sent; the decoder takes no packet until flushed.
    bool m_draining = false;
};
