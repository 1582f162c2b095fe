// Writes the seed corpora of the fuzz targets through the test writer.
// "reader": every trailer version and header form, masks, mask records,
// audio, metadata, time zone and map key, with small payloads. "set": list
// files with Kav files after them, as the set target splits its input.
// "decrypt": encrypted files with metadata, an empty text among it, and
// files cut short or damaged in the middle.
#include <cstdio>
#include <string>
#include <vector>

#include "support/CKavWriter.h"

namespace {

// Holds the records common to the seeds: three video, two audio and one mask record, at times 1000
// and 1001. Each payload repeats one byte value that differs from call to call.
CKavWriter Frames(int version)
{
    CKavWriter w(version);
    w.AddVideo(3, 1, 1, 1000, 0, 640, 480, std::vector<uint8_t>(40, 0x11));
    w.AddMaskRecord(1000, 0, {{1, 10, 10, 50, 50}});
    w.AddAudio(2, 1, 16, 8, 1000, 0, std::vector<uint8_t>(32, 0xFF));
    w.AddVideo(3, 0, 0, 1000, 40, 640, 480, std::vector<uint8_t>(12, 0x22));
    w.AddVideo(10, 1, 0, 1001, 0, 640, 480, std::vector<uint8_t>(20, 0x33));
    w.AddAudio(12, 1, 16, 4, 1001, 0, std::vector<uint8_t>(8, 0x44));
    return w;
}

// Extends the version 3 records with four more video records at start + 2, with payloads of 24 to
// 27 bytes so that their lengths differ. The records from Frames() stay at 1000 and 1001 whatever
// start is.
CKavWriter Encrypted(uint32_t start, bool metadata)
{
    CKavWriter w = Frames(3);
    // Must stay equal to the phrase the fuzz targets pass to CheckPassword, or they could not
    // decrypt the seeds.
    w.passPhrase = std::string("seed");
    for (int i = 0; i < 4; ++i)
        w.AddVideo(3, i == 0 ? 1 : 0, 0, start + 2, uint32_t(i * 40), 640, 480,
                   std::vector<uint8_t>(24 + size_t(i), uint8_t(i)));
    if (metadata) {
        w.AddMetadata(1, start, "<content>one\ntwo</content>");
        w.AddMetadata(2, start + 1, "");
        w.AddMetadata(2, start + 2, "<format>GPRMC</format><content>$GPRMC,1,A</content>");
    }
    return w;
}

// Writes the little-endian byte order mark and then each character with a zero high byte, so "AB"
// becomes FF FE 41 00 42 00. This is right only for plain ASCII text, which the lists here are.
std::vector<uint8_t> Utf16List(const std::string& text)
{
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (char c : text) {
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    return out;
}

// A list file, then each file after the separator.
std::vector<uint8_t> SetInput(const std::string& list, const std::vector<std::vector<uint8_t>>& files)
{
    std::vector<uint8_t> out = Utf16List(list);
    for (const auto& file : files) {
        const char separator[] = "#KAVFILE";
        // Copies 8 of the array's 9 bytes, leaving out the terminating zero, since the set target
        // also splits on the 8 characters alone.
        out.insert(out.end(), separator, separator + 8);
        out.insert(out.end(), file.begin(), file.end());
    }
    return out;
}

// Truncates an existing file but does not create folders, so the target folder must exist
// beforehand. The result of fclose counts too, because buffered bytes may reach the disk only
// then.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int WriteReaderSeeds(const std::string& folder)
{
    int failures = 0;
    auto write = [&](const CKavWriter& w, const char* name) {
        // A failed write adds one and the remaining seeds are still written.
        failures += !w.WriteFile(folder + "/" + name);
    };
    write(Frames(1), "version1.kav");
    write(Frames(2), "version2.kav");

    CKavWriter full = Frames(3);
    full.deviceType = "NVR";
    full.channelTitle = "seed";
    full.lensType = 2;
    full.viewPositionCount = 2;
    full.maskAreas = {{1, 1, 0, 0, 0, 0, 160, 120}, {0, 0, 1000, 1001, -20, 300, 400, 20}};
    full.signature = {1, 2, 3};
    full.timeZone = {-60, -60, {3, 5, 0, 2}, {10, 5, 0, 3}};
    full.mapKey = "key";
    full.AddMetadata(1, 1000, "<content>one\ntwo</content>");
    full.AddMetadata(2, 1001, "<format>GPRMC</format><content>$GPRMC,1,A</content>");
    write(full, "version3.kav");

    // Built apart from Encrypted() because it also sets lastBlock and spareBytes, which that
    // function leaves at their defaults.
    CKavWriter encrypted = Frames(3);
    encrypted.passPhrase = std::string("seed");
    encrypted.lastBlock = 7;
    encrypted.spareBytes = 3;
    write(encrypted, "encrypted.kav");
    return failures;
}

int WriteSetSeeds(const std::string& folder)
{
    // The names f1.kav to f4.kav are those under which the set target stores the parts, in the
    // order they follow the list. Group 1 thus gets the version 3 and version 2 files, group 2 the
    // encrypted and the shortened one.
    const std::string list =
        "[general]\r\ngroup=2\r\n[group001]\r\nnum=2\r\nkav0001=f1.kav\r\nkav0002=f2.kav\r\n"
        "[group002]\r\nnum=2\r\nkav0001=f3.kav\r\nkav0002=f4.kav\r\n";
    const std::vector<uint8_t> cut = [] {
        std::vector<uint8_t> bytes = Frames(3).Build();
        // Dropping the last 11 bytes makes the file end before its trailer data is complete.
        bytes.resize(bytes.size() - 11);
        return bytes;
    }();
    int failures = 0;
    failures += !WriteBytes(folder + "/two-groups", SetInput(list, {Frames(3).Build(), Frames(2).Build(),
                                                                    Encrypted(2000, true).Build(), cut}));
    // The section is spelled Group001 here and group001 in the other seed, so the list parser
    // meets both spellings.
    failures += !WriteBytes(folder + "/one-group",
                            SetInput("[general]\r\ngroup=1\r\n[Group001]\r\nnum=1\r\nkav0001=f1.kav\r\n",
                                     {Frames(1).Build()}));
    return failures;
}

// The damaged and cut seeds are derived from the same bytes as the metadata seed, so each differs
// from a whole file by one change.
int WriteDecryptSeeds(const std::string& folder)
{
    int failures = 0;
    const std::vector<uint8_t> whole = Encrypted(1000, true).Build();
    failures += !WriteBytes(folder + "/metadata", whole);
    failures += !WriteBytes(folder + "/frames", Encrypted(1000, false).Build());
    std::vector<uint8_t> damaged = whole;
    // Zeroes up to 64 bytes from the first quarter on: a file of 2000 bytes loses 500 to 563. The
    // second bound stops the loop at the end of a short file.
    for (size_t i = damaged.size() / 4; i < damaged.size() / 4 + 64 && i < damaged.size(); ++i)
        damaged[i] = 0;
    failures += !WriteBytes(folder + "/damaged", damaged);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    failures += !WriteBytes(folder + "/cut", cut);
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without a second argument the mode is "reader". The argument count is checked before argv[1]
    // is used as the folder.
    const std::string mode = argc == 3 ? argv[2] : "reader";
    if (argc < 2 || argc > 3 || (mode != "reader" && mode != "set" && mode != "decrypt")) {
        std::fprintf(stderr, "usage: %s FOLDER [reader|set|decrypt]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int failures = mode == "set"       ? WriteSetSeeds(folder)
                         : mode == "decrypt" ? WriteDecryptSeeds(folder)
                                             : WriteReaderSeeds(folder);
    // The exit status is 1 when at least one seed could not be written, as against 2 for wrong
    // usage.
    return failures == 0 ? 0 : 1;
}
