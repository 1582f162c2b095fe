// Decoded sound waiting for the device: chunks in order, each with the media
// time of its first byte when the caller knew it. Take fills one segment from
// the head. Given the media time the picture will show when that segment
// starts playing, it first keeps the sound with the picture: sound later than
// the bound is dropped, sound earlier than it waits behind silence, so that
// it starts with the picture. Only whole sample frames are dropped or padded.
// What is dropped or cleared is told to the caller, who counts it.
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
    // The bytes of sound cleared.
    uint64_t Clear();
    size_t Chunks() const { return m_chunks.size(); }

    struct Taken {
        int bytes = 0;       // filled: the padding, then the sound
        int padding = 0;     // silence before the sound
        uint64_t dropped = 0;  // sound dropped as later than the bound
        bool sound = false;  // some of the bytes are sound
        bool aligned = false;  // the head had a time to align by
    };
    // Fills dest (capacity bytes) from the head: silence padding first, when
    // the sound is more than boundUs early for targetUs (kNoTime: no
    // alignment), then sound.
    Taken Take(uint8_t* dest, int capacity, uint8_t silence, int64_t targetUs, int64_t boundUs);

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        size_t used = 0;  // bytes already taken from the front
        int64_t mediaUs = kNoTime;
    };

    int64_t HeadUs() const;
    uint64_t DropUntil(int64_t targetUs);
    void Consume(Chunk& chunk, size_t bytes);
    size_t BytesFor(int64_t us) const;

    int m_bytesPerSecond = 0;
    int m_blockAlign = 1;
    std::deque<Chunk> m_chunks;
};
