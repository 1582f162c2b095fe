/*
 * Plays sound from a circular byte buffer: CopyIn fills it, and Render takes bytes from the play
 * cursor on, applies the volume and overwrites them with silence. A stretch nobody refills is
 * therefore heard once and not repeated. While stopped, Render gives silence and the cursor stands
 * still. One mutex guards each ring's changing state, while the render tap is shared by all rings
 * and atomic.
 */
#include "platform/dsound/CDSoundRing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/core/CEvent.h"

namespace {
std::atomic<CDSoundRing::RenderTap> g_renderTap{nullptr};
}  // namespace

void CDSoundRing::SetRenderTap(RenderTap tap)
{
    g_renderTap = tap;
}

// Silence is the middle of the sample range: 0x80 for unsigned 8-bit, 0 for signed 16-bit.
CDSoundRing::CDSoundRing(uint32_t bytes, const WAVEFORMATEX& format)
    : m_silence(format.wBitsPerSample == 8 ? 0x80 : 0),
      m_eightBit(format.wBitsPerSample == 8),
      m_ring(bytes, m_silence)
{
}

void CDSoundRing::CopyOut(uint32_t offset, uint8_t* dest, uint32_t bytes) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Splits at the ring's end: in a ring of 1000, 300 bytes from 900 are 100 there and 200 from
    // the start. The offset must lie in the ring and bytes must not exceed its size.
    const uint32_t first = std::min(bytes, Size() - offset);
    std::memcpy(dest, m_ring.data() + offset, first);
    std::memcpy(dest + first, m_ring.data(), bytes - first);
}

void CDSoundRing::CopyIn(uint32_t offset, const uint8_t* source, uint32_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t first = std::min(bytes, Size() - offset);
    std::memcpy(m_ring.data() + offset, source, first);
    std::memcpy(m_ring.data(), source + first, bytes - first);
}

void CDSoundRing::SetPlaying(bool playing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playing = playing;
}

bool CDSoundRing::IsPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

uint32_t CDSoundRing::PlayCursor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cursor;
}

uint32_t CDSoundRing::HeardCursor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t size = Size();
    // Steps back to where the last rendered piece began: cursor 100, piece 300 and size 1000 give
    // 800. The min keeps the unsigned sum from wrapping for a piece longer than the ring.
    return (m_cursor + size - std::min(m_lastPiece, size)) % size;
}

void CDSoundRing::SetVolume(LONG volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = volume;
    // Hundredths of a decibel of amplitude: -2000 is a tenth.
    m_gain = volume <= DSBVOLUME_MIN ? 0.0 : std::pow(10.0, double(volume) / 2000.0);
}

LONG CDSoundRing::Volume() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

void CDSoundRing::SetNotifications(std::vector<DSBPOSITIONNOTIFY> positions)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notify = std::move(positions);
}

void CDSoundRing::PlayPiece(uint32_t offset, uint8_t* out, uint32_t bytes)
{
    uint8_t* in = m_ring.data() + offset;
    if (m_volume == DSBVOLUME_MAX) {
        std::memcpy(out, in, bytes);
    } else if (m_volume <= DSBVOLUME_MIN) {
        std::memset(out, m_silence, bytes);
    } else if (m_eightBit) {
        for (uint32_t i = 0; i < bytes; ++i) {
            // Scaled around the midpoint: 192 at gain 0.5 is 64 * 0.5 + 128 = 160.
            const long v = std::lrint((int(in[i]) - 128) * m_gain) + 128;
            out[i] = uint8_t(std::clamp(v, 0L, 255L));
        }
    } else {
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            // Low byte first: 0x00, 0x80 is -32768.
            const int16_t s = int16_t(uint16_t(in[i] | (in[i + 1] << 8)));
            const long v = std::clamp(std::lrint(s * m_gain), -32768L, 32767L);
            out[i] = uint8_t(v & 0xFF);
            out[i + 1] = uint8_t((v >> 8) & 0xFF);
        }
        if (bytes % 2)
            out[bytes - 1] = 0;
    }
    std::memset(in, m_silence, bytes);
}

void CDSoundRing::Render(uint8_t* out, uint32_t bytes)
{
    RenderLocked(out, bytes);
    // The tap runs after the mutex is released, so it may call the ring.
    if (RenderTap tap = g_renderTap.load())
        tap(out, bytes);
}

void CDSoundRing::RenderLocked(uint8_t* out, uint32_t bytes)
{
    // Events are signalled under the lock, so once SetNotifications has
    // returned no event of the old list is touched again.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_playing) {
        std::memset(out, m_silence, bytes);
        m_lastPiece = 0;
        return;
    }
    m_lastPiece = bytes;
    const uint32_t size = Size();
    for (const DSBPOSITIONNOTIFY& n : m_notify) {
        // Distance to the mark, across the wrap: cursor 900, mark 50 and size 1000 give 150, so a
        // longer piece signals it.
        const uint32_t ahead = (n.dwOffset + size - m_cursor) % size;
        if (ahead < bytes && n.hEventNotify)
            n.hEventNotify->Set();
    }
    uint32_t done = 0;
    while (done < bytes) {
        // Each pass stops at the ring's end, so PlayPiece never has to wrap.
        const uint32_t piece = std::min(bytes - done, size - m_cursor);
        PlayPiece(m_cursor, out + done, piece);
        done += piece;
        m_cursor = (m_cursor + piece) % size;
    }
}
