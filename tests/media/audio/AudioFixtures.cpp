/*
 * Builds in memory the inputs that the audio tests hand to reference tools, and the table of AAC
 * functions. The container builders append header fields through small byte writers, each in the
 * byte order its format needs, and then add the caller's codes or blocks unchanged. Codes packed
 * from the top bit must therefore be repacked before they go into a Sun file, and IMA data must
 * come in whole 256-byte blocks. Nothing is kept between calls.
 */
#include "media/audio/AudioFixtures.h"

#include "media/audio/G726Packing.h"

namespace audiotest {

namespace {

// Highest byte first: 8000 is written as 00 00 1F 40.
void PutBigEndian(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Lowest byte first, dropping whatever lies above the given width: 505 in two bytes is F9 01. The
// width may be at most 4, as a shift by 32 is undefined.
void PutLittleEndian(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Copies exactly four characters without a terminator, so short tags need padding, as in "fmt ".
void PutTag(Bytes& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

// The functions as linked, under their own names, as the engine's binding holds them.
struct LinkedFunctions {
    // The leading :: is needed, since inside the struct the plain name would mean the member
    // itself.
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = ::avcodec_find_decoder;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = ::avcodec_alloc_context3;
    decltype(&::avcodec_open2) avcodec_open2 = ::avcodec_open2;
    decltype(&::avcodec_free_context) avcodec_free_context = ::avcodec_free_context;
    decltype(&::av_packet_alloc) av_packet_alloc = ::av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free = ::av_packet_free;
    decltype(&::avcodec_send_packet) avcodec_send_packet = ::avcodec_send_packet;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = ::avcodec_receive_frame;
    decltype(&::av_frame_alloc) av_frame_alloc = ::av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free = ::av_frame_free;
};

}  // namespace

Bytes SunAudioFile(int encoding, const Bytes& lsbFirstCodes)
{
    Bytes file;
    // A 28-byte header: the six fields and an empty 4-byte annotation.
    for (uint32_t v : {0x2E736E64u, 28u, static_cast<uint32_t>(lsbFirstCodes.size()),
                       static_cast<uint32_t>(encoding), 8000u, 1u, 0u}) {
        PutBigEndian(file, v);
    }
    file.insert(file.end(), lsbFirstCodes.begin(), lsbFirstCodes.end());
    return file;
}

Bytes RepackLsbFirst(const Bytes& msbFirst, int bitsPerCode)
{
    Bytes out;
    uint32_t bits = 0;
    int held = 0;
    audio::ForEachCode(msbFirst.data(), static_cast<int>(msbFirst.size()), bitsPerCode, true,
                       [&](unsigned code) {
                           // New codes go above the bits still held, and full bytes leave from the
                           // bottom. With 4-bit codes, 0x12 gives 1 then 2, packed as 0x21. Fewer
                           // than 8 bits left at the end are dropped.
                           bits |= code << held;
                           held += bitsPerCode;
                           while (held >= 8) {
                               out.push_back(static_cast<uint8_t>(bits & 0xFF));
                               bits >>= 8;
                               held -= 8;
                           }
                       });
    return out;
}

Bytes ImaWaveFile(const Bytes& blocks)
{
    Bytes file;
    PutTag(file, "RIFF");
    // Counts everything after this field: the WAVE tag, the fmt chunk (8 + 20), the fact chunk (8
    // + 4), the data header and the blocks.
    PutLittleEndian(file, static_cast<uint32_t>(4 + 28 + 12 + 8 + blocks.size()), 4);
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    PutLittleEndian(file, 20, 4);
    PutLittleEndian(file, 0x11, 2);  // IMA ADPCM
    PutLittleEndian(file, 1, 2);     // channels
    PutLittleEndian(file, 8000, 4);  // sample rate
    // 8000 * 256 / 505, rounded down.
    PutLittleEndian(file, 4055, 4);  // bytes per second
    PutLittleEndian(file, 256, 2);   // block size
    PutLittleEndian(file, 4, 2);     // bits per sample
    PutLittleEndian(file, 2, 2);     // extra bytes
    // One sample from the 4-byte block header plus two from each of the other 252 bytes.
    PutLittleEndian(file, 505, 2);   // samples per block
    PutTag(file, "fact");
    PutLittleEndian(file, 4, 4);
    // The division comes first, so an incomplete last block adds no samples.
    PutLittleEndian(file, static_cast<uint32_t>(blocks.size() / 256 * 505), 4);
    PutTag(file, "data");
    PutLittleEndian(file, static_cast<uint32_t>(blocks.size()), 4);
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

Bytes ImaBlocks(int count, uint32_t seed)
{
    Bytes blocks = RandomBytes(static_cast<size_t>(count) * 256, seed);
    for (int b = 0; b < count; ++b) {
        // The remainder keeps the step index inside the 89-entry table: 200 becomes 22. The first
        // two bytes, the starting sample, may hold any value and stay random.
        blocks[b * 256 + 2] = static_cast<uint8_t>(blocks[b * 256 + 2] % 89);
        blocks[b * 256 + 3] = 0;
    }
    return blocks;
}

AacCodecApi LinkedAacApi()
{
    return MakeAacCodecApi(LinkedFunctions{});
}

}  // namespace audiotest
