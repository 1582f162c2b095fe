// Reading every frame (headers and payloads) of a generated Kav file of a
// few hundred MB through CKavFrameIndex::ReadFrame, against a plain
// sequential read of the same file. Prints both throughputs and the ratio
// (target: at least 0.80). A third figure, the copy floor, is the plain read
// plus what any reader owes its frames: each payload copied out of the read
// buffer into a padded buffer of its own. It shows how much of the gap is the
// frames' ownership and how much the reader itself. The loading cases follow
// (KavLoadingCases.cpp).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CMediaFrame.h"
#include "BenchRead.h"
#include "KavLoadingCases.h"
#include "support/CKavWriter.h"

namespace {

constexpr int kRounds = 5;

std::string WriteBenchFile(const std::string& folder)
{
    CKavWriter w(3);
    std::vector<uint8_t> payload(200 * 1024);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 2654435761u >> 13);
    // 25 pictures a second, a key frame each second; sizes vary as in video.
    uint64_t total = 0;
    for (int i = 0; total < 300ull * 1024 * 1024; ++i) {
        const bool key = i % 25 == 0;
        const size_t size = key ? payload.size() : 8 * 1024 + size_t(i * 7919) % (120 * 1024);
        w.AddVideo(3, key ? 1 : 0, 0, 1000 + uint32_t(i / 25), uint32_t(i % 25) * 40, 1920, 1080,
                   std::vector<uint8_t>(payload.begin(), payload.begin() + long(size)));
        if (i % 2 == 0)
            w.AddAudio(2, 1, 16, 8, 1000 + uint32_t(i / 25), uint32_t(i % 25) * 40,
                       std::vector<uint8_t>(payload.begin(), payload.begin() + 640));
        total += size + 53;
    }
    const std::string path = folder + "/bench.kav";
    if (!w.WriteFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// The plain read, with each frame's header copied aside and its payload into
// its own padded buffer; payload lengths from a reader pass. Bytes, or 0.
uint64_t CopyFloorRead(const std::string& path, const std::vector<int32_t>& lengths)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<uint8_t> buffer(1 << 20);
    size_t fill = 0, at = 0;
    // Copies n bytes of the file's sequence into out; false at the end.
    auto take = [&](uint8_t* out, size_t n) {
        while (n > 0) {
            if (at == fill) {
                fill = std::fread(buffer.data(), 1, buffer.size(), f);
                at = 0;
                if (fill == 0)
                    return false;
            }
            const size_t k = std::min(n, fill - at);
            std::memcpy(out, buffer.data() + at, k);
            out += k;
            n -= k;
            at += k;
        }
        return true;
    };
    uint64_t total = 0;
    uint8_t header[53];
    for (const int32_t length : lengths) {
        ByteBuffer payload = AllocatePayload(size_t(length));
        if (!payload || !take(header, sizeof header) || !take(payload.get(), size_t(length)))
            break;
        total += uint64_t(length) + sizeof header;
    }
    std::fclose(f);
    return total;
}

uint64_t ReaderRead(const std::string& path, uint64_t* frames,
                    std::vector<int32_t>* lengths = nullptr)
{
    CKavFile file(path, "bench", 1, 0);
    if (!file.Open())
        return 0;
    CKavFrameIndex* index = file.GetFrameIndex();
    index->SeekToEntry(0);
    uint64_t total = 0;
    *frames = 0;
    while (auto frame = index->ReadFrame()) {
        total += uint64_t(frame->GetPayloadLength()) + 53;
        ++*frames;
        if (lengths)
            lengths->push_back(frame->GetPayloadLength());
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string path = WriteBenchFile(folder);
    PlainRead(path);  // into the page cache, so both sides read from memory
    uint64_t frames = 0;
    std::vector<int32_t> lengths;
    ReaderRead(path, &frames, &lengths);

    double bestPlain = 1e9;
    double bestReader = 1e9;
    double bestFloor = 1e9;
    uint64_t plainBytes = 0, readerBytes = 0, floorBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        plainBytes = PlainRead(path);
        bestPlain = std::min(bestPlain, Seconds(start));
        start = std::chrono::steady_clock::now();
        readerBytes = ReaderRead(path, &frames);
        bestReader = std::min(bestReader, Seconds(start));
        start = std::chrono::steady_clock::now();
        floorBytes = CopyFloorRead(path, lengths);
        bestFloor = std::min(bestFloor, Seconds(start));
    }
    std::remove(path.c_str());
    const double plainRate = double(plainBytes) / bestPlain / 1e6;
    const double readerRate = double(readerBytes) / bestReader / 1e6;
    const double floorRate = double(floorBytes) / bestFloor / 1e6;
    std::printf("kav reader: %llu frames, %.1f MB/s; plain read: %.1f MB/s\n",
                static_cast<unsigned long long>(frames), readerRate, plainRate);
    std::printf("ratio reader/plain: %.2f (target >= 0.80)\n", readerRate / plainRate);
    std::printf("copy floor: %.1f MB/s, floor/plain %.2f, reader/floor %.2f\n", floorRate,
                floorRate / plainRate, readerRate / floorRate);
    RunLoadingCases(folder, kRounds);
    return 0;
}
