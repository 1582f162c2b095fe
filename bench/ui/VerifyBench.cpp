// The verification dialog's two checks, through its real 2 ms timer, against
// plain references over the same bytes in the same run: the watermark check
// (every frame read and its payload's MD5 compared) against reading the files
// in 1 MB blocks and taking the MD5 of every byte; the signature check
// (the signature library's SHA-256 in 64 KiB slices, 100 a timer step)
// against a plain SHA-256 of the files. The set is 1080p H.264 at a recorder's
// 4 Mbit/s (frames of tens of KB): a short encoded clip repeated to a few
// hundred MB. The demo set's small frames are measured too: there the timer's
// 2 ms between steps of 100 frames weighs most.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../../tests/backup/KavTestFiles.h"
#include "backup/CKavFileSet.h"
#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"
#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"
#include "support/KavTestKey.h"
#include "tools/demoset/CDemoSetWriter.h"
#include "ui/dialogs/CVerifyDlg.h"

namespace {

constexpr int kFiles = 4;
constexpr int kFramesPerFile = 3750;  // 150 s at 25 frames a second

// Reads every file in 1 MB blocks through the digest given. Seconds.
double DigestFiles(const std::vector<std::string>& paths, const EVP_MD* md)
{
    const double start = WallSeconds();
    std::vector<unsigned char> block(1 << 20);
    for (const std::string& path : paths) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            continue;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, md, nullptr);
        for (size_t n; (n = std::fread(block.data(), 1, block.size(), f)) > 0;)
            EVP_DigestUpdate(ctx, block.data(), n);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, digest, &length);
        EVP_MD_CTX_free(ctx);
        std::fclose(f);
    }
    return WallSeconds() - start;
}

// A whole run of the dialog on its own timer. Seconds.
double RunDialog(const CKavFileSet& set, const std::string& workFolder, const std::string& pass)
{
    CVerifyDlg dialog(&set, workFolder, pass, nullptr);
    const double start = WallSeconds();
    dialog.OnVerify();
    // A real event loop (QTest::qWaitFor sleeps 10 ms between its rounds),
    // asked every millisecond whether the run has ended: a coarser poll would
    // add its wait to the small sets' tens of milliseconds.
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.State() == 0)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return WallSeconds() - start;
}

std::vector<std::string> WriteRecorderSet(const CTempFolder& folder)
{
    CTestVideoEncoder encoder;
    encoder.SetRecorderLike("veryfast", 4'000'000);
    std::vector<EncodedPicture> clip(50);
    if (!encoder.Open(1920, 1080, 25, 50))
        return {};
    for (EncodedPicture& p : clip)
        if (!encoder.Encode(&p))
            return {};
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f) {
        CKavWriter writer(3);
        for (int i = 0; i < kFramesPerFile; ++i) {
            const EncodedPicture& p = clip[size_t(i) % clip.size()];
            writer.AddVideo(3, p.key ? 1 : 0, 0, 1'700'000'000 + uint32_t(i / 25),
                            uint32_t(i % 25) * 40, 1920, 1080, p.data);
        }
        writer.signature.assign(kavsig::kBlockLength, 0);
        std::vector<uint8_t> bytes = writer.Build();
        SignKavImage(bytes, writer.SignatureOffset());
        paths.push_back(folder.Write("ch" + std::to_string(f + 1) + ".kav", bytes));
    }
    return paths;
}

uint64_t TotalBytes(const std::vector<std::string>& paths)
{
    uint64_t total = 0;
    for (const std::string& p : paths)
        total += std::filesystem::file_size(p);
    return total;
}

// Rounds interleave the references and the dialog's runs; the signature
// check's time is a run with the library less a run without it.
void Measure(const char* name, const std::vector<std::string>& paths, const std::string& pass,
             const std::string& workFolder, bool withSignature)
{
    CKavFileSet set;
    set.SetProgramPath("/nonexistent/none");
    set.Load(paths);
    const uint64_t bytes = TotalBytes(paths);
    DigestFiles(paths, EVP_md5());  // into the page cache
    constexpr int kRounds = 5;
    std::vector<double> watermarkRatio, signatureRatio;
    for (int round = 0; round < kRounds; ++round) {
        const double md5 = DigestFiles(paths, EVP_md5());
        const double watermark = RunDialog(set, "", pass);  // no library: the watermark alone
        watermarkRatio.push_back(md5 / watermark);
        if (!withSignature) {
            std::printf("round %d: watermark %.3f s (MD5 %.3f s)\n", round + 1, watermark, md5);
            continue;
        }
        const double sha = DigestFiles(paths, EVP_sha256());
        const double signature = RunDialog(set, workFolder, pass) - watermark;
        signatureRatio.push_back(sha / signature);
        std::printf("round %d: watermark %.3f s (MD5 %.3f s), signature %.3f s (SHA-256 %.3f s)\n",
                    round + 1, watermark, md5, signature, sha);
    }
    std::printf("%s, %.0f MB:\n", name, double(bytes) / 1e6);
    PrintFigure("  ratio MD5 of the files / watermark check", watermarkRatio, "(goal >= 0.8)");
    if (withSignature)
        PrintFigure("  ratio SHA-256 of the files / signature check", signatureRatio,
                    "(goal >= 0.8)");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CTempFolder work;
    std::filesystem::copy_file(KAVUTIL_TEST_LIBRARY, work.Path() + "/libKavUtil-1.so");

    CTempFolder recorder;
    const std::vector<std::string> paths = WriteRecorderSet(recorder);
    if (paths.empty()) {
        std::fprintf(stderr, "could not write the set\n");
        return 1;
    }
    Measure("1080p H.264 at 4 Mbit/s", paths, "", work.Path(), true);

    CTempFolder demo;
    if (!CDemoSetWriter(demo.Path(), "demo").Write())
        return 1;
    std::vector<std::string> demoPaths;
    for (const auto& entry : std::filesystem::directory_iterator(demo.Path()))
        if (entry.path().extension() == ".kav")
            demoPaths.push_back(entry.path().string());
    Measure("demo set (small frames)", demoPaths, "demo", work.Path(), false);
    return 0;
}
