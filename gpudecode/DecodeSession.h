// One hardware decode session (the handle of the NVIDIA_DEC_ functions): the
// driver's video parser and decoder for one stream, attached to a GPU's shared
// context, and the latest decoded picture as NV12 in page-locked host memory.
// Threads: one caller thread at a time pushes and fetches; the parser's
// callbacks run on the pushing thread inside PushVideo.
// Locks: the session lock (recursive, also entered by callers through
// NVIDIA_DEC_Lock) guards the output buffer and its picture fields. Order:
// session lock, then the GPU's decoder lock, then the pool's global lock.
// Flags and the target size that a fetching thread and the pushing thread
// share are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "gpudecode/CNvDriver.h"
#include "gpudecode/CudaContextRecord.h"
#include "platform/core/CLock.h"

class DecodeSession {
public:
    // Null when the driver is not there, the size is not positive, no GPU can
    // take the session or its parser cannot be made.
    static DecodeSession* Create(uint32_t fourcc, int width, int height, void* d3dDevice,
                                 unsigned char* flag);
    static void Release(DecodeSession* session);

    int PushVideo(const unsigned char* data, int size, int flag);
    int GetVideo(unsigned char** planes, int* pitches, uint32_t* outputFourcc, int width,
                 int height);
    CLock& SessionLock() { return m_sessionLock; }

    // For the context pool (under its global lock).
    int Codec() const { return m_codec; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float LoadFactor() const { return m_loadFactor; }
    int Load() const;
    CudaContextRecord* Context() const { return m_context; }
    void SetContext(CudaContextRecord* context) { m_context = context; }

    DecodeSession(const DecodeSession&) = delete;
    DecodeSession& operator=(const DecodeSession&) = delete;

private:
    DecodeSession(const CNvDriver& driver, int codec, int width, int height, void* d3dDevice);
    ~DecodeSession() = default;

    int CreateParser(unsigned char* flag);
    void DestroySession();
    int CreateCuvidDecoder(const CUVIDEOFORMAT& format, int targetWidth, int targetHeight);
    void FreeOutputBuffer();
    int ParsePacket(unsigned long flags, const unsigned char* data, int size);

    static int CUDAAPI SequenceCallback(void* user, CUVIDEOFORMAT* format);
    static int CUDAAPI DecodePictureCallback(void* user, CUVIDPICPARAMS* picture);
    static int CUDAAPI DisplayPictureCallback(void* user, CUVIDPARSERDISPINFO* display);
    int OnSequence(const CUVIDEOFORMAT& format);
    int OnDecodePicture(CUVIDPICPARAMS* picture);
    int OnDisplayPicture(const CUVIDPARSERDISPINFO& display);
    bool CopyPicture(MappedFramePtr frame, unsigned int pitch);

    const CNvDriver& m_driver;
    int m_width;
    int m_height;
    float m_loadFactor;
    void* m_d3dDevice;  // kept for callers that pass one; never used
    CudaContextRecord* m_context = nullptr;
    int m_codec;
    CUvideoparser m_parser = nullptr;
    CUvideodecoder m_decoder = nullptr;
    std::unique_ptr<CUVIDEOFORMAT> m_format;  // last sequence format
    std::atomic<bool> m_formatKnown{false};
    CUVIDDECODECREATEINFO m_decoderParams{};  // of the current decoder
    std::atomic<bool> m_firstKeyPushDone{false};
    std::atomic<bool> m_pictureCopied{false};
    uint32_t m_outputFourcc;
    int m_bufferKind = 0;  // 0 none, 1 page-locked host memory, 2 device memory
    unsigned char* m_outputBuffer = nullptr;
    size_t m_bufferSize = 0;
    std::atomic<int> m_targetWidth;
    std::atomic<int> m_targetHeight;
    int m_outputPitch = 0;
    int m_pictureHeight = 0;  // rows of luma in the buffer
    CLock m_sessionLock;
};
