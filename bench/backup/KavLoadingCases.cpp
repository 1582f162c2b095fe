/*
 * Generates two files, one of key frames with a segment each and one list in UTF-16, then times
 * opening the first through CKavFile and looking up every name of the second through CIniFile.
 * Each round takes a plain read of the same file just before each timing, so Report can divide the
 * two round by round. Both files are written before the rounds and removed after them, and the
 * figures are printed last from the collected vectors.
 */
#include "KavLoadingCases.h"

#include "bench/support/RoundStats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "backup/CIniFile.h"
#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavSegmentList.h"
#include "support/CKavWriter.h"
#include "BenchRead.h"

namespace {

constexpr int kKeyFrames = 160000;
constexpr int kListGroups = 6;
// The most that four digits can number, as in the kav%04d keys; six groups give 59,994 names.
constexpr int kListFilesPerGroup = 9999;

std::string WriteKeyFrameFile(const std::string& folder)
{
    CKavWriter w(3);
    for (int i = 0; i < kKeyFrames; ++i) {
        w.AddVideo(3, 1, 0, 1000 + uint32_t(i), 0, 64, 48, std::vector<uint8_t>(16, uint8_t(i)));
        // Each segment covers only its own frame's second, so there are as many segments as frames
        // and none overlap.
        w.AddSegment(1, 1000 + uint32_t(i), 1000 + uint32_t(i));
    }
    const std::string path = folder + "/bench-keys.kav";
    if (!w.WriteFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

std::string WriteListFile(const std::string& folder)
{
    std::string text = "[general]\r\ngroup=" + std::to_string(kListGroups) + "\r\n";
    char line[96];
    for (int g = 1; g <= kListGroups; ++g) {
        std::snprintf(line, sizeof line, "[group%03d]\r\nnum=%d\r\n", g, kListFilesPerGroup);
        text += line;
        for (int k = 1; k <= kListFilesPerGroup; ++k) {
            // For g = 2 and k = 7: kav0007=ch02/rec00007.kav. LoadList builds the same section and
            // key names, so the formats must change together.
            std::snprintf(line, sizeof line, "kav%04d=ch%02d/rec%05d.kav\r\n", k, g, k);
            text += line;
        }
    }
    const std::string path = folder + "/bench.kavlist";
    std::ofstream f(path, std::ios::binary);
    // Byte-order mark of UTF-16LE; the text is plain ASCII, so a zero byte after each character
    // completes its code unit.
    f.write("\xFF\xFE", 2);
    for (char c : text) {
        f.put(c);
        f.put('\0');
    }
    return path;
}

// Reads the list and asks for every value the loader asks for; the count of
// values found.
int LoadList(const std::string& path)
{
    CIniFile ini;
    if (!ini.Load(path, false))
        return 0;
    int found = 0;
    // strtol gives 0 for an empty value, so a missing count skips the loop.
    const long groups = std::strtol(ini.GetValue("general", "group").c_str(), nullptr, 10);
    for (long g = 1; g <= groups; ++g) {
        char section[32], key[32];
        std::snprintf(section, sizeof section, "group%03ld", g);
        const long files = std::strtol(ini.GetValue(section, "num").c_str(), nullptr, 10);
        for (long k = 1; k <= files; ++k) {
            std::snprintf(key, sizeof key, "kav%04ld", k);
            found += ini.GetValue(section, key).empty() ? 0 : 1;
        }
    }
    return found;
}

// Milliseconds a round of the case and of the plain read of its bytes, and
// the ratio of the two within each round.
void Report(const std::string& what, const std::vector<double>& seconds, const std::vector<double>& plainSeconds,
            uint64_t bytes)
{
    std::vector<double> ms, plainMs, ratios;
    for (size_t i = 0; i < seconds.size(); ++i) {
        ms.push_back(seconds[i] * 1e3);
        plainMs.push_back(plainSeconds[i] * 1e3);
        // Needs both vectors to be of one length: 0.03 s against 0.01 s gives 30 ms, 10 ms and a
        // ratio of 3.
        ratios.push_back(seconds[i] / plainSeconds[i]);
    }
    char plain[96];
    std::snprintf(plain, sizeof plain, "%s: plain read of its %.1f MB, ms", what.c_str(), double(bytes) / 1e6);
    PrintFigure(what + ", ms", ms);
    PrintFigure(plain, plainMs);
    PrintFigure(what + ": ratio to the plain read", ratios);
}

}  // namespace

void RunLoadingCases(const std::string& folder, int rounds)
{
    const std::string kav = WriteKeyFrameFile(folder);
    const std::string list = WriteListFile(folder);
    std::vector<double> open, kavPlain, listLoad, listPlain;
    // Read once before the timing, which brings the files into the page cache ahead of the first
    // round.
    uint64_t kavBytes = PlainRead(kav), listBytes = PlainRead(list);
    int keys = 0, segments = 0, values = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        kavBytes = PlainRead(kav);
        kavPlain.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        {
            // The inner block ends the file's life before the clock is read, so closing it counts
            // as part of the open; the two counts are copied out first.
            CKavFile file(kav, "bench", 1, 0);
            file.Open();
            keys = int(file.GetFrameIndex()->GetEntryCount());
            segments = file.GetSegmentList()->GetCount();
        }
        open.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        listBytes = PlainRead(list);
        listPlain.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        values = LoadList(list);
        listLoad.push_back(Seconds(start));
    }
    std::remove(kav.c_str());
    std::remove(list.c_str());
    std::printf("open with %d key frames and %d segments, list with %d names:\n", keys, segments,
                values);
    Report("kav open", open, kavPlain, kavBytes);
    Report("list file", listLoad, listPlain, listBytes);
}
