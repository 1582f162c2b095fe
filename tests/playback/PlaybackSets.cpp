#include "PlaybackSets.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/CTestAudioEncoder.h"
#include "support/CTestVideoEncoder.h"

namespace {
constexpr int kSoundFramesPerPicture = 5;
constexpr int kSoundFrameBytes = 320;  // 40 ms at 8,000 Hz
}  // namespace

std::vector<std::vector<uint8_t>> GroupSoundFrames(int count)
{
    CTestAudioEncoder encoder;
    std::vector<std::vector<uint8_t>> frames;
    if (!encoder.Open(440.0))
        return frames;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> frame;
        if (!encoder.Encode(kSoundFrameBytes, &frame))
            return {};
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::unique_ptr<CFileGroup> MakeGroup(const CTempFolder& folder, const GroupShape& shape, int32_t id)
{
    auto group = std::make_unique<CFileGroup>(id, id);
    CTestVideoEncoder encoder;
    if (shape.encode && !encoder.Open(shape.width, shape.height, 5, shape.gop, shape.hue))
        return nullptr;
    const std::vector<std::vector<uint8_t>> sound =
        shape.sound ? GroupSoundFrames(shape.files * shape.framesPerFile * kSoundFramesPerPicture)
                    : std::vector<std::vector<uint8_t>>();
    if (shape.sound && sound.empty())
        return nullptr;
    int n = 0;
    for (int file = 0; file < shape.files; ++file) {
        CKavWriter writer(3);
        for (int i = 0; i < shape.framesPerFile; ++i, ++n) {
            std::vector<uint8_t> payload;
            bool key = n % shape.gop == 0;
            if (shape.encode) {
                if (!shape.flatYuv.empty()) {
                    const auto& c = shape.flatYuv[std::min(size_t(n / 5), shape.flatYuv.size() - 1)];
                    encoder.SetFlatColour(c[0], c[1], c[2]);
                }
                EncodedPicture picture;
                if (!encoder.Encode(&picture))
                    return nullptr;
                payload = picture.data;
                key = picture.key;
            } else {
                payload.assign(16, uint8_t(0x11));
                payload[0] = uint8_t(n & 0xFF);
            }
            writer.AddVideo(shape.codecCode, key ? 1 : 0, 0, shape.startSecond + uint32_t(n / 5),
                            uint32_t(n % 5) * 200, shape.width, shape.height, std::move(payload));
            for (int k = 0; shape.sound && k < kSoundFramesPerPicture; ++k) {
                // Codec code 2: G.711 µ-law; rate code 8: 8,000 Hz.
                writer.AddAudio(2, 1, 16, 8, shape.startSecond + uint32_t(n / 5),
                                uint32_t(n % 5) * 200 + uint32_t(k) * 40,
                                sound[size_t(n * kSoundFramesPerPicture + k)]);
            }
        }
        const std::string name = "ch" + std::to_string(id) + "_" + std::to_string(file) + ".kav";
        auto kav = std::make_unique<CKavFile>(folder.Write(name, writer.Build()), name, id, id);
        if (!kav->Open())
            return nullptr;
        group->AddFile(std::move(kav));
    }
    return group;
}

std::unique_ptr<CMediaFrame> MakeFrame(uint8_t firstByte, uint8_t kind, uint32_t second,
                                       uint32_t ms, int32_t width, int32_t height,
                                       CodecFlag codecFlag)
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
    info.plainLength = 16;
    ByteBuffer payload = AllocatePayload(16);
    std::memset(payload.get(), 0x11, 16);
    payload[0] = firstByte;
    unsigned int size = 0;
    EVP_Digest(payload.get(), 16, info.digest, &size, EVP_md5(), nullptr);
    return std::make_unique<CMediaFrame>(info, 5, std::move(payload), 16);
}
