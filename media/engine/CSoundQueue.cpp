/*
 * Converts between media time and byte counts so that queued sound can be cut or padded to meet a
 * target time. Push appends copies; Take compares the time of the head with the target, drops late
 * sound through DropUntil or writes silence, then copies chunks in order. Consume moves a chunk's
 * used mark, from which HeadUs derives the time of the next byte. Until SetFormat gives a positive
 * byte rate there is no alignment, and sound is only copied.
 */
#include "media/engine/CSoundQueue.h"

#include <algorithm>
#include <cstring>

void CSoundQueue::SetFormat(int bytesPerSecond, int blockAlign)
{
    m_bytesPerSecond = std::max(bytesPerSecond, 0);
    m_blockAlign = std::max(blockAlign, 1);
}

void CSoundQueue::Push(const uint8_t* bytes, int length, int64_t mediaUs)
{
    if (!bytes || length < 1)
        return;
    Chunk chunk;
    chunk.bytes.assign(bytes, bytes + length);
    chunk.mediaUs = mediaUs;
    m_chunks.push_back(std::move(chunk));
}

size_t CSoundQueue::BytesFor(int64_t us) const
{
    if (us <= 0 || m_bytesPerSecond <= 0)
        return 0;
    us = std::min<int64_t>(us, 3'600'000'000);  // an hour: beyond any queue
    // Rounds down to whole frames: at 192000 bytes per second and 4 bytes per frame, 10000 us give
    // 480 frames, or 1920 bytes. The cap of an hour above keeps this product within 64 bits.
    const int64_t frames = us * (m_bytesPerSecond / m_blockAlign) / 1'000'000;
    return size_t(frames) * size_t(m_blockAlign);
}

int64_t CSoundQueue::HeadUs() const
{
    if (m_chunks.empty() || m_chunks.front().mediaUs == kNoTime || m_bytesPerSecond <= 0)
        return kNoTime;
    const Chunk& head = m_chunks.front();
    return head.mediaUs + int64_t(head.used) * 1'000'000 / m_bytesPerSecond;
}

void CSoundQueue::Consume(Chunk& chunk, size_t bytes)
{
    chunk.used += bytes;
    // The chunk must be the front one, as that is what gets popped; the reference is dead
    // afterwards.
    if (chunk.used >= chunk.bytes.size())
        m_chunks.pop_front();
}

uint64_t CSoundQueue::Clear()
{
    uint64_t bytes = 0;
    for (const Chunk& chunk : m_chunks) bytes += chunk.bytes.size() - chunk.used;
    m_chunks.clear();
    return bytes;
}

// Drops stamped sound before targetUs; stops at a chunk without a time.
// Answers the bytes dropped.
uint64_t CSoundQueue::DropUntil(int64_t targetUs)
{
    uint64_t dropped = 0;
    while (!m_chunks.empty()) {
        const int64_t head = HeadUs();
        if (head == kNoTime || head >= targetUs)
            return dropped;
        Chunk& chunk = m_chunks.front();
        const size_t left = chunk.bytes.size() - chunk.used;
        // At least one frame goes each time: for a gap shorter than a frame BytesFor gives 0, and
        // the loop would never end.
        const size_t late = std::min(left, std::max(BytesFor(targetUs - head), size_t(m_blockAlign)));
        dropped += late;
        Consume(chunk, late);
    }
    return dropped;
}

CSoundQueue::Taken CSoundQueue::Take(uint8_t* dest, int capacity, uint8_t silence,
                                     int64_t targetUs, int64_t boundUs)
{
    Taken taken;
    const size_t room = size_t(std::max(capacity, 0));
    size_t filled = 0;
    const int64_t head = targetUs == kNoTime ? kNoTime : HeadUs();
    taken.aligned = head != kNoTime;
    if (head != kNoTime) {
        const int64_t lateUs = targetUs - head;
        if (lateUs > boundUs) {
            taken.dropped = DropUntil(targetUs);
        } else if (lateUs < -boundUs) {
            // A gap longer than the segment fills it with silence and takes no sound; the next
            // call measures again.
            filled = std::min(room, BytesFor(-lateUs));
            std::memset(dest, silence, filled);
        }
    }
    taken.padding = int(filled);
    while (filled < room && !m_chunks.empty()) {
        Chunk& chunk = m_chunks.front();
        const size_t n = std::min(chunk.bytes.size() - chunk.used, room - filled);
        std::memcpy(dest + filled, chunk.bytes.data() + chunk.used, n);
        filled += n;
        taken.sound = true;
        Consume(chunk, n);
    }
    taken.bytes = int(filled);
    return taken;
}
