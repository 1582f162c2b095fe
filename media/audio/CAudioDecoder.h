// Base of the engine's audio decoders: each turns one audio payload of its codec
// flag into 16-bit little-endian PCM. One decoder belongs to one engine port and
// is called from that port's feeding thread only; decoders hold no lock.
#pragma once

#include <cstdint>

class CAudioDecoder {
public:
    CAudioDecoder() = default;
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;
    virtual ~CAudioDecoder();

    // Prepares the decoder once the sound renderer is open; 0 unless a class says otherwise.
    virtual int Init();
    virtual int SetMode(int mode);
    virtual void Close();

    // Decodes length bytes of input into output, which holds outputCapacity bytes,
    // and stores the bytes written in *outBytes. 0 on success, else an engine
    // result code (AudioDecodeResult.h). A decoder never writes past the capacity:
    // one whose whole output would not fit answers kAudioBadSize and decodes nothing.
    virtual int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                       int* outBytes) = 0;

    int Mode() const { return m_mode; }

protected:
    // The checks most classes make first, in their order: the mode (1 or 2, or only 1
    // when onlyModeOne), then the pointers, then the length. 0 when all pass.
    int CheckCall(const uint8_t* input, int length, const uint8_t* output, const int* outBytes,
                  bool onlyModeOne = false) const;

    int m_mode = 1;
};
