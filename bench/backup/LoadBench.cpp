// Loading a backup set through its list file (CKavFileSet::Load) against
// the least any loader must read: for every file its tail and the bytes from
// its key-frame index block to the end (index, segments and trailer), read
// with plain system calls and not parsed. 16 channels of 1, 50 and 500
// one-minute files a channel, and of one one-hour file a channel; with
// --large also 2,000 one-minute files a channel (32,000 files: a recorder
// that writes a file for each motion event), written once into a folder
// beside this program and reused while it matches what would be written now.
// By default also a week of one-hour files a channel (168, 2,688 files, 2 GB)
// from a recorder whose clock is set once an hour, inside the hour, mostly
// back by 0.1-2 s: one clock, so every channel's pictures after a setting
// carry it, and each channel's key frames, at their own phase in the second,
// show their own share of the settings; and the same week from a recorder
// whose clock is never set. Each takes most of a minute to write, so they
// too are written once beside this program; a round takes a few seconds.
// The goal is the load at most 2 x the reference at every size, and a time
// per file that does not grow with the number of files: the one-minute sets'
// times a file are printed side by side at the end. Then a file cut short (no
// tail) of a few hundred MB, found by its frame headers, against a plain read
// of it: seconds per GB of page-cached data. Rounds interleave the figures.
// Beside the ratios, what a user waits for: the milliseconds to load the
// whole set, from the page cache (warm) and with its files dropped from it
// first (cold). Last, one file of 100,000 key frames whose times all fall (a
// segment each) against one of the same size whose times rise: open at most
// 2 x. Each set's case prints how long it took to write and to measure.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchRead.h"
#include "backup/CKavFile.h"
#include "backup/CKavFileSet.h"
#include "backup/CKavFrameIndex.h"
#include "backup/KavCoding.h"
#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"
#include "support/CKavWriter.h"
#include "support/ScratchFolder.h"

namespace {

constexpr int kChannels = 16;
const int kRounds = std::getenv("BENCH_ROUNDS") ? std::atoi(std::getenv("BENCH_ROUNDS")) : 5;
constexpr uint32_t kStart = 1'700'000'000;

// How a channel takes its pictures: three a second, a key frame first.
struct Pictures {
    int phaseMs = 0;     // the key frame, into the true second
    int spacingMs = 40;  // between the pictures of a second
    size_t keyBytes = 96, otherBytes = 32;
};

// The recorder's clock: the stamp, in ms, it gives a picture taken at a true
// moment (ms); none: the true time.
using Clock = std::function<int64_t(int64_t)>;

// One recorder file of `seconds` true seconds from `first`: small payloads
// (the loader reads none of them), one segment over its stamps' seconds and a
// full trailer.
std::vector<uint8_t> RecorderFile(int channel, uint32_t first, int seconds, const Pictures& p = {},
                                  const Clock& clock = nullptr)
{
    CKavWriter w(3);
    w.deviceName = "bench recorder";
    w.channelTitle = "Camera " + std::to_string(channel);
    w.deviceType = "NVR";
    w.channelByte = uint8_t(channel);
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (int s = 0; s < seconds; ++s)
        for (int j = 0; j < 3; ++j) {
            const int64_t at = (int64_t(first) + s) * 1000 + p.phaseMs + j * p.spacingMs;
            const int64_t stamp = clock ? clock(at) : at;
            const uint32_t second = uint32_t(stamp / 1000);
            lowest = std::min(lowest, second);
            highest = std::max(highest, second);
            w.AddVideo(3, j == 0 ? 1 : 0, 0, second, uint32_t(stamp % 1000), 1920, 1080,
                       std::vector<uint8_t>(j == 0 ? p.keyBytes : p.otherBytes, uint8_t(s + j)));
        }
    w.AddSegment(uint8_t(channel), lowest, highest);
    return w.Build();
}

// A week of one-hour files on a recorder whose clock is set once an hour, at
// a moment inside the hour (minute 1 to 58, between pictures): mostly back by
// 0.1-2 s, one in eight forward by 0.2-1 s. The same every run.
constexpr int kWeekHours = 168;

struct ClockSettings {
    std::vector<int64_t> atMs;     // true moments, rising
    std::vector<int64_t> errorMs;  // stamp minus true time after each setting
};

const ClockSettings& HourlySettings()
{
    static const ClockSettings settings = [] {
        ClockSettings s;
        uint32_t x = 2463534242u;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        int64_t error = 0;
        for (int h = 0; h < kWeekHours; ++h) {
            s.atMs.push_back((int64_t(kStart) + int64_t(h) * 3600) * 1000 + 60'000 +
                             int64_t(next() % 3'480'000));
            error += h % 8 == 5 ? int64_t(200 + next() % 801) : -int64_t(100 + next() % 1901);
            s.errorMs.push_back(error);
        }
        return s;
    }();
    return settings;
}

// A week's channel takes its pictures a third of a second apart from its
// own phase in the second.
Pictures WeekPictures(int channel) { return {(channel - 1) * 60, 333, 32, 8}; }

// One clock for every channel: a picture taken after a setting carries it.
// Each channel takes its pictures at its own phase in the second, so its key
// frames' seconds show its own share of the settings (a second twice, or one
// left out, only where a step crosses the edge of a second).
std::vector<uint8_t> WeekFile(int channel, int k)
{
    const ClockSettings& settings = HourlySettings();
    const Clock clock = [&settings](int64_t at) {
        const size_t passed =
            size_t(std::lower_bound(settings.atMs.begin(), settings.atMs.end(), at) -
                   settings.atMs.begin());
        return at + (passed ? settings.errorMs[passed - 1] : 0);
    };
    return RecorderFile(channel, kStart + uint32_t((k - 1) * 3600), 3600, WeekPictures(channel), clock);
}

// The same week from a recorder whose clock is never set.
std::vector<uint8_t> UnsetWeekFile(int channel, int k)
{
    return RecorderFile(channel, kStart + uint32_t((k - 1) * 3600), 3600, WeekPictures(channel));
}

// Files of even seconds, or the week with its clock set every hour, or never.
enum SetKind { kPlain, kWeekSynced, kWeekUnset };

struct SetOnDisk {
    std::string program;  // the program path whose list file names the set
    std::vector<std::string> files;
};

std::string FileName(int channel, int k)
{
    char name[32];
    std::snprintf(name, sizeof name, "ch%02d_%04d.kav", channel, k);
    return name;
}

// The bytes of channel's file k (from 1).
using FileMaker = std::function<std::vector<uint8_t>(int channel, int k)>;

// Files of secondsPerFile true seconds each, one after the other.
FileMaker EvenFiles(int secondsPerFile)
{
    return [secondsPerFile](int channel, int k) {
        return RecorderFile(channel, kStart + uint32_t((k - 1) * secondsPerFile), secondsPerFile);
    };
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The set's paths, written or not.
SetOnDisk NameSet(const std::string& folder, int filesPerChannel)
{
    SetOnDisk set;
    set.program = folder + "/vantory";
    for (int c = 1; c <= kChannels; ++c)
        for (int k = 1; k <= filesPerChannel; ++k)
            set.files.push_back(folder + "/" + FileName(c, k));
    return set;
}

SetOnDisk WriteSet(const std::string& folder, int filesPerChannel, const FileMaker& file)
{
    std::filesystem::create_directories(folder);
    const SetOnDisk set = NameSet(folder, filesPerChannel);
    std::string list = "[general]\r\ngroup=" + std::to_string(kChannels) + "\r\n";
    for (int c = 1; c <= kChannels; ++c) {
        char line[64];
        std::snprintf(line, sizeof line, "[group%03d]\r\nnum=%d\r\n", c, filesPerChannel);
        list += line;
        for (int k = 1; k <= filesPerChannel; ++k) {
            std::snprintf(line, sizeof line, "kav%04d=%s\r\n", k, FileName(c, k).c_str());
            list += line;
            WriteBytes(folder + "/" + FileName(c, k), file(c, k));
        }
    }
    // UTF-16LE with its byte-order mark, as recorders write it.
    std::ofstream out(set.program + ".kavlist", std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (const char c : list) {
        out.put(c);
        out.put('\0');
    }
    return set;
}

// A set kept between runs: reused while its mark of completeness is there
// and its first and last files are what the writer makes now; else written
// anew (the mark last, so an interrupted write is not taken).
SetOnDisk KeptSet(const std::string& folder, int filesPerChannel, const FileMaker& file,
                  bool* written)
{
    const std::string mark = folder + "/complete";
    auto same = [&](int channel, int k) {
        const std::vector<uint8_t> bytes = file(channel, k);
        return ReadWholeFile(folder + "/" + FileName(channel, k)) ==
               std::string(bytes.begin(), bytes.end());
    };
    *written = !(std::filesystem::exists(mark) && std::filesystem::exists(folder + "/vantory.kavlist") &&
                 same(1, 1) && same(kChannels, filesPerChannel));
    if (!*written)
        return NameSet(folder, filesPerChannel);
    std::filesystem::remove_all(folder);
    const SetOnDisk set = WriteSet(folder, filesPerChannel, file);
    std::ofstream(mark) << filesPerChannel << " files a channel\n";
    return set;
}

// The folder this program lies in (in the build folder), for sets kept
// between runs.
std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path().string() : self.parent_path().string();
}

// The tail, then everything from the index block to the end. Bytes read.
uint64_t ReadIndexBlocks(const std::vector<std::string>& files)
{
    uint64_t total = 0;
    std::vector<uint8_t> blocks;
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const off_t length = ::lseek(fd, 0, SEEK_END);
        uint8_t tail[10];
        if (length >= 10 && ::pread(fd, tail, sizeof tail, length - 10) == 10) {
            const off_t index = off_t(kav::DecodeMarker(tail + 5));
            if (index >= 0 && index < length) {
                blocks.resize(size_t(length - index));
                const ssize_t n = ::pread(fd, blocks.data(), blocks.size(), index);
                total += sizeof tail + uint64_t(n > 0 ? n : 0);
            }
        }
        ::close(fd);
    }
    return total;
}

// Asks the kernel to drop the set's files from the page cache, so that the
// next load reads them from the disk (or the host, on a virtual machine).
void DropFromPageCache(const SetOnDisk& set)
{
    std::vector<std::string> paths = set.files;
    paths.push_back(set.program + ".kavlist");
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Pages not yet written back stay in the cache: the set was just made.
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

int LoadSet(const SetOnDisk& set, int* filesLoaded)
{
    CKavFileSet loader;
    loader.SetProgramPath(set.program);
    const int ok = loader.Load({});
    *filesLoaded = 0;
    for (int g = 0; g < loader.GetGroupCount(); ++g)
        *filesLoaded += loader.GetGroup(g)->GetFileCount();
    return ok;
}

// The median load time a file, in microseconds.
double MeasureSet(const char* name, const SetOnDisk& set)
{
    int loaded = 0;
    LoadSet(set, &loaded);  // into the page cache
    ReadIndexBlocks(set.files);
    std::vector<double> ratio, loadPerFile, referencePerFile, warmMs, coldMs;
    // Small sets are loaded many times a round, so that every round counts
    // thousands of files; a set loaded once a round gives its warm figure
    // from that load.
    const int repeats = std::max<int>(1, 8000 / int(set.files.size()));
    const double files = double(set.files.size()) * repeats;
    for (int round = 0; round < kRounds; ++round) {
        double start = WallSeconds();
        for (int r = 0; r < repeats; ++r)
            ReadIndexBlocks(set.files);
        const double reference = WallSeconds() - start;
        start = WallSeconds();
        for (int r = 0; r < repeats; ++r)
            LoadSet(set, &loaded);
        const double load = WallSeconds() - start;
        ratio.push_back(load / reference);
        loadPerFile.push_back(load * 1e6 / files);
        referencePerFile.push_back(reference * 1e6 / files);
        if (repeats > 1) {
            start = WallSeconds();
            LoadSet(set, &loaded);
            warmMs.push_back((WallSeconds() - start) * 1e3);
        } else {
            warmMs.push_back(load * 1e3);
        }
        DropFromPageCache(set);
        start = WallSeconds();
        LoadSet(set, &loaded);
        coldMs.push_back((WallSeconds() - start) * 1e3);
    }
    std::printf("%s (%zu files, %d loaded):\n", name, set.files.size(), loaded);
    PrintFigure("  load, us a file", loadPerFile);
    PrintFigure("  index blocks alone, us a file", referencePerFile);
    PrintFigure("  ratio load / index blocks", ratio, "(goal <= 2)");
    PrintFigure("  whole set loaded, ms (warm)", warmMs);
    PrintFigure("  whole set loaded, ms (cold: dropped from the page cache first)", coldMs);
    return Summarise(loadPerFile).median;
}

// A recorder-like file of about megabytes MB (20 KB pictures, a 150 KB key
// frame a second, audio between) without its last bytes.
std::string WriteCutFile(const std::string& folder, int megabytes)
{
    CKavWriter w(3);
    std::vector<uint8_t> payload(150 * 1024);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 2654435761u >> 13);
    uint64_t total = 0;
    for (int i = 0; total < uint64_t(megabytes) << 20; ++i) {
        const bool key = i % 25 == 0;
        const size_t size = key ? payload.size() : 12 * 1024 + size_t(i * 7919) % (16 * 1024);
        w.AddVideo(3, key ? 1 : 0, 0, kStart + uint32_t(i / 25), uint32_t(i % 25) * 40, 1920,
                   1080, std::vector<uint8_t>(payload.begin(), payload.begin() + long(size)));
        w.AddAudio(2, 1, 16, 8, kStart + uint32_t(i / 25), uint32_t(i % 25) * 40,
                   std::vector<uint8_t>(payload.begin(), payload.begin() + 320));
        total += size + 320 + 2 * 53;
    }
    std::vector<uint8_t> bytes = w.Build();
    bytes.resize(size_t(total / 2 * 2));  // inside the frames: no tail left
    const std::string path = folder + "/cut.kav";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void MeasureCutFile(const std::string& path)
{
    const double gigabytes = double(std::filesystem::file_size(path)) / 1e9;
    PlainRead(path);
    std::vector<double> scanPerGb, readPerGb, ratio;
    uint32_t keys = 0;
    for (int round = 0; round < kRounds; ++round) {
        double start = WallSeconds();
        PlainRead(path);
        const double read = WallSeconds() - start;
        start = WallSeconds();
        {
            CKavFile file(path, path, 1, 0);
            file.Open();
            keys = file.GetFrameIndex()->GetEntryCount();
        }
        const double scan = WallSeconds() - start;
        scanPerGb.push_back(scan / gigabytes);
        readPerGb.push_back(read / gigabytes);
        ratio.push_back(scan / read);
    }
    std::printf("file cut short, %.0f MB, %u key frames found by the scan:\n", gigabytes * 1e3, keys);
    PrintFigure("  open (scan), s a GB", scanPerGb, "(goal well under 1)");
    PrintFigure("  plain read of the file, s a GB", readPerGb);
    PrintFigure("  ratio scan / plain read", ratio);
}

// 100,000 key frames with a picture after each and a segment each; falling:
// every key frame's time below the one before it.
std::string WriteKeyFrameFile(const std::string& folder, bool falling)
{
    constexpr int kKeys = 100'000;
    CKavWriter w(3);
    w.deviceName = "bench recorder";
    for (int k = 0; k < kKeys; ++k) {
        const uint32_t t = kStart + uint32_t(falling ? 2 * (kKeys - k) : 2 * k);
        w.AddVideo(3, 1, 0, t, 0, 1920, 1080, std::vector<uint8_t>(96, uint8_t(k)));
        w.AddVideo(3, 0, 0, t, 40, 1920, 1080, std::vector<uint8_t>(32, uint8_t(k)));
        w.AddSegment(1, t, t + 1);
    }
    const std::vector<uint8_t> bytes = w.Build();
    const std::string path = folder + (falling ? "/falling.kav" : "/rising.kav");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

double OpenSeconds(const std::string& path, uint32_t* keys, bool* scanned)
{
    const double start = WallSeconds();
    CKavFile file(path, path, 1, 0);
    file.Open();
    const double seconds = WallSeconds() - start;
    *keys = file.GetFrameIndex()->GetEntryCount();
    *scanned = file.WasScanned();
    return seconds;
}

void MeasureFallingKeyFrames(const std::string& folder)
{
    const std::string rising = WriteKeyFrameFile(folder, false);
    const std::string falling = WriteKeyFrameFile(folder, true);
    uint32_t keys = 0;
    bool scanned = false;
    OpenSeconds(rising, &keys, &scanned);
    OpenSeconds(falling, &keys, &scanned);
    std::vector<double> risingMs, fallingMs, ratio;
    for (int round = 0; round < kRounds; ++round) {
        const double r = OpenSeconds(rising, &keys, &scanned);
        const double f = OpenSeconds(falling, &keys, &scanned);
        risingMs.push_back(r * 1e3);
        fallingMs.push_back(f * 1e3);
        ratio.push_back(f / r);
    }
    std::printf("100,000 key frames, a segment each (%u in the falling file's index%s):\n", keys,
                scanned ? ", scanned" : "");
    PrintFigure("  open, times rising, ms", risingMs);
    PrintFigure("  open, every time falling, ms", fallingMs);
    PrintFigure("  ratio falling / rising", ratio, "(goal <= 2)");
}

}  // namespace

// --large adds the set of 2,000 files a channel; an argument keeps only the
// cases whose name contains it ("hour", "week", "never set", "cut", "2,000").
int main(int argc, char** argv)
{
    bool large = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--large")
            large = true;
        else
            only = argv[i];
    }
    ScratchFolder scratch;
    const std::string root = scratch.path.string();
    std::printf("16 channels, loaded through the list file; medians of %d rounds\n", kRounds);
    const struct {
        const char* name;
        int files;
        int seconds;
        bool kept;    // written once beside the program and reused
        bool large;   // only with --large
        SetKind kind;
    } sets[] = {
        {"1 one-minute file a channel", 1, 60, false, false, kPlain},
        {"50 one-minute files a channel", 50, 60, false, false, kPlain},
        {"500 one-minute files a channel", 500, 60, false, false, kPlain},
        {"2,000 one-minute files a channel", 2000, 60, true, true, kPlain},
        {"1 one-hour file a channel", 1, 3600, false, false, kPlain},
        {"a week of one-hour files a channel, the clock set every hour", kWeekHours, 3600, true,
         false, kWeekSynced},
        {"a week of one-hour files a channel, the clock never set", kWeekHours, 3600, true, false,
         kWeekUnset},
    };
    std::vector<std::pair<int, double>> perFile;  // one-minute sets: files a channel, us a file
    for (const auto& s : sets) {
        if (std::string(s.name).find(only) == std::string::npos || (s.large && !large))
            continue;
        const char* kindName[] = {"/set", "/week", "/unsetweek"};
        const std::string folder = (s.kept ? ProgramFolder() + "/bench_load_sets" : root) +
                                   kindName[s.kind] + std::to_string(s.files) + "x" +
                                   std::to_string(s.seconds);
        const FileMaker file = s.kind == kWeekSynced  ? FileMaker(WeekFile)
                               : s.kind == kWeekUnset ? FileMaker(UnsetWeekFile)
                                                        : EvenFiles(s.seconds);
        double start = WallSeconds();
        bool written = true;
        const SetOnDisk set =
            s.kept ? KeptSet(folder, s.files, file, &written) : WriteSet(folder, s.files, file);
        const double writing = WallSeconds() - start;
        start = WallSeconds();
        const double usAFile = MeasureSet(s.name, set);
        std::printf("  (%s %.1f s, measured in %.1f s)\n",
                    written ? "written in" : "kept from an earlier run, checked in", writing,
                    WallSeconds() - start);
        if (s.seconds == 60)
            perFile.emplace_back(s.files, usAFile);
        if (!s.kept)
            std::filesystem::remove_all(folder);
    }
    if (perFile.size() > 1) {
        // The time a file should not grow with the files of a channel.
        std::printf("load a file, x the first one-minute set (goal: not growing):");
        for (const auto& [files, us] : perFile)
            std::printf(" %d a channel %.2f (%.1f us);", files, us / perFile.front().second, us);
        std::printf("\n");
    }
    if (std::string("file cut short").find(only) != std::string::npos)
        MeasureCutFile(WriteCutFile(root, 400));
    if (std::string("falling key frames").find(only) != std::string::npos)
        MeasureFallingKeyFrames(root);
    return 0;
}
