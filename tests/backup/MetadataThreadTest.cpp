// An encrypted file's metadata looked up on other threads while its reading
// thread reads frames: no context, stream or buffer is shared (run under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "KavTestFiles.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"

TEST(MetadataThreads, LookupsWhileFramesAreRead)
{
    constexpr uint32_t kT = 7000;
    CKavWriter w(3);
    w.passPhrase = std::string("pw");
    // Five frames a second, 200 ms apart, the first of each five a key frame: i = 7 is stamped kT
    // + 1 and 400 ms. The 40 frames fill the same eight seconds as the metadata.
    for (uint32_t i = 0; i < 40; ++i)
        w.AddVideo(3, i % 5 == 0 ? 1 : 0, 0, kT + i / 5, (i % 5) * 200,
                   64, 64, std::vector<uint8_t>(500 + i, uint8_t(i)));
    for (uint32_t s = 0; s < 8; ++s) {
        w.AddMetadata(1, kT + s, "<content>till " + std::to_string(s) + "\n</content>");
        w.AddMetadata(2, kT + s, "<format>GPRMC</format><content>$GPRMC," + std::to_string(s) +
                                     "</content>");
    }
    w.AddSegment(0, kT, kT + 8);
    CTempFolder folder;
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    ASSERT_EQ(kav->CheckPassword("pw"), 1);
    CKavMetaIndex* meta = kav->GetMetaIndex();
    // The fatal checks end here, before a thread starts: returning past a thread not yet joined
    // would terminate the program.
    ASSERT_NE(meta, nullptr);

    std::atomic<int> frames{0};
    std::thread reader([&] {
        CKavFrameIndex* index = kav->GetFrameIndex();
        for (int round = 0; round < 20; ++round) {
            // Each round reads until ReadFrame gives null, so the next must start again from the
            // first entry.
            index->SeekToEntry(0);
            while (auto frame = index->ReadFrame())
                frames.fetch_add(1);
        }
    });
    std::atomic<int> pages{0};
    auto lookups = [&] {
        for (int round = 0; round < 200; ++round) {
            const uint32_t s = kT + uint32_t(round % 8);
            // Fresh strings each round, so an earlier result cannot be counted for a failed
            // lookup.
            std::string label, format, content;
            std::u16string text;
            meta->GetPageText(s, &label, &text);
            meta->GetFormatText(s, &format, &content);
            // Only the second's own text counts: round 13 asks for kT + 5 and needs "$GPRMC,5".
            if (!text.empty() && content == "$GPRMC," + std::to_string(round % 8))
                pages.fetch_add(1);
        }
    };
    std::thread render(lookups);
    std::thread scheduler(lookups);
    reader.join();
    render.join();
    scheduler.join();
    EXPECT_EQ(frames.load(), 20 * 40);
    // Two threads of 200 rounds: one missed or mixed-up lookup lowers the sum.
    EXPECT_EQ(pages.load(), 400);
}
