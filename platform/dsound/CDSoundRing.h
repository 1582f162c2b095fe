// The sample memory behind one looping secondary buffer: the ring of bytes,
// the play cursor, the notification positions and the volume. Render is what
// the sound device pulls: it copies from the play cursor with the volume's
// gain, clears what it played (so a part that is not written again plays
// silence, never sound from a lap before), and signals each notification
// position it passes (under the lock: after SetNotifications returns, no event
// of the old list is signalled again). Threads: the device's callback thread renders; the
// buffer's users write and read the cursor. m_mutex guards everything below it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/dsound/DSoundTypes.h"

class CDSoundRing {
public:
    CDSoundRing(uint32_t bytes, const WAVEFORMATEX& format);

    uint32_t Size() const { return uint32_t(m_ring.size()); }
    uint8_t Silence() const { return m_silence; }

    void CopyOut(uint32_t offset, uint8_t* dest, uint32_t bytes) const;
    void CopyIn(uint32_t offset, const uint8_t* source, uint32_t bytes);
    void SetPlaying(bool playing);
    bool IsPlaying() const;
    uint32_t PlayCursor() const;
    // Where the device is heard: the piece it took last is still playing, so
    // the cursor less that piece.
    uint32_t HeardCursor() const;
    void SetVolume(LONG volume);
    LONG Volume() const;
    void SetNotifications(std::vector<DSBPOSITIONNOTIFY> positions);

    // Fills out with the next bytes at the play cursor and moves the cursor on;
    // silence when not playing.
    void Render(uint8_t* out, uint32_t bytes);

    // For tests: sees what every ring hands its device, on the device's thread,
    // after each Render (null: none). A tap that takes its time holds the
    // device up, as a stalled driver would.
    using RenderTap = void (*)(const uint8_t* out, uint32_t bytes);
    static void SetRenderTap(RenderTap tap);

private:
    void PlayPiece(uint32_t offset, uint8_t* out, uint32_t bytes);
    void RenderLocked(uint8_t* out, uint32_t bytes);

    const uint8_t m_silence;
    const bool m_eightBit;
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_ring;
    uint32_t m_cursor = 0;
    uint32_t m_lastPiece = 0;  // bytes the device took at its last Render
    bool m_playing = false;
    LONG m_volume = DSBVOLUME_MAX;
    double m_gain = 1.0;
    std::vector<DSBPOSITIONNOTIFY> m_notify;
};
