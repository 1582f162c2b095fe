// CFileStream: reads and views of every size across the buffer's edges,
// seeks, reads past the end, and the refusal of anything but a regular file.
#include <gtest/gtest.h>

#include <random>

#include "KavTestFiles.h"
#include "backup/CFileStream.h"

TEST(CFileStream, RandomReadsMatchTheFile)
{
    // The odd 123 bytes keep the end of the file off a 1 MiB boundary.
    const std::vector<uint8_t> data = RandomBytes(3 * 1024 * 1024 + 123, 7);
    // A fixed seed makes a failing step repeat on the next run.
    std::mt19937 random(7);
    CTempFolder folder;
    CFileStream stream;
    ASSERT_TRUE(stream.Open(folder.Write("data.bin", data)));
    EXPECT_EQ(stream.Length(), int64_t(data.size()));

    std::vector<uint8_t> out;
    // Sizes lie on both sides of 1 MiB, the largest view the test expects to be granted.
    const size_t sizes[] = {0, 1, 53, 4096, 70000, 1024 * 1024, 1024 * 1024 + 5, 2500000};
    for (int i = 0; i < 400; ++i) {
        // Reaches up to 9 bytes past the end, so some seeks leave nothing to read.
        const int64_t at = int64_t(random() % (data.size() + 10));
        const size_t size = sizes[random() % std::size(sizes)];
        // Two steps in three carry on from where the last one stopped, which tests the position
        // kept between calls.
        if (i % 3 == 0) {
            ASSERT_TRUE(stream.Seek(at, CFileStream::FromStart));
        }
        const int64_t from = stream.Tell();
        if (i % 4 == 1) {
            // A view: all the bytes or none, those held in the buffer or not.
            const uint8_t* view = stream.ReadView(size);
            // Near the end a view and a read differ: with 60000 bytes left, a request for 70000
            // gives no view and leaves the position alone, while Read returns the 60000.
            const bool whole = size > 0 && size <= 1024 * 1024 && from >= 0 &&
                               uint64_t(from) + size <= data.size();
            ASSERT_EQ(view != nullptr, whole) << "at " << from << " size " << size;
            if (view) {
                ASSERT_TRUE(std::equal(view, view + size, data.begin() + from)) << "at " << from;
            }
            ASSERT_EQ(stream.Tell(), from + (view ? int64_t(size) : 0));
            continue;
        }
        // The filler replaces bytes of the previous round, which could otherwise hide a read that
        // copied too little.
        out.assign(size, 0xEE);
        const size_t got = stream.Read(out.data(), size);
        // The end is tested first because the unsigned subtraction would wrap for a position past
        // it.
        const size_t expect = from >= int64_t(data.size())
                                  ? 0
                                  : std::min(size, data.size() - size_t(from));
        ASSERT_EQ(got, expect) << "at " << from << " size " << size;
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + long(got), data.begin() + from));
        ASSERT_EQ(stream.Tell(), from + int64_t(got));
    }
    EXPECT_FALSE(stream.Seek(-1, CFileStream::FromStart));
    EXPECT_TRUE(stream.Seek(-10, CFileStream::FromEnd));
    EXPECT_EQ(stream.Tell(), int64_t(data.size()) - 10);
    // Relative to the seek before it: 10 and then 5 more makes 15 from the end.
    EXPECT_TRUE(stream.Seek(-5, CFileStream::FromCurrent));
    EXPECT_EQ(stream.Tell(), int64_t(data.size()) - 15);
}

TEST(CFileStream, OnlyRegularFilesOpen)
{
    CTempFolder folder;
    CFileStream stream;
    EXPECT_FALSE(stream.Open(folder.Path()));
    EXPECT_FALSE(stream.Open(folder.Path() + "/missing"));
    // Exists and can be opened for reading, so only its file type can be the reason for refusal.
    EXPECT_FALSE(stream.Open("/dev/null"));
    EXPECT_EQ(stream.Tell(), -1);
}
