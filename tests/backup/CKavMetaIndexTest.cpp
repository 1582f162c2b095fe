// The text-metadata index: paging of content text, format texts, line counts,
// and the index of an encrypted file.
#include <gtest/gtest.h>

#include "KavTestFiles.h"
#include "backup/CKavMetaIndex.h"
#include "backup/TextCoding.h"

namespace {

constexpr uint32_t kT = 5000;

// Numbering starts at 1 and every line ends in a newline, so a shorter text is a prefix of a
// longer one. The paging test relies on this to cut a page out of Lines(40) by sizes alone.
std::string Lines(int count, const char* tag = "line")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::string(tag) + " " + std::to_string(i) + "\n";
    return text;
}

std::string Content(const std::string& body) { return "<content>" + body + "</content>"; }

// A file whose metadata region holds the given frames; the segment ends at end.
std::unique_ptr<CKavFile> OpenWithMetadata(const CTempFolder& folder,
                                           const std::vector<std::pair<uint32_t, std::string>>& content,
                                           uint32_t end, const char* pass = nullptr)
{
    CKavWriter w(3);
    // A null pass leaves the writer's passPhrase untouched, so an empty string would still be set
    // as a pass phrase.
    if (pass)
        w.passPhrase = std::string(pass);
    w.AddVideo(3, 1, 0, kT, 0, 64, 64, {1, 2, 3});
    for (const auto& [time, text] : content)
        w.AddMetadata(text.find("<format>") == std::string::npos ? 1 : 2, time, text);
    w.AddSegment(0, kT, end);
    return OpenWriter(folder, w);
}

struct Page {
    std::string label;
    std::string text;
};

Page PageAt(CKavMetaIndex* index, uint32_t second)
{
    // Both outputs start empty, and the tests take an empty label to mean that no page is shown at
    // that second.
    std::string label;
    std::u16string text;
    index->GetPageText(second, &label, &text);
    return {label, Utf16ToUtf8(text)};
}

}  // namespace

TEST(CKavMetaIndex, FortyLinesInTenSecondsMakeThreePagesOfThreeSeconds)
{
    CTempFolder folder;
    auto kav = OpenWithMetadata(folder, {{kT, Content(Lines(40))}, {kT + 10, Content("x")}}, kT + 10);
    ASSERT_TRUE(kav);
    CKavMetaIndex* index = kav->GetMetaIndex();
    ASSERT_NE(index, nullptr);
    // 40 lines at 19 a page make 3 pages, and 10 s / 3 leaves 3 whole seconds for each. At kT + 4,
    // 4 / 3 + 1 = 2 gives "2/3". The pages fill 9 seconds, so kT + 9 has none.
    for (uint32_t s = kT; s < kT + 9; ++s) {
        const Page page = PageAt(index, s);
        EXPECT_EQ(page.label, std::to_string((s - kT) / 3 + 1) + "/3") << s;
    }
    EXPECT_EQ(PageAt(index, kT + 9).label, "");
    const Page second = PageAt(index, kT + 3);
    EXPECT_EQ(second.label, "2/3");
    EXPECT_EQ(second.text, Lines(40).substr(Lines(19).size(), Lines(38).size() - Lines(19).size()));
    EXPECT_EQ(PageAt(index, kT + 6).text, "line 39\nline 40\n");
    EXPECT_EQ(PageAt(index, kT + 10).text, "x");  // the last frame, up to the segment end
}

TEST(CKavMetaIndex, ShortIntervalsAndTheSameSecond)
{
    CTempFolder folder;
    // 5 lines, 1 second: one page at t. 40 lines, 2 seconds: n = 0, one whole page.
    auto kav = OpenWithMetadata(folder,
                                {{kT, Content(Lines(5))},
                                 {kT + 1, Content(Lines(40) + "tail")},
                                 {kT + 3, Content("first")},
                                 {kT + 3, Content("second")},
                                 {kT + 5, Content("end")}},
                                kT + 5);
    ASSERT_TRUE(kav);
    CKavMetaIndex* index = kav->GetMetaIndex();
    EXPECT_EQ(PageAt(index, kT).label, "1/1");
    EXPECT_EQ(PageAt(index, kT).text, Lines(5));
    EXPECT_EQ(PageAt(index, kT + 1).label, "1/1");
    EXPECT_EQ(PageAt(index, kT + 1).text, Lines(40) + "tail");
    // With the tail there are 41 lines, enough for 3 pages, but 2 s / 3 is 0. The unsplit text
    // answers at its first second alone, and this one stays empty.
    EXPECT_EQ(PageAt(index, kT + 2).label, "");
    // The second frame of second t + 3 points at the first one's text.
    EXPECT_EQ(PageAt(index, kT + 3).text, "first");
    EXPECT_EQ(PageAt(index, kT + 4).text, "first");
}

TEST(CKavMetaIndex, FormatTextAtItsSecondOnly)
{
    CTempFolder folder;
    auto kav = OpenWithMetadata(
        folder,
        {{kT, "<format>GPRMC</format><content>$GPRMC,1,A</content>"},
         {kT + 2, "<format>GPRMC</format>no content tag"},
         {kT + 4, "<format>GPRMC</format><content>$GPRMC,4,A</content>"}},
        kT + 5);
    CKavMetaIndex* index = kav->GetMetaIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->HasFormatText(), 1);
    std::string format, content;
    index->GetFormatText(kT, &format, &content);
    EXPECT_EQ(format, "GPRMC");
    EXPECT_EQ(content, "$GPRMC,1,A");
    // The strings still hold the texts of kT, so the empty results show that a second without a
    // format text clears both outputs.
    index->GetFormatText(kT + 1, &format, &content);
    EXPECT_EQ(format, "");
    EXPECT_EQ(content, "");
    index->GetFormatText(kT + 2, &format, &content);
    EXPECT_EQ(format, "");
    // The frame at kT + 2 without a content tag gives nothing, yet this later one is found: such a
    // frame does not end the indexing of format texts.
    index->GetFormatText(kT + 4, &format, &content);
    EXPECT_EQ(content, "$GPRMC,4,A");
    index->GetFormatText(kT + 4, &format, &content);  // remembered
    EXPECT_EQ(content, "$GPRMC,4,A");
}

TEST(CKavMetaIndex, CountContentLines)
{
    struct Case {
        const char* text;
        int lines;
    };
    // A last piece without a newline counts as a line, so "a\nb\nc" gives 3 and "a\nb\n" gives 2.
    // A missing closing tag lets the count run to the end of the buffer; a missing opening tag
    // gives -1, distinct from 0 for empty content.
    const Case cases[] = {
        {"<content>a\nb\nc</content>", 3}, {"<content>a\nb\n</content>", 2},
        {"<content></content>", 0},        {"<content>open to the end\nx", 2},
        {"no tag at all", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKavMetaIndex::CountContentLines(reinterpret_cast<const uint8_t*>(c.text),
                                                   strlen(c.text)),
                  c.lines)
            << c.text;
    }
}

TEST(CKavMetaIndex, ContentWithoutItsTagEndsTheBuild)
{
    CTempFolder folder;
    auto kav = OpenWithMetadata(
        folder, {{kT, Content("a")}, {kT + 1, "no tag"}, {kT + 2, Content("b")}}, kT + 3);
    CKavMetaIndex* index = kav->GetMetaIndex();
    EXPECT_EQ(PageAt(index, kT).text, "a");
    // The untagged frame at kT + 1 stops the indexing, so the well-formed text after it gets no
    // page, while the one before it keeps its own.
    EXPECT_EQ(PageAt(index, kT + 2).label, "");
}

TEST(CKavMetaIndex, EncryptedFileBuildsOnceThePassPhraseIsAccepted)
{
    CTempFolder folder;
    auto kav = OpenWithMetadata(
        folder,
        {{kT, Content(Lines(3))}, {kT + 1, "<format>GPRMC</format><content>$GP</content>"}},
        kT + 2, "pw");
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->GetMetaIndex(), nullptr);
    EXPECT_EQ(kav->CheckPassword("no"), 0);
    // A refused pass phrase must leave the index unavailable, just as before the first attempt.
    EXPECT_EQ(kav->GetMetaIndex(), nullptr);
    ASSERT_EQ(kav->CheckPassword("pw"), 1);
    CKavMetaIndex* index = kav->GetMetaIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(PageAt(index, kT).text, Lines(3));
    std::string format, content;
    index->GetFormatText(kT + 1, &format, &content);
    EXPECT_EQ(content, "$GP");
}

TEST(CKavMetaIndex, ContentTableStopsWhenFull)
{
    // 86,401 pages shown 3 seconds each would need 259,203 entries.
    std::string lines;
    lines.reserve(86401 * 19 * 2);
    for (int i = 0; i < 86401 * 19; ++i)
        lines += "x\n";
    CTempFolder folder;
    // 300,000 s / 86,401 pages gives 3 whole seconds a page, one table entry for each second
    // shown.
    auto kav = OpenWithMetadata(folder, {{kT, Content(lines)}}, kT + 300000);
    ASSERT_TRUE(kav);
    CKavMetaIndex* index = kav->GetMetaIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetContentCount(), kMetaTableSize);
    EXPECT_EQ(index->GetContentEntries().back().page, 86400);
}
