// Decoded sound waiting for the device: chunks in order, each with the media
// time of its first byte when the caller knew it. Take fills one segment from
// the head. Given the media time the picture will show when that segment
// starts playing, it first keeps the sound with the picture: sound later than
// the bound is dropped, sound earlier than it waits behind silence, so that
// it starts with the picture. Only whole sample frames are dropped or padded.
// Not locked: the sound renderer guards it with its queue lock.
#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <vector>

class CSoundQueue {
public:
    static constexpr int64_t kNoTime = INT64_MIN;
    // How far sound may drift from the picture before it is put back; and
    // how close it is put when it starts (a sample frame or two).
    static constexpr int64_t kBoundUs = 60'000;
    static constexpr int64_t kStartBoundUs = 1'000;

    void SetFormat(int bytesPerSecond, int blockAlign);
    // mediaUs: the media time of the first byte, or kNoTime.
    void Push(const uint8_t* bytes, int length, int64_t mediaUs);
    void Clear() { m_chunks.clear(); }
    size_t Chunks() const { return m_chunks.size(); }

    // Fills dest (capacity bytes) from the head: silence padding first, when
    // the sound is more than boundUs early for targetUs (kNoTime: no
    // alignment), then sound. The bytes filled; *sound tells whether any of
    // them were sound, *aligned whether the head had a time to align by.
    int Take(uint8_t* dest, int capacity, uint8_t silence, int64_t targetUs, int64_t boundUs,
             bool* sound, bool* aligned);

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        size_t used = 0;  // bytes already taken from the front
        int64_t mediaUs = kNoTime;
    };

    int64_t HeadUs() const;
    void DropUntil(int64_t targetUs);
    void Consume(Chunk& chunk, size_t bytes);
    size_t BytesFor(int64_t us) const;

    int m_bytesPerSecond = 0;
    int m_blockAlign = 1;
    std::deque<Chunk> m_chunks;
};
