/*
 * Checks the list-file reader by writing small UTF-16LE files to /tmp, loading them and asking for
 * values by section and key. The cases cover odd spacing and repeated sections, lines over the
 * length limit, merging a second file into loaded values, failed loads, and files whose size falls
 * around the reader's piece size. Each test removes the files it wrote, and lookups after that are
 * answered from memory.
 */
#include "backup/CIniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Writes ASCII text as UTF-16LE, with or without a byte-order mark.
std::string WriteUtf16(const std::string& text, bool bom)
{
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/vantory-ini-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    std::ofstream f(path, std::ios::binary);
    if (bom)
        f.write("\xFF\xFE", 2);
    // The zero high byte is right for ASCII only: 'A' becomes 41 00.
    for (char c : text) {
        f.put(c);
        f.put('\0');
    }
    return path;
}

TEST(CIniFile, ReadsSectionsKeysAndTheirQuirks)
{
    const std::string text =
        "ignored=before any section\r\n"
        "[general]\r\n"
        "group=3\r\n"
        "\t [ Group001 ]  \r\n"
        "num=2\r\n"
        "kav0001=a.kav\r\n"
        "kav0002= b.kav\r\n"
        "=starts with equals\r\n"
        "# comment=not a key\r\n"
        "just text\r\n"
        "  KAV0003  =c.kav  \r\n"
        "[group002]\n"
        "num=0\n"
        "[GROUP001]\r\n"
        "kav0001=again.kav\r\n";
    for (bool bom : {true, false}) {
        const std::string path = WriteUtf16(text, bom);
        CIniFile ini;
        ASSERT_EQ(ini.Load(path, false), 1);
        std::remove(path.c_str());
        EXPECT_EQ(ini.GetValue("general", "group"), "3");
        // Section and key are matched without regard to case, and blanks around the requested key
        // are ignored.
        EXPECT_EQ(ini.GetValue("GENERAL", " Group\t"), "3");
        EXPECT_EQ(ini.GetValue("group001", "num"), "2");
        // The later [GROUP001] continues the earlier section instead of replacing it: kav0001 is
        // overwritten while num is still 2.
        EXPECT_EQ(ini.GetValue("group001", "kav0001"), "again.kav") << "last value wins";
        EXPECT_EQ(ini.GetValue("group001", "kav0002"), " b.kav") << "the space stays in the name";
        // Blanks are trimmed from the key but not from the value, so the two trailing spaces
        // survive.
        EXPECT_EQ(ini.GetValue("group001", "kav0003"), "c.kav  ");
        EXPECT_EQ(ini.GetValue("group001", "# comment"), "");
        EXPECT_EQ(ini.GetValue("group001", ""), "");
        EXPECT_EQ(ini.GetValue("group002", "num"), "0");
        EXPECT_EQ(ini.GetValue("", "ignored"), "");
        EXPECT_EQ(ini.GetValue("missing", "num"), "");
    }
}

TEST(CIniFile, LongLinesComeInPiecesAndMergeKeepsOldSections)
{
    // A 600-character value: the first 511 characters make the line, the rest
    // is read as a line of its own.
    const std::string longValue(600 - 4, 'x');
    const std::string text = "[s]\nkey=" + longValue + "\nnext=1\n";
    CIniFile ini;
    const std::string path = WriteUtf16(text, false);
    ASSERT_EQ(ini.Load(path, false), 1);
    // The 4 is the length of "key=", which counts towards the line: 511 - 4 leaves 507 characters.
    // The other 89 form a line without an equals sign and set no key.
    EXPECT_EQ(ini.GetValue("s", "key").size(), CIniFile::kMaxLine - 4);
    EXPECT_EQ(ini.GetValue("s", "next"), "1");

    const std::string other = WriteUtf16("[t]\nk=v\n", true);
    ASSERT_EQ(ini.Load(other, true), 1);
    EXPECT_EQ(ini.GetValue("s", "next"), "1");
    EXPECT_EQ(ini.GetValue("t", "k"), "v");
    // The same file without merge drops section s, which the merge above had kept.
    ASSERT_EQ(ini.Load(other, false), 1);
    EXPECT_EQ(ini.GetValue("s", "next"), "");
    std::remove(path.c_str());
    std::remove(other.c_str());

    EXPECT_EQ(ini.Load("/nonexistent/list.kavlist", false), 0);
    EXPECT_EQ(ini.GetValue("t", "k"), "") << "a failed load without merge still clears";
    EXPECT_EQ(ini.Load("/tmp", false), 0) << "a folder is not a list file";
}

// Lists shorter and longer than the piece the reader takes at a time, and
// ending on either side of it, with and without a stray odd byte at the end:
// every key is read, and the stray byte is no character.
TEST(CIniFile, ListsOfEverySizeAroundTheReadPieceAreReadWhole)
{
    // 12 is too short for any numbered key and leaves just the section and last=zzz.
    for (const size_t characters : {12, 32766, 32767, 32768, 32769, 100001}) {
        for (const bool strayByte : {false, true}) {
            std::string text = "[g]\n";
            int keys = 0;
            // Stops within 20 characters of the target. A key line here is at most 12 long, so at
            // least 4 remain for the last value and the subtraction below cannot wrap.
            for (; text.size() + 20 < characters; ++keys)
                text += "k" + std::to_string(keys) + "=v" + std::to_string(keys) + "\n";
            // Pads the text to exactly the wanted count, with no line end, so the final line is
            // closed only by the end of the file.
            text += "last=" + std::string(characters - text.size() - 5, 'z');
            const std::string path = WriteUtf16(text, false);
            // Makes the byte count odd: 12 characters are 24 bytes, and 25 with the Q.
            if (strayByte)
                std::ofstream(path, std::ios::binary | std::ios::app).put('Q');
            CIniFile ini;
            ASSERT_EQ(ini.Load(path, false), 1);
            std::remove(path.c_str());
            const std::string what = std::to_string(characters) + " characters" +
                                     (strayByte ? " and a stray byte" : "");
            for (int k = 0; k < keys; ++k)
                ASSERT_EQ(ini.GetValue("g", "k" + std::to_string(k)), "v" + std::to_string(k))
                    << what;
            // A stray byte taken for a character would lengthen this value, and a lost piece would
            // shorten it.
            EXPECT_EQ(ini.GetValue("g", "last"), std::string(characters - text.find("last=") - 5, 'z'))
                << what;
        }
    }
}

}  // namespace
