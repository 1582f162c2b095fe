/*
 * Maps a codec flag to a new decoder and the renderer's sound format. MakeAudioDecoder finds the
 * flag's row in kFlags, logs its line, has DecoderFor create the object and fills the format from
 * the row or from the frame. The table and the switch in DecoderFor must list the same flags.
 */
#include "media/audio/AudioDecoderFactory.h"

#include "media/audio/AacDecoder.h"
#include "media/audio/CADPCMDecoder.h"
#include "media/audio/CDVIADPCMDecoder.h"
#include "media/audio/CG711IPcamDecoder.h"
#include "media/audio/CG711UDecoder.h"
#include "media/audio/CG723Decoder.h"
#include "media/audio/CG726Decoder.h"
#include "media/audio/CIMAADPCMDecoder.h"
#include "media/audio/CNotDecode.h"
#include "media/audio/CPCMDecoder.h"
#include "platform/core/DebugSink.h"

namespace {

constexpr int kFrameValue = -1;  // the renderer takes the frame's own channels or rate

struct FlagEntry {
    uint32_t flag;
    const char* logLine;
    int channels;
    int sampleRate;
};

// A row without a matching case in DecoderFor would give a format with a null decoder; a case
// without a row would not be reached.
constexpr FlagEntry kFlags[] = {
    {0x10000, "[Vidrune3] G711 Audio Codec Decode\n", 1, 8192},
    {0x20000, "[Vidrune3] G726 Audio Codec Decode\n", 1, 8000},
    {0x40000, "[Vidrune3] PCM Audio Codec Decode\n", 1, 8000},
    {0x80000, "[Vidrune3] G726-DVR Audio Codec Decode\n", 1, 8000},
    {0x100000, "[Vidrune3] IMA-ADPCM Audio Codec Decode\n", 1, 8000},
    {0x200000, "[Vidrune3] G723 Audio Codec Decode\n", 1, 16000},
    {0x400000, "[Vidrune3] G723-SVR Audio Codec Decode\n", 1, 8000},
    {0x800000, "[Vidrune3] RAW Audio Codec Decode\n", 1, 16000},
    {0x2000000, "[Vidrune3] DVI4 Audio Codec Decode\n", 1, 16000},
    {0x4000000, "[Vidrune3] G711U Audio Codec Decode\n", 1, 8000},
    {0x8000000, "[Vidrune3] G726-VER Audio Codec Decode\n", kFrameValue, kFrameValue},
    {0x10000000, "[Vidrune3] G711-Cam Audio Codec Decode\n", 1, 8000},
    {0x20000000, "[Vidrune3] AAC Audio Codec Decode\n", 1, kFrameValue},
};

std::unique_ptr<CAudioDecoder> DecoderFor(uint32_t flag, const AacCodecApi* aac)
{
    switch (flag) {
        case 0x10000:
            return std::make_unique<CADPCMDecoder>(32);
        // Both flags share a decoder class and differ in format: 0x20000 is fixed at one channel
        // and 8000 Hz, 0x8000000 follows the frame.
        case 0x20000:
        case 0x8000000:
            return std::make_unique<CG726Decoder>();
        case 0x40000:
            return std::make_unique<CPCMDecoder>();
        case 0x80000:
            // Same class as for 0x10000, but with a 64-byte header to skip instead of 32.
            return std::make_unique<CADPCMDecoder>(64);
        case 0x100000:
            return std::make_unique<CIMAADPCMDecoder>();
        // The same decoding serves both; only the renderer rate differs, 16000 or 8000 Hz.
        case 0x200000:
        case 0x400000:
            return std::make_unique<CG723Decoder>();
        case 0x800000:
            return std::make_unique<CNotDecode>();
        case 0x2000000:
            return std::make_unique<CDVIADPCMDecoder>();
        case 0x4000000:
            return std::make_unique<CG711UDecoder>();
        case 0x10000000:
            return std::make_unique<CG711IPcamDecoder>();
        case 0x20000000:
            // A null aac still gives a decoder object, whose Init then fails.
            return std::make_unique<AacDecoder>(aac);
        default:
            return nullptr;
    }
}

}  // namespace

AudioDecoderChoice MakeAudioDecoder(uint32_t codecFlag, int frameChannels, int frameSampleRate,
                                    const AacCodecApi* aac)
{
    AudioDecoderChoice choice;
    for (const FlagEntry& entry : kFlags) {
        // Compares the whole value, not single bits: 0x30000 matches no row, so nothing is logged
        // and the choice keeps its null decoder and zero format.
        if (entry.flag != codecFlag) {
            continue;
        }
        OutputDebugStringA(entry.logLine);
        choice.decoder = DecoderFor(codecFlag, aac);
        // A stereo frame labelled 44100 Hz gives 2 and 44100 for 0x8000000, but 1 and 44100 for
        // 0x20000000.
        choice.channels = entry.channels == kFrameValue ? frameChannels : entry.channels;
        choice.sampleRate = entry.sampleRate == kFrameValue ? frameSampleRate : entry.sampleRate;
        break;
    }
    return choice;
}
