// Base of the engine's sound renderers: the volume (0-100) a port sets and
// reads, and the operations a port drives. The volume is atomic: the user
// interface sets it while the renderer's feeder applies it.
#pragma once

#include <atomic>
#include <cstdint>

class CAudioRenderer {
public:
    CAudioRenderer() = default;
    CAudioRenderer(const CAudioRenderer&) = delete;
    CAudioRenderer& operator=(const CAudioRenderer&) = delete;
    virtual ~CAudioRenderer() = default;

    virtual int Init() = 0;
    virtual int Release() = 0;
    // 1 on success, 0 on failure.
    virtual int Open(int channels, int sampleRate, int bitsPerSample) = 0;
    virtual void Stop() = 0;
    virtual int Write(const uint8_t* bytes, int length) = 0;
    virtual int SetVolume(int volume) = 0;
    virtual int Mute(int flag) = 0;

    int GetVolume() const { return m_volume.load(); }

protected:
    std::atomic<int> m_volume{50};
};
