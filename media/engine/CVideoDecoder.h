// Base of the concrete video decoders that CYMediaDecoder chooses between.
// Holds the opened size and format, a caller pointer, and the two times of the
// frame being decoded. Used by one decode thread at a time; no lock.
#pragma once

#include <cstdint>

#include "media/engine/VidruneTypes.h"

class CVideoDecoder {
public:
    CVideoDecoder() = default;
    virtual ~CVideoDecoder() = default;
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    virtual int Open(int width, int height, int formatCode) = 0;
    virtual void Close() = 0;
    virtual int Reserved() { return 0; }
    // Planes come out as Y, V, U and stay valid until the next Decode or Close.
    virtual int Decode(const uint8_t* payload, int length, int width, int height, int frameKind,
                       uint8_t** plane1, int* stride1, uint8_t** plane2, int* stride2,
                       uint8_t** plane3, int* stride3, int* outWidth, int* outHeight,
                       int* outReserved) = 0;
    // After the last packet: hands out one picture the decoder still holds
    // back, as Decode does; VIDRUNE_ERR_NO_PICTURE_YET once none is left, and
    // the decoder then takes packets again. A decoder that cannot be asked
    // for what it holds gives none.
    virtual int Drain(uint8_t** /*plane1*/, int* /*stride1*/, uint8_t** /*plane2*/,
                      int* /*stride2*/, uint8_t** /*plane3*/, int* /*stride3*/,
                      int* /*outWidth*/, int* /*outHeight*/, int* /*outReserved*/)
    {
        return VIDRUNE_ERR_NO_PICTURE_YET;
    }
    virtual void SetUserData(void* user) { m_userData = user; }
    virtual void SetTimestamps(uint32_t presentationTime, uint32_t decodeTime)
    {
        m_presentationTime = presentationTime;
        m_decodeTime = decodeTime;
    }
    virtual void GetTimestamps(uint32_t* presentationTime, uint32_t* decodeTime)
    {
        if (presentationTime)
            *presentationTime = m_presentationTime;
        if (decodeTime)
            *decodeTime = m_decodeTime;
    }

    void* UserData() const { return m_userData; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int FormatCode() const { return m_formatCode; }

protected:
    // Hands a planar 4:2:0 picture (planes in Y, U, V order) out as Y, V, U.
    static void HandOutPlanes(uint8_t* const data[], const int linesize[], int width, int height,
                              uint8_t** plane1, int* stride1, uint8_t** plane2, int* stride2,
                              uint8_t** plane3, int* stride3, int* outWidth, int* outHeight,
                              int* outReserved)
    {
        *plane1 = data[0];
        *stride1 = linesize[0];
        *plane2 = data[2];
        *stride2 = linesize[2];
        *plane3 = data[1];
        *stride3 = linesize[1];
        *outWidth = width;
        *outHeight = height;
        *outReserved = 0;
    }

    int m_width = 0;
    int m_height = 0;
    int m_formatCode = 0;
    void* m_userData = nullptr;
    int m_option = 1;
    uint32_t m_presentationTime = 0;
    uint32_t m_decodeTime = 0;
};
