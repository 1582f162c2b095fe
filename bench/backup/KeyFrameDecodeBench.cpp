// Decoding an hour's key-frame index (3,600 entries, a key frame a second)
// with every decoding this processor runs, against the plain one: the block
// and the entries stay in cache, as when the loader decodes a block it has
// just read. Rounds interleave the decodings.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backup/KavEntryBlock.h"
#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"
#include "support/KavEncoding.h"

namespace {

const int kRounds = std::getenv("BENCH_ROUNDS") ? std::atoi(std::getenv("BENCH_ROUNDS")) : 9;
constexpr size_t kEntries = 3600;
constexpr int kRepeats = 2000;

std::vector<uint8_t> HourBlock()
{
    std::vector<uint8_t> raw;
    for (uint32_t i = 0; i < kEntries; ++i) {
        raw.push_back(0);
        // Entry i is a zero byte, an offset and a time one second after the last, so a right
        // decoding reports a rising index and an even rise of 1. The last offset, 21,623,289,
        // still fits 32 bits.
        kavwrite::PutOffset(raw, 4096 + i * 6007);
        kavwrite::PutMarker(raw, 1'700'000'000 + i);
    }
    return raw;
}

}  // namespace

int main()
{
    const std::vector<uint8_t> raw = HourBlock();
    // The first decoder is taken as the plain one: every ratio below divides by its time in the
    // same round.
    const std::vector<NamedKeyFrameDecoder> decoders = KeyFrameDecoders();
    std::vector<KeyFrameEntry> out(kEntries);
    std::vector<uint32_t> times(kEntries);
    std::vector<std::vector<double>> perBlock(decoders.size()), ratio(decoders.size());
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> seconds;
        for (const NamedKeyFrameDecoder& d : decoders) {
            bool rising = true;
            int64_t evenRise = 0;
            const double start = WallSeconds();
            for (int r = 0; r < kRepeats; ++r) {
                // One failed repeat keeps rising false to the end; evenRise keeps what the last
                // repeat wrote.
                rising &= d.decode(raw.data(), kEntries, out.data(), times.data(), &evenRise);
                // Tells the compiler the output is used, so it can't drop the repeated decodings.
                asm volatile("" : : "r"(out.data()), "r"(times.data()) : "memory");
            }
            // Time for one block: 10 ms over 2,000 repeats is 5 us.
            seconds.push_back((WallSeconds() - start) / kRepeats);
            if (!rising)
                std::printf("%s: the index did not rise\n", d.name);
            if (evenRise != 1)
                std::printf("%s: the index's times did not rise a second at a time\n", d.name);
        }
        for (size_t k = 0; k < decoders.size(); ++k) {
            perBlock[k].push_back(seconds[k] * 1e6);
            ratio[k].push_back(seconds[k] / seconds[0]);
        }
    }
    std::printf("an hour's key-frame index (%zu entries); medians of %d rounds\n", kEntries,
                kRounds);
    for (size_t k = 0; k < decoders.size(); ++k) {
        PrintFigure(std::string("  ") + decoders[k].name + ", us a block", perBlock[k]);
        // The first decoder against itself would be 1 in every round, so it gets no ratio line.
        if (k > 0)
            PrintFigure(std::string("  ") + decoders[k].name + " / plain", ratio[k]);
    }
    return 0;
}
