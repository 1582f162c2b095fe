/*
 * Builds Kav files for playback tests by writing generated pictures and sound to a temporary
 * folder, and also makes single frames in memory. A group starts in MakeGroup, which hands encoded
 * shapes with B-frames to a separate path because their storage order differs from their showing
 * order. On both paths a picture counter that runs across all files sets content and stamps, and
 * each finished file is opened before it joins the group. Any encoder or open failure gives up the
 * whole group and returns null, so a test never gets a partial one.
 */
#include "PlaybackSets.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/CTestAudioEncoder.h"
#include "support/CTestVideoEncoder.h"

namespace {

// Writes the file and adds it to the group; false when it does not open.
bool AddFile(CFileGroup& group, const CTempFolder& folder, CKavWriter& writer, int32_t id,
             int file)
{
    // The name carries channel and file number, such as ch1_0.kav, so groups with different ids
    // can share one folder.
    const std::string name = "ch" + std::to_string(id) + "_" + std::to_string(file) + ".kav";
    auto kav = std::make_unique<CKavFile>(folder.Write(name, writer.Build()), name, id, id);
    if (!kav->Open())
        return false;
    group.AddFile(std::move(kav));
    return true;
}

// FFmpeg's encoder for a Kav video codec code.
const char* EncoderFor(uint8_t codecCode)
{
    // Only the low four bits choose the encoder; codes not listed fall back to MPEG-4.
    switch (codecCode & 0x0F) {
    case 1: case 2: return "mjpeg";
    case 3: return "libx264";
    case 10: return "libx265";
    case 11: return "libvpx";
    default: return "mpeg4";
    }
}

// Frames in decoding order, each stamped with its picture's place at the
// shape's frame rate, or with its own place in storage.
std::unique_ptr<CFileGroup> MakeGroupWithBFrames(const CTempFolder& folder, const GroupShape& shape,
                                                 int32_t id)
{
    CTestVideoEncoder encoder;
    encoder.SetEncoder(EncoderFor(shape.codecCode));
    std::vector<EncodedPicture> packets;
    const int fps = std::max(1, shape.framesPerSecond);
    // All pictures are encoded before any file is written, since packets come out in decoding
    // order. The callback sets the colour by showing number n: at 5 pictures a second, picture 12
    // gets FrameLuma 112, or SecondLuma 32 for second 2.
    if (!encoder.Open(shape.width, shape.height, fps, shape.gop, shape.hue, shape.bFrames) ||
        !encoder.EncodeAll(shape.files * shape.framesPerFile, &packets, [&](int64_t n) {
            encoder.SetFlatColour(shape.lumaPerSecond ? SecondLuma(n / fps) : FrameLuma(n), 128,
                                  128);
        }))
        return nullptr;
    auto group = std::make_unique<CFileGroup>(id, id);
    const size_t perFile = size_t(shape.framesPerFile);
    // Files are cut by packet count, so the last one is shorter when the encoder returns fewer
    // packets than asked for.
    for (size_t file = 0; file * perFile < packets.size(); ++file) {
        CKavWriter writer(3);
        for (size_t i = file * perFile; i < std::min(packets.size(), (file + 1) * perFile); ++i) {
            const EncodedPicture& p = packets[i];
            // At 5 pictures a second, a P-frame stored second but shown third is stamped 400 ms by
            // its picture's place, or 200 ms by its place in storage. Here i counts over the
            // group, so stamps run on across files.
            const int64_t place = shape.storedOrderStamps ? int64_t(i) : p.index;
            writer.AddVideo(shape.codecCode, p.key ? 1 : 0, 0,
                            shape.startSecond + uint32_t(place / fps),
                            uint32_t(place % fps * 1000 / fps),
                            shape.width, shape.height, p.data);
        }
        if (!AddFile(*group, folder, writer, id, int(file)))
            return nullptr;
    }
    return group;
}

// Five frames of 40 ms fill the 200 ms of one picture at five pictures a second.
constexpr int kSoundFramesPerPicture = 5;
constexpr int kSoundFrameBytes = 320;  // 40 ms at 8,000 Hz

}  // namespace

std::vector<std::vector<uint8_t>> GroupSoundFrames(int count, bool tonePerSecond)
{
    CTestAudioEncoder encoder;
    std::vector<std::vector<uint8_t>> frames;
    if (!encoder.Open(440.0))
        return frames;
    if (tonePerSecond)
        encoder.SetDither(400);
    constexpr int kFramesPerSecond = 5 * kSoundFramesPerPicture;
    for (int i = 0; i < count; ++i) {
        // The tone changes on the first frame of each second, every 25 frames, and repeats after
        // ten seconds: frame 275 opens second 11 and gets 337.7 Hz.
        if (tonePerSecond && i % kFramesPerSecond == 0)
            encoder.SetTone(300.0 + 37.7 * (i / kFramesPerSecond % 10));
        std::vector<uint8_t> frame;
        // A failure drops the frames already made, because MakeGroup takes an empty result as
        // failure.
        if (!encoder.Encode(kSoundFrameBytes, &frame))
            return {};
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::unique_ptr<CFileGroup> MakeGroup(const CTempFolder& folder, const GroupShape& shape, int32_t id)
{
    if (shape.encode && shape.bFrames > 0)
        return MakeGroupWithBFrames(folder, shape, id);
    auto group = std::make_unique<CFileGroup>(id, id);
    CTestVideoEncoder encoder;
    encoder.SetEncoder(EncoderFor(shape.codecCode));
    if (shape.preset)
        encoder.SetRecorderLike(shape.preset, shape.bitRate);
    // At least 1, because the stamps below divide by it.
    const int fps = std::max(1, shape.framesPerSecond);
    if (shape.encode && !encoder.Open(shape.width, shape.height, fps, shape.gop, shape.hue))
        return nullptr;
    if (!shape.picture.empty())
        encoder.SetPicture(shape.picture);
    const std::vector<std::vector<uint8_t>> sound =
        shape.sound ? GroupSoundFrames(shape.files * shape.framesPerFile * kSoundFramesPerPicture,
                                       shape.tonePerSecond)
                    : std::vector<std::vector<uint8_t>>();
    if (shape.sound && sound.empty())
        return nullptr;
    int n = 0;
    for (int file = 0; file < shape.files; ++file) {
        CKavWriter writer(3);
        writer.lensType = shape.lensType;
        writer.mountType = shape.mountType;
        writer.viewIndex = shape.viewIndex;
        for (int i = 0; i < shape.framesPerFile; ++i, ++n) {
            std::vector<uint8_t> payload;
            // Decides key frames only for numbered bytes; with encoding, the encoder's own flag
            // replaces it. The gop must not be zero in either case.
            bool key = n % shape.gop == 0;
            if (shape.encode) {
                if (shape.lumaPerFrame)
                    encoder.SetFlatColour(FrameLuma(n), 128, 128);
                if (shape.lumaPerSecond)
                    encoder.SetFlatColour(SecondLuma(n / 5), 128, 128);
                // Set after the luma choices, so these colours take their place when several are
                // asked for. With two colours at 5 pictures a second, picture 12 falls in second 2
                // and stays on the last colour.
                if (!shape.flatYuv.empty()) {
                    const auto& c = shape.flatYuv[std::min(size_t(n / fps), shape.flatYuv.size() - 1)];
                    encoder.SetFlatColour(c[0], c[1], c[2]);
                }
                EncodedPicture picture;
                if (!encoder.Encode(&picture))
                    return nullptr;
                payload = picture.data;
                key = picture.key;
            } else {
                payload.assign(16, uint8_t(0x11));
                // The number wraps after 255, so picture 256 carries 0 again.
                payload[0] = uint8_t(n & 0xFF);
            }
            // With 20 frames a file, 5 a second and a set-back of 10, file 1 opens at picture 20,
            // stamped start + 4 - 10, six seconds before the start. Unsigned wrap-around in
            // between does no harm.
            const uint32_t second =
                shape.startSecond + uint32_t(n / fps) - uint32_t(file) * shape.setBackSeconds;
            writer.AddVideo(shape.codecCode, key ? 1 : 0, 0, second,
                            uint32_t(n % fps * 1000 / fps), shape.width, shape.height, std::move(payload));
            // Picture 7 takes sound frames 35 to 39, stamped in second 1 at 400, 440, 480, 520 and
            // 560 ms.
            for (int k = 0; shape.sound && k < kSoundFramesPerPicture; ++k) {
                // Codec code 2: G.711 µ-law; rate code 8: 8,000 Hz.
                writer.AddAudio(2, 1, 16, 8, shape.startSecond + uint32_t(n / 5),
                                uint32_t(n % 5) * 200 + uint32_t(k) * 40,
                                sound[size_t(n * kSoundFramesPerPicture + k)]);
            }
        }
        if (!AddFile(*group, folder, writer, id, int(file)))
            return nullptr;
    }
    return group;
}

std::unique_ptr<CMediaFrame> MakeFrame(uint8_t firstByte, uint8_t kind, uint32_t second,
                                       uint32_t ms, int32_t width, int32_t height,
                                       CodecFlag codecFlag)
{
    std::vector<uint8_t> payload(16, 0x11);
    payload[0] = firstByte;
    return MakePayloadFrame(payload, kind, second, ms, width, height, codecFlag);
}

std::unique_ptr<CMediaFrame> MakePayloadFrame(const std::vector<uint8_t>& bytes, uint8_t kind,
                                              uint32_t second, uint32_t ms, int32_t width,
                                              int32_t height, CodecFlag codecFlag)
{
    FrameInfo info{};
    info.streamType = STREAM_TYPE_VIDEO;
    info.codec = codecFlag;
    info.kind = kind;
    info.width = width;
    info.height = height;
    info.time = second;
    info.recorderLocalTime = int32_t(second);
    info.milliseconds = ms;
    info.plainLength = int32_t(bytes.size());
    ByteBuffer payload = AllocatePayload(bytes.size());
    std::memcpy(payload.get(), bytes.data(), bytes.size());
    unsigned int size = 0;
    // The digest covers the payload exactly as the frame will carry it, so it must be taken before
    // the buffer is moved away.
    EVP_Digest(payload.get(), bytes.size(), info.digest, &size, EVP_md5(), nullptr);
    return std::make_unique<CMediaFrame>(info, 5, std::move(payload), int32_t(bytes.size()));
}

std::unique_ptr<CMediaFrame> MakeDecodedFrame(uint8_t luma, int32_t width, int32_t height)
{
    auto f = MakeFrame(luma, 1, 100, 0, width, height);
    for (int i = 0; i < 3; ++i) {
        // Chroma is halved both ways: 64 x 48 gives 3072 bytes of Y and 768 for each chroma plane.
        // Rows carry no padding, and odd sizes round down.
        const int32_t stride = i == 0 ? width : width / 2;
        const size_t bytes = size_t(stride) * size_t(i == 0 ? height : height / 2);
        ByteBuffer plane(new uint8_t[bytes]);
        std::memset(plane.get(), i == 0 ? luma : 128, bytes);
        f->AttachPlane(i, std::move(plane), stride);
    }
    return f;
}
