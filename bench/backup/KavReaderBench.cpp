// Reading every frame (headers and payloads) of a generated Kav file of a
// few hundred MB through CKavFrameIndex::ReadFrame, against a plain
// sequential read of the same file, and against that plain read plus one copy
// of each payload out of the read buffer into a padded buffer of its own (what
// any reader that hands out owned frames must do). Prints the throughputs and
// the ratios; the goal is the reader at least 0.9 of the plain read plus copy.
// The loading cases follow (KavLoadingCases.cpp).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/RoundStats.h"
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
uint64_t PlainReadPlusCopy(const std::string& path, const std::vector<int32_t>& lengths)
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

    // Rates in MB/s a round; the ratios are taken within each round.
    std::vector<double> plainRates, readerRates, copyRates, overCopy, overPlain, copyOverPlain;
    uint64_t plainBytes = 0, readerBytes = 0, copyBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        plainBytes = PlainRead(path);
        const double plain = double(plainBytes) / Seconds(start) / 1e6;
        start = std::chrono::steady_clock::now();
        readerBytes = ReaderRead(path, &frames);
        const double reader = double(readerBytes) / Seconds(start) / 1e6;
        start = std::chrono::steady_clock::now();
        copyBytes = PlainReadPlusCopy(path, lengths);
        const double copy = double(copyBytes) / Seconds(start) / 1e6;
        plainRates.push_back(plain);
        readerRates.push_back(reader);
        copyRates.push_back(copy);
        overCopy.push_back(reader / copy);
        overPlain.push_back(reader / plain);
        copyOverPlain.push_back(copy / plain);
    }
    std::remove(path.c_str());
    std::printf("kav reader over %llu frames\n", static_cast<unsigned long long>(frames));
    PrintFigure("kav reader, MB/s", readerRates);
    PrintFigure("plain read, MB/s", plainRates);
    PrintFigure("plain read plus one copy of each payload, MB/s", copyRates);
    PrintFigure("ratio reader / (plain read plus copy)", overCopy, "(goal >= 0.90)");
    PrintFigure("ratio plain read plus copy / plain read", copyOverPlain, "(for information)");
    PrintFigure("ratio reader / plain read", overPlain, "(for information)");
    RunLoadingCases(folder, kRounds);
    return 0;
}
